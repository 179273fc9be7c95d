// The world's dispatcher takes every manifold and pair algorithm from pools
// that grow in blocks, and leaves the manifolds in the order Bullet's own
// dispatcher does (the order of contacts and solving depends on it).
#include "platform/internal/physics/bullet_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Engine::PhysicsCore::EngineDispatcher;
using Engine::PhysicsCore::GrowingPool;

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

// Taken and given back in a shuffled order, every element is found in its
// own block, the blocks double the room, and a block of a huge page or more
// starts on one (its memory comes from the pool's own allocator, and goes
// back to it when the pool goes).
TEST(DispatcherPools, APoolGrowsIntoBlocksThatTakeBackTheirOwnElements) {
    constexpr int Element = 1024;
    btPoolAllocator first(Element, 8);
    std::vector<void*> taken;
    {
        GrowingPool pool(&first);
        auto take = [&](int n) {
            for (int i = 0; i < n; ++i) taken.push_back(pool.WithRoom()->allocate(Element));
        };
        auto giveBack = [&](size_t i) {
            pool.Holding(taken[i])->freeMemory(taken[i]);
            taken[i] = taken.back();
            taken.pop_back();
        };
        take(3000);
        EXPECT_EQ(pool.Used(), 3000u);
        EXPECT_EQ(pool.Capacity(), 4096u);  // 8, 8, 16, ... 2,048
        for (void* p : taken) ASSERT_TRUE(pool.Holds(p));
        for (size_t i = 0; i < pool.Blocks(); ++i)
            if (size_t(pool.Block(i).getMaxCount()) * Element >= GrowingPool::HugePage) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.Block(i).getPoolAddress()) % GrowingPool::HugePage, 0u)
                    << "block " << i;
            }
        // Every third goes back, then as many come: the room is found again.
        for (size_t i = taken.size(); i-- > 0;)
            if (i % 3 == 0) giveBack(i);
        take(1000);
        EXPECT_EQ(pool.Capacity(), 4096u);
        EXPECT_EQ(first.getFreeCount(), 0) << "the first block's room is taken first";
        while (!taken.empty()) giveBack(taken.size() / 2);
        EXPECT_EQ(pool.Used(), 0u);
    }
    EXPECT_EQ(first.getFreeCount(), 8);
}

}  // namespace
