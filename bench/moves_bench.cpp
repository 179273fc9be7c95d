// The hero's super moves: the bundled hero's physics step sprint-flying and
// rope-flying among 2,000 colliders, against its walking step in the same
// scene (interleaved blocks of frames of one physics step each); and the
// rope line's 202-point curve and a limb solve, which must allocate nothing.
#include "camera/camera_manager.h"
#include "camera/default_configs.h"
#include "camera/fly_camera_mode.h"
#include "camera/third_person_camera_mode.h"
#include "core/persistant_data.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "player/animation_controller.h"
#include "player/input_manager.h"
#include "player/my_custom_ik.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "player/rope.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

// Compares the cost of three ways of moving one hero, and counts the allocations of the rope curve
// and the limb solve. CityScene builds the world once, Begin puts the hero at the start of a move
// and Frame advances the runtime by this step. HeroMovesStep cycles through the moves in blocks of
// equal length and reports both flights as multiples of walking. RopeLineAndLimb needs no city,
// only a bare runtime for its transforms.
constexpr double Step = 0.02;

// The values index the three-element arrays in HeroMovesStep, and the counters there read 0, 1 and
// 2 directly, so the order matters.
enum class Move { Walk, SprintFly, RopeFly };

struct CityScene : BenchSupport::SavingRuntime {
    CityScene() : SavingRuntime("overcity-moves-bench") {
        BenchSupport::AddStore();
        BenchSupport::AddGround(4000, false);
        // 2,000 boxes on a grid, away from the hero's paths.
        for (int i = 0; i < 2000; ++i) {
            Engine::GameObject* box = Engine::GameObject::Create("Block");
            // Fifty boxes to a row, 20 apart, cover x from -490 to 490 and z from -390 to 390. The
            // added 10 puts the nearest columns at x = -10 and 10, so with boxes 4 wide the hero's
            // line at x = 0 has 8 clear on each side.
            box->transform().SetPosition({float((i % 50) * 20 - 500) + 10, 2, float((i / 50) * 20 - 400) + 10});
            box->AddComponent<Engine::BoxCollider>()->SetSize({4, 4, 4});
        }

        auto* thirdPerson = BenchSupport::AddThirdPersonMode();
        Engine::GameObject* fly = Engine::GameObject::Create("FlyMode");
        fly->AddComponent<Game::GlobalComponent::FlyCameraMode>();
        fly->AddComponent<Game::Character::FlyConfig>();
        auto* cameras = BenchSupport::AddGameCamera(thirdPerson);
        heroObject = BenchSupport::AddTemplateHero(*cameras);
        hero = heroObject->GetComponent<Player>();
        legs = heroObject->GetComponent<AnimationController>();
        legs->useSuperFly = true;
        Engine::VirtualInput::RegisterAxis("Vertical", this);
        // The axis is held at 1 for the life of the scene, so the same forward input drives all
        // three moves.
        Engine::VirtualInput::SetAxis("Vertical", 1, this);
    }
    void Frame() {
        ++frame;
        runtime->Step(Step);
        // The recorder is emptied every 1000 frames so that its contents do not pile up over a
        // long run. The count goes on across moves and warm-up.
        if (frame % 1000 == 0) Engine::AudioRecorder::Clear();
    }
    // Puts the hero back at the start of a move: walking, flying or on a rope
    // flight towards a point far ahead.
    void Begin(Move move) {
        Engine::Rigidbody* body = heroObject->GetComponent<Engine::Rigidbody>();
        Engine::Vector3 start = move == Move::Walk ? Engine::Vector3(0, 0, -500) : Engine::Vector3(0, 40, -500);
        body->SetPosition(start);
        // Body and transform are set to the same point so that they agree before the next step.
        heroObject->transform().SetPosition(start);
        body->SetVelocity({});
        bool flying = move != Move::Walk;
        hero->defMoveState = flying ? Player::MoveState::Fly : Player::MoveState::Default;
        if (move == Move::SprintFly)
            Engine::VirtualInput::SetButtonDown("Sprint");
        else
            Engine::VirtualInput::SetButtonUp("Sprint");
        // These five frames run with the new state and button before a rope flight is set up.
        // HeroMovesStep calls Begin before it starts its clock, so they are not measured.
        for (int i = 0; i < 5; ++i) Frame();
        if (move == Move::RopeFly) {
            legs->ropeActive = true;
            legs->ropeState = RopeShootState::Flying;
            // The flight is set up directly, without a shot. Its target lies 3000 ahead of the
            // start, at z = 2500. A block of 300 frames lasts 6 s, so the hero would need about
            // 500 units a second to arrive within it.
            legs->target.point = start + Engine::Vector3(0, 0, 3000);
        }
    }

