// A hero built in code as the game's template lays it out: body, capsule,
// Player before AnimationController, the surface sensor, the weapon holder
// and the set-up components, on flat ground, with the camera rig (input
// slots, the third-person and dead modes, the effect manager) and both access
// managers. Controls are driven through the virtual axes and buttons that the
// on-screen widgets write, so every step goes through the real input chain.
#pragma once

#include "ai/entity_manager.h"
#include "camera/camera_manager.h"
#include "camera/config.h"
#include "camera/dead_camera_mode.h"
#include "camera/default_configs.h"
#include "camera/effect_manager.h"
#include "camera/fly_camera_mode.h"
#include "combat/weapon_controller.h"
#include "core/pool_manager.h"
#include "platform/animation.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "player/animation_controller.h"
#include "player/input_manager.h"
#include "player/player.h"
#include "player/player_initializer.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "player/surface_sensor.h"
#include "quests/game_event_manager.h"
#include "support/game_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// A third-person mode that leaves the camera where it is (at the origin,
// looking along +z), so that "forward" is the same for every step of a test;
// its store names the third-person configurations as the game's does.
class StillThirdPersonMode : public CameraMode {
public:
    ModeType Type() const override { return ModeType::ThirdPerson; }
    void Init() override {
        CameraMode::Init();
        config = GetComponent<Game::Character::Config>();
    }
    // Every configuration the game named, in order.
    void SetCameraConfigMode(std::string_view name) override {
        named.emplace_back(name);
        CameraMode::SetCameraConfigMode(name);
    }
    std::vector<std::string> named;
};

class HeroTest : public GameTest {
public:
    static constexpr double Step = 0.02;  // one frame, one physics step

    // The bundled animator controller of the hero, under the name "Hero".
    static std::shared_ptr<Engine::AnimatorController> HeroController() {
        auto text = Engine::Storage::ReadAllText(std::string(OVERCITY_BUNDLED_CONTENT) + "/animators/Hero.json");
        return Engine::AnimatorController::FromJson(Engine::Json::Parse(text.value_or("{}")), "Hero");
    }

    // The upgrade rows every hero needs: health, stamina and the rest at level 0.
    static std::vector<Game::Character::Stats::StatsMas> Rows(float health = 100, float stamina = 100) {
        using Game::Character::Stats::StatsList;
        auto row = [](StatsList stat, float v) {
            return Game::Character::Stats::StatsMas{"", stat, std::vector<float>(6, v), 0};
        };
        return {row(StatsList::Health, health),
                row(StatsList::HealthRegeneration, 0),
                row(StatsList::Stamina, stamina),
                row(StatsList::MeleeWeaponDamage, 1),
                row(StatsList::MeleeWeaponAttackSpeed, 1),
                row(StatsList::SuperFlySpeedMult, 1),
                row(StatsList::SuperFlySprintStaminaCost, 0.4f),
                row(StatsList::BulletsDefence, 0),
                row(StatsList::EnergyDefence, 0),
                row(StatsList::ExplosionsDefence, 0)};
    }

protected:
    // The tests' content: its layer table names "Character", "BigDynamic" and "SmallDynamic".
    Engine::RuntimeSettings Settings() const override { return TestContentSettings(); }
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        Engine::GameObject* hub = Make("Hub");
        hub->AddComponent<Game::GlobalComponent::Qwest::GameEventManager>();
        Make("Pool")->AddComponent<Game::GlobalComponent::PoolManager>();
        Box("Ground", {0, -0.5f, 0}, {200, 1, 200});
    }

