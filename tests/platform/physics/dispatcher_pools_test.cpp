// The world's dispatcher takes every manifold and pair algorithm from pools
// that grow in blocks, and leaves the manifolds in the order Bullet's own
// dispatcher does (the order of contacts and solving depends on it); its
// pass over the pairs gives the manifolds and points Bullet's own gives,
// save for the trigger pairs it works out without a manifold.
#include "platform/internal/physics/bullet_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Engine::PhysicsCore::EngineDispatcher;
using Engine::PhysicsCore::GrowingPool;
using Engine::PhysicsCore::TriggerPairAlgorithm;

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
    // Each manifold's objects and points, every number as Bullet left it,
    // in the order of the manifolds or, `byPair`, of their objects, and
    // without the pairs a trigger pair algorithm takes.
    std::vector<float> Contacts(bool byPair = false) {
        std::vector<std::vector<float>> rows;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if (Taken(m->getBody0(), m->getBody1())) continue;
            std::vector<float>& out = rows.emplace_back();
            out.insert(out.end(), {float(m->getBody0()->getUserIndex()), float(m->getBody1()->getUserIndex()),
                                   float(m->getNumContacts())});
            for (int k = 0; k < m->getNumContacts(); ++k) {
                const btManifoldPoint& p = m->getContactPoint(k);
                const btVector3& at = p.getPositionWorldOnB();
                const btVector3& normal = p.m_normalWorldOnB;
                out.insert(out.end(), {p.getDistance(), at.x(), at.y(), at.z(), normal.x(), normal.y(), normal.z(),
                                       float(p.getLifeTime())});
            }
        }
        if (byPair) std::sort(rows.begin(), rows.end());
        std::vector<float> out;
        for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
        return out;
    }
    static bool Taken(const btCollisionObject* a, const btCollisionObject* b) {
        return ((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) &&
               TriggerPairAlgorithm::Handles(a->getCollisionShape(), b->getCollisionShape());
    }
    // The pairs a trigger pair algorithm took whose balls overlap, as
    // Bullet's own manifolds tell them.
    std::set<std::pair<int, int>> OverlappingTakenBalls() {
        std::set<std::pair<int, int>> out;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject *a = m->getBody0(), *b = m->getBody1();
            // Two sleeping objects keep the points they had.
            if (!a->isActive() && !b->isActive()) continue;
            if (!Taken(a, b) || a->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE ||
                b->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE)
                continue;
            for (int k = 0; k < m->getNumContacts(); ++k)
                if (m->getContactPoint(k).getDistance() < 0)
                    out.insert(std::minmax(a->getUserIndex(), b->getUserIndex()));
        }
        return out;
    }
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

// A seeded crowd of balls, boxes, compounds and sensors over a slab, growing from
// nothing (fewer pairs than the pass looks ahead) to hundreds of pairs, whose
// members come, go, move and fall asleep: after every detection each
// manifold holds exactly what Bullet's own pass leaves in it. A sensor's
// pair of a ball with a ball or a box has no manifold; the sensor's balls
// that overlap by Bullet's own manifold are told touching.
TEST(DispatcherPools, ThePassOverThePairsLeavesBulletsOwnContacts) {
    PlainWorld<btCollisionDispatcher> own;
    PlainWorld<EngineDispatcher> mine;
    btBoxShape box(btVector3(0.7f, 0.5f, 0.6f));
    // A compound's pair keeps a manifold per touching part.
    btSphereShape part(0.4f);
    btCompoundShape compound;
    compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0.5f, 0, 0)), &part);
    compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-0.5f, 0, 0)), &box);
    constexpr int Count = 160;
    std::vector<bool> in(Count + 1, false);
    std::mt19937 random(16);
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(random() % 10000) / 10000.0f; };
    auto near = [&] { return btVector3(uniform(-9, 9), uniform(0.4f, 1.6f), uniform(-9, 9)); };
    auto add = [&](int index, btVector3 at) {
        own.Add(index, at);
        mine.Add(index, at);
        in[size_t(index)] = true;
    };
    // Every object made at once, of its kind (a ball, a box, a compound,
    // some of them sensors), and kept out until it first comes.
    for (int index = 1; index <= Count; ++index) {
        own.Add(index, btVector3(0, -100, 0));
        mine.Add(index, btVector3(0, -100, 0));
        own.Remove(index);
        mine.Remove(index);
        for (auto* objects : {&own.objects, &mine.objects}) {
            btCollisionObject& o = *(*objects)[size_t(index)];
            if (index % 3 == 1) o.setCollisionShape(&box);
            if (index % 7 == 3) o.setCollisionShape(&compound);
            if (index % 5 == 2) o.setCollisionFlags(o.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        }
    }
    add(0, btVector3(0, 0, 0));
    size_t taken = 0;
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const int index = 1 + int(random() % Count);
        const int how = int(random() % 8);
        if (!in[size_t(index)]) {
            // Early on the crowd only grows.
            add(index, near());
        } else if (how < 2 && step > 200) {
            own.Remove(index);
            mine.Remove(index);
            in[size_t(index)] = false;
        } else if (how < 6) {
            const btTransform pose(btQuaternion(uniform(0, 1), uniform(0, 1), 0, 1).normalized(), near());
            own.objects[size_t(index)]->setWorldTransform(pose);
            mine.objects[size_t(index)]->setWorldTransform(pose);
        } else {
            // Two sleeping objects are not collided.
            const int state = how == 6 ? ISLAND_SLEEPING : ACTIVE_TAG;
            own.objects[size_t(index)]->forceActivationState(state);
            mine.objects[size_t(index)]->forceActivationState(state);
        }
        own.world.performDiscreteCollisionDetection();
        mine.world.performDiscreteCollisionDetection();
        // Manifolds no longer taken leave the rest of the list in an order
        // of its own once pairs end.
        ASSERT_EQ(mine.Contacts(true), own.Contacts(true));
        std::set<std::pair<int, int>> touching;
        for (const EngineDispatcher::Touch& t : mine.dispatcher.Touches()) {
            ASSERT_TRUE(PlainWorld<EngineDispatcher>::Taken(t.o0, t.o1));
            touching.insert(std::minmax(t.o0->getUserIndex(), t.o1->getUserIndex()));
        }
        for (const auto& pair : own.OverlappingTakenBalls())
            EXPECT_TRUE(touching.count(pair)) << pair.first << " and " << pair.second;
        taken += mine.dispatcher.Touches().size();
    }
    EXPECT_GT(mine.dispatcher.getNumManifolds(), 200) << "a crowded scene";
    EXPECT_GT(taken, 100u) << "sensors touching";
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
