// The hero's physics step on a flat scene: the bundled hero template walking
// back and forth under the real input chain, its step against the same scene
// with the hero's scripts switched off (the frame, the input step, the
// animation pass and the world's own step stay in both), in interleaved
// blocks of frames of one physics step each.
#include "camera/camera_manager.h"
#include "camera/default_configs.h"
#include "camera/third_person_camera_mode.h"
#include "core/persistant_data.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "player/animation_controller.h"
#include "player/input_manager.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "player/surface_sensor.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

constexpr double Step = 0.02;  // one frame, one physics step

struct FlatScene : BenchSupport::SavingRuntime {
    FlatScene() : SavingRuntime("overcity-hero-bench") {
        BenchSupport::AddStore();
        BenchSupport::AddGround(4000, false);

        auto* thirdPerson = BenchSupport::AddThirdPersonMode();
        auto* cameras = BenchSupport::AddGameCamera(thirdPerson);
        Engine::GameObject* heroObject = BenchSupport::AddTemplateHero(*cameras);
        hero = heroObject->GetComponent<Player>();
        legs = heroObject->GetComponent<AnimationController>();
        sensor = heroObject->GetComponent<PlayerSurfaceSensor>();
        Engine::VirtualInput::RegisterAxis("Vertical", this);
    }
    // Back and forth along z, turning round every 8 s.
    void Frame() {
        if (frame % 400 == 0) Engine::VirtualInput::SetAxis("Vertical", (frame / 400) % 2 ? -1.0f : 1.0f, this);
        ++frame;
        runtime->Step(Step);
        // The audio recorder keeps every play for tests; a long run must not grow it.
        if (frame % 1000 == 0) Engine::AudioRecorder::Clear();
    }
    void Scripts(bool on) {
        hero->SetEnabled(on);
        legs->SetEnabled(on);
        sensor->SetEnabled(on);
    }

    Player* hero = nullptr;
    AnimationController* legs = nullptr;
    PlayerSurfaceSensor* sensor = nullptr;
    long frame = 0;
};

void HeroPhysicsStep(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    FlatScene scene;
    for (int i = 0; i < 1200; ++i) scene.Frame();  // warm: the ramp, the footsteps, both walking directions
    if (!scene.legs->AnimOnGround() || std::fabs(scene.hero->transform().Position().y) > 0.05f)
        state.SkipWithError("the hero is not walking on the ground");
    constexpr int Block = 1000;
    double withHero = 0, without = 0;
    long allocations = 0, heroFrames = 0, plays = 0;
    for (auto _ : state) {
        scene.Scripts(true);
        scene.Frame();
        size_t playsBefore = Engine::AudioRecorder::Plays().size();
        long before = BenchSupport::Allocations();
        auto t0 = Clock::now();
        for (int k = 0; k < Block; ++k) {
            scene.Frame();
            // Plays recorded for tests are not the hero's: cleared outside the count.
            if (Engine::AudioRecorder::Plays().size() != playsBefore) {
                plays += long(Engine::AudioRecorder::Plays().size() - playsBefore);
                long mark = BenchSupport::Allocations();
                Engine::AudioRecorder::Clear();
                before -= BenchSupport::Allocations() - mark;
                playsBefore = 0;
            }
        }
        auto t1 = Clock::now();
        allocations += BenchSupport::Allocations() - before;
        heroFrames += Block;
        scene.Scripts(false);
        scene.Frame();
        auto t2 = Clock::now();
        for (int k = 0; k < Block; ++k) scene.Frame();
        auto t3 = Clock::now();
        withHero += std::chrono::duration<double>(t1 - t0).count();
        without += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["us_per_step"] = withHero * 1e6 / double(heroFrames);
    state.counters["baseline_us_per_step"] = without * 1e6 / double(heroFrames);
    state.counters["hero_code_us_per_step"] = (withHero - without) * 1e6 / double(heroFrames);
    state.counters["step_over_baseline"] = without > 0 ? withHero / without : 0;
    state.counters["allocations_per_step"] = double(allocations) / double(heroFrames);
    state.counters["footsteps_per_step"] = double(plays) / double(heroFrames);
}
BENCHMARK(HeroPhysicsStep)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
