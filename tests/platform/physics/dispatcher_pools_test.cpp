// The world's dispatcher takes every manifold and pair algorithm from pools
// that grow in blocks, and leaves the manifolds in the order Bullet's own
// dispatcher does (the order of contacts and solving depends on it).
#include "platform/internal/physics/bullet_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Engine::PhysicsCore::EngineDispatcher;

// Pools of 16 to start with, so that a small scene outgrows them.
btDefaultCollisionConstructionInfo SmallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 16;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 16;
    return info;
}

// A collision world of plain Bullet objects over a given dispatcher.
template <class Dispatcher>
struct PlainWorld {
    btDefaultCollisionConfiguration config{SmallPools()};
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btSphereShape ball{1};
    btBoxShape slab{btVector3(40, 0.5f, 40)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    ~PlainWorld() {
        for (auto& o : objects)
            if (o->getBroadphaseHandle()) world.removeCollisionObject(o.get());
    }
    void Add(int index, btVector3 at) {
        if (objects.size() <= size_t(index)) objects.resize(size_t(index) + 1);
        auto& o = objects[size_t(index)];
        if (!o) {
            o = std::make_unique<btCollisionObject>();
            o->setUserIndex(index);
            o->setCollisionShape(index == 0 ? static_cast<btCollisionShape*>(&slab) : &ball);
        }
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world.addCollisionObject(o.get());
    }
    void Remove(int index) { world.removeCollisionObject(objects[size_t(index)].get()); }
    std::vector<std::pair<int, int>> Manifolds() {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            out.emplace_back(m->getBody0()->getUserIndex(), m->getBody1()->getUserIndex());
        }
        return out;
    }
};

TEST(DispatcherPools, ManifoldsGrowIntoBlocksInBulletsOwnOrderAndTheBlocksAreReused) {
    PlainWorld<btCollisionDispatcher> own;
    PlainWorld<EngineDispatcher> mine;
    // A slab under a crowd of balls, each touching its neighbours: a few
    // hundred pairs, many times the first blocks.
    constexpr int Balls = 100;
    auto place = [](int i) { return btVector3(float(i % 10) * 1.9f - 9, 0.9f, float(i / 10) * 1.9f - 9); };
    auto detect = [&] {
        own.world.performDiscreteCollisionDetection();
        mine.world.performDiscreteCollisionDetection();
    };
    auto expectAllPooled = [&] {
        const EngineDispatcher& d = mine.dispatcher;
        for (int i = 0; i < d.getNumManifolds(); ++i)
            ASSERT_TRUE(d.Manifolds().Holds(d.getManifoldByIndexInternal(i))) << "manifold " << i;
        EXPECT_EQ(d.Manifolds().Used(), size_t(d.getNumManifolds()));
    };
    for (int i = 0; i <= Balls; ++i) {
        own.Add(i, i ? place(i - 1) : btVector3(0, 0, 0));
        mine.Add(i, i ? place(i - 1) : btVector3(0, 0, 0));
    }
    detect();
    ASSERT_GT(mine.dispatcher.getNumManifolds(), 16 * 8) << "a crowded scene";
    ASSERT_EQ(mine.Manifolds(), own.Manifolds());
    expectAllPooled();
    ASSERT_GT(mine.dispatcher.Algorithms().Used(), size_t(16 * 8));
    // Each block as large as all before it: at most twice the need.
    EXPECT_LE(mine.dispatcher.Manifolds().Capacity(), 2 * mine.dispatcher.Manifolds().Used());
    EXPECT_LE(mine.dispatcher.Algorithms().Capacity(), 2 * mine.dispatcher.Algorithms().Used());
    const size_t manifoldBlocks = mine.dispatcher.Manifolds().Blocks();
    const size_t algorithmBlocks = mine.dispatcher.Algorithms().Blocks();

    // Balls go and come again elsewhere, as a pool's copies do; the slab too.
    for (int round = 0; round < 3; ++round)
        for (int index : {5, 17, 0, 30, 31, 1, 100, 22, 9, 40, 77, 63}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", object " << index);
            own.Remove(index);
            mine.Remove(index);
            detect();
            ASSERT_EQ(mine.Manifolds(), own.Manifolds());
            const btVector3 at = index ? place((index * 7 + round) % Balls) : btVector3(0, 0, 0);
            own.Add(index, at);
            mine.Add(index, at);
            detect();
            ASSERT_EQ(mine.Manifolds(), own.Manifolds());
            expectAllPooled();
        }

    // Everything goes: each element went back to its own block; the crowd
    // coming again fits in the blocks already made.
    for (int i = 0; i <= Balls; ++i) mine.Remove(i);
    EXPECT_EQ(mine.dispatcher.Manifolds().Used(), 0u);
    EXPECT_EQ(mine.dispatcher.Algorithms().Used(), 0u);
    for (int i = 0; i <= Balls; ++i) mine.Add(i, i ? place(i - 1) : btVector3(0, 0, 0));
    mine.world.performDiscreteCollisionDetection();
    expectAllPooled();
    EXPECT_EQ(mine.dispatcher.Manifolds().Blocks(), manifoldBlocks);
    EXPECT_EQ(mine.dispatcher.Algorithms().Blocks(), algorithmBlocks);
}

}  // namespace
