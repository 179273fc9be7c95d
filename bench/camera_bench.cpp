// A steady third-person frame among 1,000 static boxes, for each collision
// algorithm: the whole frame with the camera system against the same frame
// with the camera manager switched off (the baseline), and one collision
// query against one plain ray cast of the same length through the same scene.
// Both sides run interleaved in blocks in the same run, so that machine noise
// hits them alike; every figure is the median of five repetitions.
#include "camera/camera_collision.h"
#include "camera/camera_manager.h"
#include "camera/default_configs.h"
#include "camera/third_person_camera_mode.h"
#include "camera/transparency_manager.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "player/input_manager.h"

#include "alloc_counter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>

using namespace Engine;
using namespace Game::Character;

namespace {

constexpr int Boxes = 1000;
constexpr double FrameTime = 1.0 / 60;

// 1,000 boxes on a 40 x 25 grid, 3 m apart, some tall, some see-through; the
// hero walks a circle through them, so the camera meets walls and glass.
struct CameraScene {
    Runtime rt;
    GameObject* hero = nullptr;
    CameraManager* manager = nullptr;
    CameraCollision* collision = nullptr;
    CollisionConfig* collisionStore = nullptr;
    Modes::ThirdPersonCameraMode* mode = nullptr;
    float angle = 0;

    // Builds the whole scene and warms it up; algorithm is the index stored as the
    // CollisionAlgorithm selection.
    explicit CameraScene(int algorithm) {
        // No content: every store keeps its code defaults.
        Storage::SetContentPath((std::filesystem::temp_directory_path() / "overcity-bench-no-content").string());
        GameObject* ground = GameObject::Create("Ground");
        // The ground is 1 m thick, so a centre at -0.5 puts its top face at y = 0, where the boxes
        // and the hero stand.
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
        auto glass = std::make_shared<Material>(Shader::Find("Standard"));
        for (int i = 0; i < Boxes; ++i) {
            GameObject* box = GameObject::Create("Box");
            // Heights cycle through 1, 2 and 3 m, and the centre lies at half the height so that
            // each box rests on the ground. Box 41 is 3 m tall and lands at (-57, 1.5, -34).
            float height = 1.0f + float(i % 3);
            box->transform().SetPosition({float(i % 40) * 3 - 60, height / 2, float(i / 40) * 3 - 37});
            box->AddComponent<BoxCollider>()->SetSize({1, height, 1});
            // Every seventh box from box 0 on is see-through, 143 in all, and they share one
            // material.
            if (i % 7 == 0) {
                box->SetTag("CameraTransparent");
                box->AddComponent<MeshRenderer>()->SetSharedMaterial(glass);
            }
        }
        GameObject* input = GameObject::Create("CameraInput");
        // The object stays inactive until both components are on it, so neither starts before the
        // other exists. The collision object and the rig below are put together the same way.
        input->SetActive(false);
        input->AddComponent<Input::ThirdPersonInput>();
        input->AddComponent<Input::InputManager>();
        input->SetActive(true);
        GameObject::Create("TransparencyManager")->AddComponent<TransparencyManager>();
        GameObject* c = GameObject::Create("CameraCollision");
        c->SetActive(false);
        collisionStore = c->AddComponent<CollisionConfig>();
        collision = c->AddComponent<CameraCollision>();
        c->SetActive(true);
        collisionStore->SetSelection("Default", "CollisionAlgorithm", algorithm);
        hero = GameObject::Create("Hero");
        hero->SetTag("Player");
        hero->AddComponent<CapsuleCollider>()->SetCenter({0, 1, 0});
        GameObject* rig = GameObject::Create("Rig");
        rig->SetActive(false);
        GameObject* cameraObject = GameObject::Create("Camera", &rig->transform());
        cameraObject->SetTag("MainCamera");
        cameraObject->AddComponent<Camera>();
        manager = cameraObject->AddComponent<CameraManager>();
        GameObject* third = GameObject::Create("ThirdPerson", &rig->transform());
        mode = third->AddComponent<Modes::ThirdPersonCameraMode>();
        third->AddComponent<ThirdPersonConfig>()->SetEnabled(false);
        mode->minRotationY = -60;
        mode->maxRotationY = 60;
        // Start mode and target are assigned while the rig is still inactive, so they are in place
        // once it is switched on.
        manager->ActivateModeOnStart = mode;
        manager->CameraTarget = &hero->transform();
        rig->SetActive(true);
        mode->Configuration()->SetFloat("Default", "Distance", 3);
        mode->Configuration()->SetVector3("Default", "TargetOffset", {0.6f, 1.7f, 0});
        // 600 steps are ten seconds of scene time and 6 radians of the circle, nearly one full
        // round past the boxes before anything is measured.
        for (int i = 0; i < 600; ++i) Step();  // every buffer grown, every blend over
    }

