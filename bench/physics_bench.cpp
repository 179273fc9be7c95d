// The physics world against Bullet called directly for the same work:
// a step of 500 dynamic boxes over 2,000 static boxes, and 100,000 ray casts
// into that scene. The *Ratio benchmarks run both sides on identical scenes
// and report the wrapper's time over Bullet's; the *ComponentsRatio ones go
// through the components and Physics queries of the scene model instead.
#include "platform/internal/physics/system.h"
#include "platform/internal/physics/world.h"
#include "platform/physics.h"

#include "physics_scenes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

using namespace Engine;
using namespace Engine::PhysicsCore;
using BenchScenes::Dt;
using BenchScenes::StaticBoxes;
using BenchScenes::StaticPosition;

namespace {

constexpr int DynamicBodies = 500;
constexpr int Rays = 100000;

// The yard's static boxes on a ground slab; the dynamic boxes start in a
// 25 x 20 block above them, staggered.
Vector3 DynamicPosition(int i) {
    return {float(i % 25) * 8 - 99 + 0.3f * (i % 3), 3.0f + (i % 7) * 0.6f, float(i / 25) * 8 - 79};
}

struct WrapperScene {
    std::unique_ptr<PhysicsWorld> world = std::make_unique<PhysicsWorld>();
    explicit WrapperScene(int bodyLayer = 0) {
        ColliderDesc ground;
        ground.shape.size = {400, 1, 400};
        ground.position = {0, -0.5f, 0};
        world->CreateCollider(nullptr, ground);
        for (int i = 0; i < StaticBoxes; ++i) {
            ColliderDesc d;
            d.shape.size = {1, 1, 1};
            d.position = StaticPosition(i);
            world->CreateCollider(nullptr, d);
        }
        for (int i = 0; i < DynamicBodies; ++i) {
            BodyDesc b;
            b.position = DynamicPosition(i);
            b.angularDrag = 0;
            b.layer = bodyLayer;
            Body* body = world->CreateBody(b);
            ColliderDesc d;
            d.shape.size = {1, 1, 1};
            world->CreateCollider(body, d);
        }
    }
};

// The same scene the plain Bullet way: static rigid bodies of mass 0 and
// dynamic boxes with their own box shape.
struct BulletScene : BenchScenes::BulletWorld {
    btBoxShape groundShape{btVector3(200, 0.5f, 200)};
    btBoxShape unitBox{btVector3(0.5f, 0.5f, 0.5f)};

    BulletScene() {
        Add(&groundShape, 0, {0, -0.5f, 0});
        for (int i = 0; i < StaticBoxes; ++i) Add(&unitBox, 0, StaticPosition(i));
        for (int i = 0; i < DynamicBodies; ++i) Add(&unitBox, 1, DynamicPosition(i));
    }
};

struct RaySet {
    std::vector<Vector3> origins, directions;
    RaySet() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-100, 100), z(-80, 80), h(0.2f, 1.2f), a(0, 6.2831853f);
        for (int i = 0; i < Rays; ++i) {
            if (i % 2 == 0) {  // down onto the yard
                origins.push_back({x(rng), 20, z(rng)});
                directions.push_back({0, -1, 0});
            } else {  // along it, at box height
                float t = a(rng);
                origins.push_back({x(rng), h(rng), z(rng)});
                directions.push_back({std::cos(t), 0, std::sin(t)});
            }
        }
    }
};

const RaySet& TheRays() {
    static RaySet r;
    return r;
}

void StepWrapper(benchmark::State& state) {
    WrapperScene scene;
    for (int i = 0; i < 25; ++i) scene.world->Step(Dt);
    for (auto _ : state) scene.world->Step(Dt);
}
BENCHMARK(StepWrapper)->Unit(benchmark::kMillisecond)->Iterations(200);

void StepBullet(benchmark::State& state) {
    BulletScene scene;
    for (int i = 0; i < 25; ++i) scene.Step();
    for (auto _ : state) scene.Step();
}
BENCHMARK(StepBullet)->Unit(benchmark::kMillisecond)->Iterations(200);

