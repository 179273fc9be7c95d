// The engine's dynamics world finds a body in its list of non-static bodies
// by the place the body keeps, and leaves the list, and the collision
// objects' array, exactly as Bullet's own world leaves them over the same
// additions and removals (bodies are integrated in the list's order).
#include "platform/internal/physics/bullet_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Engine::PhysicsCore::Body;
using Engine::PhysicsCore::EngineDynamicsWorld;
using Engine::PhysicsCore::KindBody;

struct Dynamics {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<bool> in;

    template <class World>
    void Make() {
        world = std::make_unique<World>(&dispatcher, &broadphase, &solver, &config);
    }
    ~Dynamics() {
        for (size_t i = 0; i < bodies.size(); ++i)
            if (in[i]) world->removeRigidBody(bodies[i].get());
    }
    // Numbers, by the bodies' own order of creation, of what a list holds.
    template <class List>
    std::vector<int> Numbers(const List& list) const {
        std::vector<int> out;
        for (int i = 0; i < list.size(); ++i)
            for (size_t n = 0; n < bodies.size(); ++n)
                if (list[i] == bodies[n].get()) out.push_back(int(n));
        return out;
    }
};

TEST(EngineDynamicsWorld, KeepsBulletsOrderOfBodiesOverManyAdditionsAndRemovals) {
    // Most bodies stand for the engine's own and keep their place; some are
    // another kind of object (searched for), and static ones are never listed.
    constexpr int Count = 48;
    std::vector<Body> owners(Count);
    btSphereShape ball(1);
    Dynamics plain, engine;
    plain.Make<btDiscreteDynamicsWorld>();
    engine.Make<EngineDynamicsWorld>();
    for (int n = 0; n < Count; ++n)
        for (Dynamics* d : {&plain, &engine}) {
            const bool isStatic = n % 7 == 3;
            btRigidBody::btRigidBodyConstructionInfo ci(isStatic ? 0.0f : 1.0f, nullptr, &ball);
            auto body = std::make_unique<btRigidBody>(ci);
            if (d == &engine && n % 5 != 4) {
                body->setUserPointer(&owners[size_t(n)]);
                body->setUserIndex(KindBody);
            }
            d->bodies.push_back(std::move(body));
            d->in.push_back(false);
        }
    std::mt19937 random(26);
    for (int step = 0; step < 3000; ++step) {
        const size_t n = random() % Count;
        // The two-argument addition is the engine's; the other is Bullet's default.
        const bool grouped = random() % 2 == 0;
        for (Dynamics* d : {&plain, &engine}) {
            btRigidBody* body = d->bodies[n].get();
            if (d->in[n])
                d->world->removeRigidBody(body);
            else if (grouped)
                d->world->addRigidBody(body, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
            else
                d->world->addRigidBody(body);
            d->in[n] = !d->in[n];
        }
        ASSERT_EQ(plain.Numbers(plain.world->getNonStaticRigidBodies()),
                  engine.Numbers(engine.world->getNonStaticRigidBodies()))
            << "after change " << step;
        ASSERT_EQ(plain.Numbers(plain.world->getCollisionObjectArray()),
                  engine.Numbers(engine.world->getCollisionObjectArray()))
            << "after change " << step;
    }
}

}  // namespace
