// One player shot among a populated street: 2,000 static colliders and 100
// NPCs, a pistol shot beside a shotgun shot (eight pellets) in the same run;
// and held fire through the shooting hook for 60 s at 60 frames a second,
// counting heap allocations per frame.
#include "combat/target_manager.h"
#include "combat/weapon_controller.h"
#include "core/persistant_data.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "player/hit_entity.h"
#include "player/input_manager.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace Game::Weapons;

struct Street : BenchSupport::SavingRuntime {
    Street() : SavingRuntime("overcity-weapons-bench", Content::None) {
        BenchSupport::AddStore();
        Engine::GameObject* eye = Engine::GameObject::Create("Camera");
        eye->SetTag("MainCamera");
        eye->AddComponent<Engine::Camera>();
        eye->transform().SetPosition({0, 1.6f, -2});
        Engine::GameObject::Create("Aim")->AddComponent<TargetManager>()->ShootingLayerMask = ~0;
        slots = Engine::GameObject::Create("Input")->AddComponent<Game::Character::Input::InputManager>();
        slots->EnableInputGroup(Game::Character::Input::InputGroup::All, true);
        for (int i = 0; i < 2000; ++i) {
            Engine::GameObject* box = Engine::GameObject::Create("Box");
            box->transform().SetPosition({float(i % 40 - 20) * 3, float(i / 40 % 5) * 3, 20 + float(i / 200) * 4});
            box->AddComponent<Engine::BoxCollider>();
        }
        for (int i = 0; i < 100; ++i) {
            Engine::GameObject* npc = Engine::GameObject::Create("Npc");
            npc->transform().SetPosition({float(i % 10 - 5) * 1.5f, 0, 8 + float(i / 10)});
            npc->AddComponent<Engine::CapsuleCollider>();
            npc->AddComponent<HitEntity>()->Health.Max = 1e9f;
        }
        Engine::GameObject* body = Engine::GameObject::Create("Shooter");
        owner = body->AddComponent<HitEntity>();
        owner->Faction = Faction::Player;
        holder = body->AddComponent<WeaponController>();
        holder->WeaponSet.Slots.resize(1);
        gun = Engine::GameObject::Create("Gun", &body->transform())->AddComponent<RangedWeapon>();
        gun->transform().SetLocalPosition({0.3f, 1.4f, 0.5f});
        gun->AttackDelay = 0.25f;
        gun->ScatterAngle = 3;
        gun->AmmoCartridgeCapacity = 12;
        gun->AmmoOutOfCartridgeCount = 1 << 30;
        gun->StartUp();
        holder->WeaponSet.Slots[0].WeaponInstance = gun;
        holder->Initialization();
        runtime->Step(0.02);
    }
    // Seconds per shot, the median of five runs of n shots.
    double ShotSeconds(int n) {
        std::vector<double> runs;
        for (int rep = 0; rep < 5; ++rep) {
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) {
                gun->lastAttackTime = -1000;
                gun->ammoInCartridgeCount = 12;
                gun->Attack(owner);
            }
            runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n);
        }
        std::sort(runs.begin(), runs.end());
        return runs[2];
    }
    Game::Character::Input::InputManager* slots = nullptr;
    HitEntity* owner = nullptr;
    WeaponController* holder = nullptr;
    RangedWeapon* gun = nullptr;
};

void BM_PlayerShotAmongAStreet(benchmark::State& state) {
    Street s;
    double pistol = 0, shotgun = 0;
    for (auto _ : state) {
        s.gun->RangedWeaponType = RangedWeaponType::Pistol;
        pistol = s.ShotSeconds(200);
        s.gun->RangedWeaponType = RangedWeaponType::Shotgun;
        shotgun = s.ShotSeconds(200);
    }
    state.counters["pistol_us"] = pistol * 1e6;
    state.counters["shotgun_us"] = shotgun * 1e6;
    // At most 9: eight pellets and the shot's own work.
    state.counters["shotgun_over_pistol"] = shotgun / pistol;
}
BENCHMARK(BM_PlayerShotAmongAStreet)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HeldFireAllocations(benchmark::State& state) {
    Street s;
    s.holder->Attack();
    Engine::Animator* animator = s.owner->GetGameObject()->AddComponent<Engine::Animator>();
    ShootingAssistant hook;
    Engine::AnimatorStateInfo info;
    hook.OnStateEnter(*animator, info, 0);
    Game::Character::Input::GameInput::SetInput(s.slots->GetInputArray(), Game::Character::Input::InputType::Fire,
                                                true);
    long framesAllocating = 0, allocations = 0, reloadEnds = 0;
    s.gun->RechargeSuccessfullEvent.Add([&](Weapon*) { ++reloadEnds; });
    for (auto _ : state) {
        for (int f = 0; f < 3600; ++f) {
            long ends = reloadEnds;
            long before = BenchSupport::Allocations();
            s.runtime->Step(1.0 / 60);
            info.normalizedTime = 0.5f + float(f);
            hook.OnStateUpdate(*animator, info, 0);
            long made = BenchSupport::Allocations() - before;
            // A reload's end saves the reserve (the save file is written whole).
            if (made > 0 && reloadEnds == ends) {
                ++framesAllocating;
                allocations += made;
            }
        }
    }
    state.counters["frames_allocating"] = static_cast<double>(framesAllocating);
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["reload_ends"] = static_cast<double>(reloadEnds);
}
BENCHMARK(BM_HeldFireAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