    Engine::GameObject* heroObject = nullptr;
    Player* hero = nullptr;
    AnimationController* legs = nullptr;
    long frame = 0;
};

void HeroMovesStep(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    CityScene scene;
    constexpr int Block = 300;
    double seconds[3] = {0, 0, 0};
    long allocations[3] = {0, 0, 0};
    long frames = 0;
    // Warm every move once.
    for (Move m : {Move::Walk, Move::SprintFly, Move::RopeFly}) {
        scene.Begin(m);
        for (int i = 0; i < Block; ++i) scene.Frame();
    }
    for (auto _ : state) {
        for (Move m : {Move::Walk, Move::SprintFly, Move::RopeFly}) {
            scene.Begin(m);
            // The counter is read outside the two clock readings, so reading it adds nothing to
            // the measured time.
            long before = BenchSupport::Allocations();
            auto t0 = Clock::now();
            for (int k = 0; k < Block; ++k) scene.Frame();
            auto t1 = Clock::now();
            allocations[int(m)] += BenchSupport::Allocations() - before;
            seconds[int(m)] += std::chrono::duration<double>(t1 - t0).count();
        }
        // Added once per round although three blocks ran, so this is the number of frames of each
        // move: 5 iterations give 1500.
        frames += Block;
    }
    // The rope flight is the last move of each round, so the state seen here is that of the final
    // flight. Had it ended early, part of the rope figure would belong to some other movement.
    if (scene.legs->ropeState != RopeShootState::Flying) state.SkipWithError("the rope flight ended early");
    state.counters["walk_us_per_step"] = seconds[0] * 1e6 / double(frames);
    // No division by frames is needed, because both sums cover the same number of them.
    state.counters["sprint_fly_over_walk"] = seconds[1] / seconds[0];
    state.counters["rope_fly_over_walk"] = seconds[2] / seconds[0];
    state.counters["walk_allocations_per_step"] = double(allocations[0]) / double(frames);
    state.counters["sprint_fly_allocations_per_step"] = double(allocations[1]) / double(frames);
    state.counters["rope_fly_allocations_per_step"] = double(allocations[2]) / double(frames);
}
BENCHMARK(HeroMovesStep)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);

void RopeLineAndLimb(benchmark::State& state) {
    Engine::RuntimeSettings settings;
    auto runtime = std::make_unique<Engine::Runtime>(settings);
    RopePointsMaker maker;
    maker.CreateCurve(35);  // warm: the lists grow once
    Engine::GameObject* root = Engine::GameObject::Create("Rig");
    // The arm is a chain of parents: the forearm sits 0.3 from the upper arm and the hand 0.25
    // from the forearm, a reach of 0.55.
    Engine::Transform& upper = Engine::GameObject::Create("Upper", &root->transform())->transform();
    Engine::Transform& fore = Engine::GameObject::Create("Fore", &upper)->transform();
    fore.SetLocalPosition({0.3f, 0, 0});
    Engine::Transform& hand = Engine::GameObject::Create("Hand", &fore)->transform();
    hand.SetLocalPosition({0.25f, 0, 0});
    Engine::Transform& target = Engine::GameObject::Create("Target")->transform();
    MyCustomIK::Limb limb;
    limb.upperArm = &upper;
    limb.forearm = &fore;
    limb.hand = &hand;
    limb.target = &target;
    long allocations = 0, rounds = 0;
    size_t points = 0;
    for (auto _ : state) {
        long before = BenchSupport::Allocations();
        for (int i = 0; i < 1000; ++i) {
            points += maker.CreateCurve(35).size();
            points += maker.straighteningPoints(float(i % 10) / 10).size();
            // The target steps through seven heights from 0 to 0.3. Its distance from the origin
            // runs from about 0.32 to 0.44, within the arm's reach, so the solve has to bend the
            // elbow.
            target.SetPosition({0.3f, float(i % 7) * 0.05f, 0.1f});
            MyCustomIK::Solve(limb);
        }
        allocations += BenchSupport::Allocations() - before;
        rounds += 1000;
    }
    // The summed sizes are used here so that the compiler cannot drop the curve calls. One
    // benchmark iteration is 1000 rounds, so the reported time is for 1000, while the counter is
    // per round.
    benchmark::DoNotOptimize(points);
    state.counters["allocations_per_round"] = double(allocations) / double(rounds);
}
BENCHMARK(RopeLineAndLimb)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
