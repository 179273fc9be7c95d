// What the physics benchmarks share: the yard of static boxes, a plain Bullet
// world set up as the wrapper sets up its own, a static box through the
// components, and the interleaved timing of two sides doing the same work.
#pragma once

#include "platform/engine.h"
#include "platform/physics.h"

#include <btBulletDynamicsCommon.h>

#include "alloc_counter.h"

#include <chrono>
#include <memory>
#include <vector>

namespace BenchScenes {

constexpr float Dt = 0.02f;
constexpr int StaticBoxes = 2000;

// Static boxes of 1 m on a 50 x 40 grid 4 m apart: a 200 m x 160 m yard.
inline Engine::Vector3 StaticPosition(int i) { return {float(i % 50) * 4 - 100, 0.5f, float(i / 50) * 4 - 80}; }

inline btVector3 Bt(Engine::Vector3 v) { return {v.x, v.y, v.z}; }

// Bullet called directly, with the wrapper's solver settings, surfaces and
// sleeping thresholds, so that both sides settle alike and do the same work.
struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        world.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    }
    ~BulletWorld() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    // A body of mass 0 is static.
    btRigidBody* Add(btCollisionShape* shape, float mass, Engine::Vector3 p) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        ci.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), Bt(p));
        ci.m_linearSleepingThreshold = 0.1f;
        ci.m_angularSleepingThreshold = 0.1f;
        ci.m_friction = 0.7745967f;  // the wrapper's default surfaces meet at 0.6
        auto body = std::make_unique<btRigidBody>(ci);
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }
    void Step() { world.stepSimulation(Dt, 0, Dt); }
};

// A static box through the components.
inline Engine::GameObject* StaticBox(Engine::Vector3 position, Engine::Vector3 size) {
    Engine::GameObject* go = Engine::GameObject::Create("Box");
    go->transform().SetPosition(position);
    go->AddComponent<Engine::BoxCollider>()->SetSize(size);
    return go;
}

// Two sides stepped in turn, in blocks, so that machine noise hits both alike;
// heap allocations are counted on each side's steps.
struct Interleaved {
    double firstSeconds = 0, secondSeconds = 0;
    long firstAllocations = 0, secondAllocations = 0;
    long steps = 0;

    template <class First, class Second>
    void Run(int blocks, int stepsPerBlock, First&& first, Second&& second) {
        using Clock = std::chrono::steady_clock;
        for (int block = 0; block < blocks; ++block) {
            long before = BenchSupport::Allocations();
            auto t0 = Clock::now();
            for (int i = 0; i < stepsPerBlock; ++i) first();
            auto t1 = Clock::now();
            long between = BenchSupport::Allocations();
            for (int i = 0; i < stepsPerBlock; ++i) second();
            auto t2 = Clock::now();
            firstAllocations += between - before;
            secondAllocations += BenchSupport::Allocations() - between;
            firstSeconds += std::chrono::duration<double>(t1 - t0).count();
            secondSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
        steps += long(blocks) * stepsPerBlock;
    }
    double FirstMsPerStep() const { return steps ? firstSeconds * 1000 / double(steps) : 0; }
    double SecondMsPerStep() const { return steps ? secondSeconds * 1000 / double(steps) : 0; }
    double Ratio() const { return secondSeconds > 0 ? firstSeconds / secondSeconds : 0; }
    double FirstAllocationsPerStep() const { return steps ? double(firstAllocations) / double(steps) : 0; }
    double SecondAllocationsPerStep() const { return steps ? double(secondAllocations) / double(steps) : 0; }
};

}  // namespace BenchScenes