// Runs both sides through the same 200 steps after the same warm-up,
// interleaved in blocks so that machine noise hits both alike.
void StepRatio(benchmark::State& state) {
    BenchScenes::Interleaved run;
    for (auto _ : state) {
        WrapperScene w;
        BulletScene b;
        for (int i = 0; i < 25; ++i) {
            w.world->Step(Dt);
            b.Step();
        }
        run.Run(
            20, 10, [&] { w.world->Step(Dt); }, [&] { b.Step(); });
    }
    state.counters["wrapper_ms_per_step"] = run.FirstMsPerStep();
    state.counters["bullet_ms_per_step"] = run.SecondMsPerStep();
    state.counters["wrapper_over_bullet"] = run.Ratio();
    state.counters["allocations_per_step"] = run.FirstAllocationsPerStep();
}
BENCHMARK(StepRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

int WrapperRays(const PhysicsWorld& world) {
    const RaySet& rays = TheRays();
    int hits = 0;
    QueryHit hit;
    for (int i = 0; i < Rays; ++i)
        hits += world.Raycast(rays.origins[size_t(i)], rays.directions[size_t(i)], 50, {}, &hit);
    return hits;
}

int BulletRays(btCollisionWorld& world) {
    const RaySet& rays = TheRays();
    int hits = 0;
    for (int i = 0; i < Rays; ++i) {
        Vector3 o = rays.origins[size_t(i)], d = rays.directions[size_t(i)];
        btVector3 from(o.x, o.y, o.z), to(o.x + d.x * 50, o.y + d.y * 50, o.z + d.z * 50);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
    }
    return hits;
}

void RaysWrapper(benchmark::State& state) {
    WrapperScene scene;
    for (int i = 0; i < 100; ++i) scene.world->Step(Dt);
    for (auto _ : state) benchmark::DoNotOptimize(WrapperRays(*scene.world));
}
BENCHMARK(RaysWrapper)->Unit(benchmark::kMillisecond);

void RaysBullet(benchmark::State& state) {
    BulletScene scene;
    for (int i = 0; i < 100; ++i) scene.Step();
    for (auto _ : state) benchmark::DoNotOptimize(BulletRays(scene.world));
}
BENCHMARK(RaysBullet)->Unit(benchmark::kMillisecond);

void RaysRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    WrapperScene w;
    BulletScene b;
    for (int i = 0; i < 100; ++i) {
        w.world->Step(Dt);
        b.Step();
    }
    double wrapper = 0, bullet = 0;
    int wh = 0, bh = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        wh = WrapperRays(*w.world);
        auto t1 = Clock::now();
        bh = BulletRays(b.world);
        auto t2 = Clock::now();
        wrapper += std::chrono::duration<double>(t1 - t0).count();
        bullet += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["wrapper_ms"] = wrapper * 1000 / double(state.iterations());
    state.counters["bullet_ms"] = bullet * 1000 / double(state.iterations());
    state.counters["wrapper_over_bullet"] = bullet > 0 ? wrapper / bullet : 0;
    state.counters["wrapper_hits"] = wh;
    state.counters["bullet_hits"] = bh;
}
BENCHMARK(RaysRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same work through the components and the static queries of the scene
// model: transform sync, registration lookups and hit conversion included.
struct ComponentScene {
    Runtime rt;
    Transform* mover = nullptr;  // moved by code before each step when asked
    bool moveOne = false;
    int moves = 0;
    explicit ComponentScene(bool moveOneBox = false) : moveOne(moveOneBox) {
        BenchScenes::StaticBox({0, -0.5f, 0}, {400, 1, 400});
        for (int i = 0; i < StaticBoxes; ++i) {
            GameObject* go = BenchScenes::StaticBox(StaticPosition(i), {1, 1, 1});
            if (i == 0) mover = go->GetTransform();
        }
        for (int i = 0; i < DynamicBodies; ++i) {
            GameObject* go = BenchScenes::StaticBox(DynamicPosition(i), {1, 1, 1});
            go->AddComponent<Rigidbody>()->SetAngularDrag(0);
        }
        PhysicsSystem::Get().Flush();
    }
    void Step() {
        // A box at the yard's corner, nowhere near the bodies, nudged back and
        // forth: the transform sweep then runs every step, as in a game where
        // something always moves.
        if (moveOne) mover->SetPosition(StaticPosition(0) + Vector3{0, 0, (++moves % 2) * 0.01f});
        PhysicsSystem& s = PhysicsSystem::Get();
        s.PhysicsStep(Dt);
        s.AfterPhysicsStep();
    }
};

void StepComponentsRatio(benchmark::State& state) {
    BenchScenes::Interleaved run;
    for (auto _ : state) {
        ComponentScene w(state.range(0) != 0);
        BulletScene b;
        for (int i = 0; i < 25; ++i) {
            w.Step();
            b.Step();
        }
        run.Run(
            20, 10, [&] { w.Step(); }, [&] { b.Step(); });
    }
    state.counters["components_ms_per_step"] = run.FirstMsPerStep();
    state.counters["bullet_ms_per_step"] = run.SecondMsPerStep();
    state.counters["components_over_bullet"] = run.Ratio();
    state.counters["allocations_per_step"] = run.FirstAllocationsPerStep();
}
// Argument 0: nothing but the bodies moves; 1: one static box is moved by code every step.
BENCHMARK(StepComponentsRatio)->Unit(benchmark::kMillisecond)->Iterations(2)->Arg(0)->Arg(1);

void RaysComponentsRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    ComponentScene w;
    BulletScene b;
    for (int i = 0; i < 100; ++i) {
        w.Step();
        b.Step();
    }
    const RaySet& rays = TheRays();
    double wrapper = 0, bullet = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int hits = 0;
        RaycastHit hit;
        for (int i = 0; i < Rays; ++i)
            hits += Physics::Raycast(rays.origins[size_t(i)], rays.directions[size_t(i)], hit, 50);
        benchmark::DoNotOptimize(hits);
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(BulletRays(b.world));
        auto t2 = Clock::now();
        wrapper += std::chrono::duration<double>(t1 - t0).count();
        bullet += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["components_ms"] = wrapper * 1000 / double(state.iterations());
    state.counters["bullet_ms"] = bullet * 1000 / double(state.iterations());
    state.counters["components_over_bullet"] = bullet > 0 ? wrapper / bullet : 0;
}
BENCHMARK(RaysComponentsRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {

// A change of the layer-collision matrix at the city's size (2,000 static
// boxes on layer 0, 500 bodies on layer 8), beside one step of the same world.
// Argument 0: a pair of layers that no object is on (9 and 10);
// 1: the bodies' layer against the buildings' (0 and 8). Each change is made
// and undone, so every one re-decides pairs.
void LayerMatrixChange(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int a = state.range(0) ? 0 : 9, b = state.range(0) ? 8 : 10;
    double change = 0, step = 0;
    int changes = 0, steps = 0;
    for (auto _ : state) {
        WrapperScene w(8);
        for (int i = 0; i < 25; ++i) w.world->Step(Dt);
        for (int block = 0; block < 20; ++block) {
            auto t0 = Clock::now();
            w.world->IgnoreLayerCollision(a, b, true);
            w.world->IgnoreLayerCollision(a, b, false);
            auto t1 = Clock::now();
            w.world->Step(Dt);
            auto t2 = Clock::now();
            change += std::chrono::duration<double>(t1 - t0).count();
            step += std::chrono::duration<double>(t2 - t1).count();
            changes += 2;
            ++steps;
        }
    }
    state.counters["ms_per_change"] = change * 1000 / changes;
    state.counters["ms_per_step"] = step * 1000 / steps;
    state.counters["change_over_step"] = (change / changes) / (step / steps);
}
BENCHMARK(LayerMatrixChange)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

}  // namespace