public:
    Engine::GameObject* Box(const std::string& name, Engine::Vector3 center, Engine::Vector3 size, int layer = 0,
                            bool trigger = false) {
        Engine::GameObject* go = Make(name);
        go->SetLayer(layer);
        go->transform().SetPosition(center);
        auto* box = go->AddComponent<Engine::BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return go;
    }

    // A water volume whose surface is at `surface`, `depth` deep.
    Engine::GameObject* Water(Engine::Vector3 surfaceCentre, Engine::Vector3 size) {
        Engine::GameObject* go = Make("Water");
        go->SetLayer(Engine::LayerMask::NameToLayer("Water") >= 0 ? Engine::LayerMask::NameToLayer("Water") : 4);
        go->transform().SetPosition(surfaceCentre);
        auto* box = go->AddComponent<Engine::BoxCollider>();
        box->SetCenter({0, -size.y / 2, 0});
        box->SetSize(size);
        box->SetIsTrigger(true);
        return go;
    }

    // The rig and the hero; `configure` runs on the hero before its set-up.
    Player* MakeHero(Engine::Vector3 at = {},
                     const std::function<void(Player&, AnimationController&)>& configure = {}) {
        using namespace Game::Character;
        cameraRoot = Make("GameCamera");
        cameraRoot->SetActive(false);
        Engine::GameObject* managerObject = Make("Manager", &cameraRoot->transform());
        managerObject->SetTag("MainCamera");
        managerObject->AddComponent<Engine::Camera>();
        Engine::GameObject* third = Make("ThirdPerson", &cameraRoot->transform());
        thirdPerson = third->AddComponent<StillThirdPersonMode>();
        third->AddComponent<ThirdPersonConfig>();
        Engine::GameObject* dead = Make("Dead", &cameraRoot->transform());
        dead->AddComponent<Modes::DeadCameraMode>();
        dead->AddComponent<DeadConfig>();
        // The glide and rope-flight view, as in the game scene.
        Engine::GameObject* fly = Make("Fly", &cameraRoot->transform());
        fly->AddComponent<Game::GlobalComponent::FlyCameraMode>();
        fly->AddComponent<FlyConfig>();
        Engine::GameObject* input = Make("CameraInput", &cameraRoot->transform());
        input->AddComponent<Input::ThirdPersonInput>();
        slots = input->AddComponent<Input::InputManager>();
        effects = Make("Effects", &cameraRoot->transform())->AddComponent<CameraEffects::EffectManager>();
        cameras = managerObject->AddComponent<CameraManager>();
        cameras->ActivateModeOnStart = thirdPerson;
        cameras->CameraTarget = &Make("CameraTarget")->transform();
        cameraRoot->SetActive(true);

        Engine::GameObject* hero = Make("Hero");
        hero->SetActive(false);
        hero->SetLayer(9);
        hero->transform().SetPosition(at);
        body = hero->AddComponent<Engine::Rigidbody>();
        body->SetMass(80);
        body->SetConstraints(Engine::RigidbodyConstraints::FreezeRotation);
        capsule = hero->AddComponent<Engine::CapsuleCollider>();
        capsule->SetHeight(1.8f);
        capsule->SetRadius(0.3f);
        player = hero->AddComponent<Player>();
        controller = hero->AddComponent<AnimationController>();
        animator = hero->AddComponent<Engine::Animator>();
        animator->SetController(HeroController());
        sensor = hero->AddComponent<PlayerSurfaceSensor>();
        sensor->player = player;
        sensor->TransformPositionOffset = {0, 0.2f, 0};
        sensor->CheckingRayLenght = 0.5f;
        sensor->SurfaceLayerMask = ~(1 << 9);
        // The visible model whose bones a ragdoll copies.
        Engine::GameObject* model = Make("Model", &hero->transform());
        Engine::GameObject* metarig = Make("metarig", &model->transform());
        Make("hips", &metarig->transform())->transform().SetLocalPosition({0, 1, 0});
        player->rootModel = model;
        holder = hero->AddComponent<Game::Weapons::WeaponController>();
        auto* initializer = hero->AddComponent<PlayerInitializer>();
        auto* helper = hero->AddComponent<PlayerSetuperHelper>();
        helper->Initializer = initializer;
        player->stats.upgradeValues = Rows();
        controller->jumpPower = 6;
        controller->advancedSettings.GroundLayerMask = ~(1 << 9);
        if (configure) configure(*player, *controller);
        hero->SetActive(true);

        Engine::GameObject* managers = Make("Managers");
        managers->SetActive(false);
        manager = managers->AddComponent<PlayerManager>();
        manager->CharacterObj = hero;
        access = managers->AddComponent<PlayerInteractionsManager>();
        managers->SetActive(true);
        cameras->SetCameraTarget(&hero->transform());
        return player;
    }

    // The on-screen controls, as their widgets write them.
    void Stick(float x, float y) {
        Engine::VirtualInput::RegisterAxis("Horizontal", this);
        Engine::VirtualInput::RegisterAxis("Vertical", this);
        Engine::VirtualInput::SetAxis("Horizontal", x, this);
        Engine::VirtualInput::SetAxis("Vertical", y, this);
    }
    void Hold(const char* button, bool down = true) {
        if (down)
            Engine::VirtualInput::SetButtonDown(button);
        else
            Engine::VirtualInput::SetButtonUp(button);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Frame(Step);
    }
    std::string Configuration() const {
        auto* store = thirdPerson ? thirdPerson->Configuration() : nullptr;
        return store ? store->GetCurrentMode() : std::string();
    }

    Engine::GameObject* cameraRoot = nullptr;
    Game::Character::CameraManager* cameras = nullptr;
    StillThirdPersonMode* thirdPerson = nullptr;
    Game::Character::CameraEffects::EffectManager* effects = nullptr;
    Game::Character::Input::InputManager* slots = nullptr;
    Engine::Rigidbody* body = nullptr;
    Engine::CapsuleCollider* capsule = nullptr;
    Player* player = nullptr;
    AnimationController* controller = nullptr;
    Engine::Animator* animator = nullptr;
    PlayerSurfaceSensor* sensor = nullptr;
    Game::Weapons::WeaponController* holder = nullptr;
    PlayerManager* manager = nullptr;
    PlayerInteractionsManager* access = nullptr;
};

}  // namespace TestSupport