    // Moves the hero first and then steps the runtime, so the frame works with the new position.
    // At radius 12, 0.01 radians is 0.12 m a frame, or 7.2 m/s.
    void Step() {
        angle += 0.01f;
        hero->transform().SetPosition({12 * std::cos(angle) + 1.5f, 0, 12 * std::sin(angle) + 1.5f});
        // The direction of travel at angle a is (-sin a, cos a) in x and z, so a yaw of -a keeps
        // the hero facing along its walk.
        hero->transform().SetEulerAngles({0, -angle * Mathf::Rad2Deg, 0});
        rt.Step(FrameTime);
    }
};

// Running totals for one side of a comparison, summed over its blocks and divided only at the end.
struct Timed {
    double seconds = 0;
    long allocations = 0;
};

// Runs work once and adds its time and allocations to the totals. The work is a whole block of
// frames or queries, so the cost of reading the clock is spread over many of them.
template <class F>
void Measure(Timed& into, F&& work) {
    using Clock = std::chrono::steady_clock;
    long before = BenchSupport::Allocations();
    auto t0 = Clock::now();
    work();
    into.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    into.allocations += BenchSupport::Allocations() - before;
}

// Each iteration builds a fresh scene and goes through 20 blocks. A block runs 10 frames with the
// camera manager, 10 without, then 200 queries and 200 rays, which makes 200 frames a side and
// 4,000 queries and rays per iteration.
void ThirdPersonFrame(benchmark::State& state) {
    const int algorithm = static_cast<int>(state.range(0));
    constexpr int Blocks = 20, FramesPerBlock = 10, QueriesPerBlock = 200;
    Timed withCamera, withoutCamera, queries, rays;
    for (auto _ : state) {
        CameraScene scene(algorithm);
        for (int block = 0; block < Blocks; ++block) {
            scene.manager->SetEnabled(true);
            Measure(withCamera, [&] {
                for (int i = 0; i < FramesPerBlock; ++i) scene.Step();
            });
            // The hero walks on through both halves, so a block covers 0.2 radians and the two
            // sides take neighbouring stretches of the same path.
            scene.manager->SetEnabled(false);
            Measure(withoutCamera, [&] {
                for (int i = 0; i < FramesPerBlock; ++i) scene.Step();
            });
            // The query the mode makes, from poses around the hero, against one ray of the same length.
            Vector3 head = scene.hero->transform().Position() + Vector3(0, 1.6f, 0);
            float ratio = 0, allowed = 0;
            Measure(queries, [&] {
                for (int q = 0; q < QueriesPerBlock; ++q) {
                    // 200 steps of 0.0314 radians come to about 6.28, so the queries go once round
                    // the hero, tilted slightly down.
                    float a = float(q) * 0.0314f;
                    Vector3 dir(std::sin(a), -0.2f, std::cos(a));
                    // Head height 1.6 plus this offset gives (0.6, 1.7, 0), the TargetOffset set
                    // in the scene, and 3 is its Distance.
                    scene.collision->ProcessCollision(head + Vector3(0.6f, 0.1f, 0), head, dir.Normalized(), 3, ratio,
                                                      allowed);
                    // Makes the result count as used; otherwise the compiler could drop work whose
                    // outcome nobody reads.
                    benchmark::DoNotOptimize(allowed);
                }
            });
            RaycastHit hit;
            Measure(rays, [&] {
                for (int q = 0; q < QueriesPerBlock; ++q) {
                    // Repeats the angles and start points of the queries, so both means are taken
                    // over the same poses.
                    float a = float(q) * 0.0314f;
                    Vector3 dir(std::sin(a), -0.2f, std::cos(a));
                    benchmark::DoNotOptimize(
                        Physics::Raycast(head + Vector3(0.6f, 0.1f, 0), -dir.Normalized(), hit, 3.5f));
                }
            });
        }
    }
    // The totals span every block and iteration, so the divisors must too: 200 frames and 4,000
    // queries for each iteration.
    const double frames = double(Blocks * FramesPerBlock) * double(state.iterations());
    const double count = double(Blocks * QueriesPerBlock) * double(state.iterations());
    state.counters["frame_ms"] = withCamera.seconds * 1000 / frames;
    state.counters["baseline_frame_ms"] = withoutCamera.seconds * 1000 / frames;
    state.counters["frame_over_baseline"] = withoutCamera.seconds > 0 ? withCamera.seconds / withoutCamera.seconds : 0;
    // The camera's own cost is what remains after taking off the baseline: 0.9 ms against 0.6 ms
    // gives 0.3 ms here and 1.5 as the ratio above. Noise can push it below zero when the two
    // sides are close.
    state.counters["camera_ms_per_frame"] = (withCamera.seconds - withoutCamera.seconds) * 1000 / frames;
    state.counters["allocations_per_frame"] = double(withCamera.allocations) / frames;
    state.counters["baseline_allocations_per_frame"] = double(withoutCamera.allocations) / frames;
    state.counters["query_us"] = queries.seconds * 1e6 / count;
    state.counters["raycast_us"] = rays.seconds * 1e6 / count;
    state.counters["query_over_raycast"] = rays.seconds > 0 ? queries.seconds / rays.seconds : 0;
    state.counters["allocations_per_query"] = double(queries.allocations) / count;
}
// 0 "Simple", 1 "Spherical", 2 "Volumetric".
BENCHMARK(ThirdPersonFrame)
    ->ArgName("algorithm")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
