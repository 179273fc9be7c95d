// The engine's dynamics world finds a body in its list of non-static bodies
// by the place the body keeps, and leaves alone an object that is not in the
// world, and leaves the list, and the collision objects' array, exactly as
// Bullet's own world leaves them over the same additions and removals
// (bodies are integrated in the list's order).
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
    // Rigid bodies, then plain collision objects.
    std::vector<std::unique_ptr<btCollisionObject>> bodies;
    std::vector<bool> in;

    template <class World>
    void Make() {
        world = std::make_unique<World>(&dispatcher, &broadphase, &solver, &config);
    }
    ~Dynamics() {
        for (size_t i = 0; i < bodies.size(); ++i)
            if (in[i]) world->removeCollisionObject(bodies[i].get());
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
    constexpr int Count = 48, Plain = 12;
    std::vector<Body> owners(Count);
    btSphereShape ball(1);
    Dynamics plain, engine;
    plain.Make<btDiscreteDynamicsWorld>();
    engine.Make<EngineDynamicsWorld>();
    for (int n = 0; n < Count + Plain; ++n)
        for (Dynamics* d : {&plain, &engine}) {
            std::unique_ptr<btCollisionObject> object;
            if (n < Count) {
                const bool isStatic = n % 7 == 3;
                btRigidBody::btRigidBodyConstructionInfo ci(isStatic ? 0.0f : 1.0f, nullptr, &ball);
                object = std::make_unique<btRigidBody>(ci);
                if (d == &engine && n % 5 != 4) {
                    object->setUserPointer(&owners[size_t(n)]);
                    object->setUserIndex(KindBody);
                }
            } else {
                object = std::make_unique<btCollisionObject>();
                object->setCollisionShape(&ball);
            }
            d->bodies.push_back(std::move(object));
            d->in.push_back(false);
        }
    std::mt19937 random(26);
    for (int step = 0; step < 3000; ++step) {
        const size_t n = random() % (Count + Plain);
        const int how = int(random() % 4);
        for (Dynamics* d : {&plain, &engine}) {
            btCollisionObject* object = d->bodies[n].get();
            auto* body = n < Count ? static_cast<btRigidBody*>(object) : nullptr;
            if (how == 3) {
                // A removal of what may not be in the world changes nothing.
                if (body)
                    d->world->removeRigidBody(body);
                else
                    d->world->removeCollisionObject(object);
                d->in[n] = false;
            } else if (d->in[n]) {
                // Through the body's own removal, or the general one.
                if (body && how == 0)
                    d->world->removeRigidBody(body);
                else
                    d->world->removeCollisionObject(object);
                d->in[n] = false;
            } else {
                // The two-argument addition is the engine's; the other is Bullet's default.
                if (!body)
                    d->world->addCollisionObject(object);
                else if (how == 0)
                    d->world->addRigidBody(body, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
                else
                    d->world->addRigidBody(body);
                d->in[n] = true;
            }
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
