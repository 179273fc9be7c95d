// The world's pair cache: a proxy's pairs are found from its own list, not
// by a walk over every pair, and the pairs and manifolds are left exactly as
// Bullet's own cache leaves them (the order of contacts and solving depends
// on both).
#include "platform/internal/physics/bullet_state.h"
#include "world_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Engine::PhysicsCore::ProxyPairCache;

// A collision world of plain Bullet objects over a given pair cache (none:
// Bullet's own), each object numbered by its user index.
struct PlainWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btCollisionWorld> world;
    btSphereShape ball{1};
    btBoxShape slab{btVector3(20, 0.5f, 20)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit PlainWorld(btOverlappingPairCache* cache) {
        broadphase = std::make_unique<btDbvtBroadphase>(cache);
        world = std::make_unique<btCollisionWorld>(&dispatcher, broadphase.get(), &config);
    }
    ~PlainWorld() {
        for (auto& o : objects)
            if (o->getBroadphaseHandle()) world->removeCollisionObject(o.get());
    }
    void Add(int index, btVector3 at) {
        if (objects.size() <= size_t(index)) objects.resize(size_t(index) + 1);
        auto& o = objects[size_t(index)];
        if (!o) {
            o = std::make_unique<btCollisionObject>();
            o->setUserIndex(100 + index);  // none of the engine's kinds
            o->setCollisionShape(index == 0 ? static_cast<btCollisionShape*>(&slab) : &ball);
        }
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world->addCollisionObject(o.get());
    }
    void Remove(int index) { world->removeCollisionObject(objects[size_t(index)].get()); }
    static int Number(const btBroadphaseProxy* p) {
        return static_cast<const btCollisionObject*>(p->m_clientObject)->getUserIndex() - 100;
    }
    // The pair array and the manifolds, in their order, by object numbers.
    std::vector<std::pair<int, int>> Pairs() {
        std::vector<std::pair<int, int>> out;
        btBroadphasePairArray& pairs = world->getPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) out.emplace_back(Number(pairs[i].m_pProxy0), Number(pairs[i].m_pProxy1));
        return out;
    }
    std::vector<std::pair<int, int>> Manifolds() {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            out.emplace_back(m->getBody0()->getUserIndex() - 100, m->getBody1()->getUserIndex() - 100);
        }
        return out;
    }
};

// Every pair is on both of its proxies' lists, and nothing else is.
void ExpectPartnersMatchPairs(ProxyPairCache& cache, const std::vector<btBroadphaseProxy*>& proxies) {
    size_t listed = 0;
    for (btBroadphaseProxy* p : proxies) {
        const std::vector<btBroadphaseProxy*>& partners = cache.PartnersOf(p);
        listed += partners.size();
        for (btBroadphaseProxy* other : partners) EXPECT_NE(cache.findPair(p, other), nullptr);
    }
    EXPECT_EQ(listed, 2 * size_t(cache.getNumOverlappingPairs()));
}

TEST(PairCache, TakesAndReturnsLeaveThePairsAndManifoldsAsBulletsOwnCache) {
    ProxyPairCache ours;
    PlainWorld own(nullptr), mine(&ours);
    // A slab under a crowd of balls, each touching its neighbours.
    constexpr int Balls = 48;
    auto place = [](int i) { return btVector3(float(i % 8) * 1.6f - 6, 0.9f, float(i / 8) * 1.6f - 5); };
    for (PlainWorld* w : {&own, &mine}) {
        w->Add(0, btVector3(0, 0, 0));
        for (int i = 1; i <= Balls; ++i) w->Add(i, place(i));
        w->world->performDiscreteCollisionDetection();
    }
    ASSERT_GT(own.Pairs().size(), size_t(Balls) * 2) << "a crowded scene";
    ASSERT_EQ(mine.Pairs(), own.Pairs());
    ASSERT_EQ(mine.Manifolds(), own.Manifolds());

    // Copies go back and come again, as a pool's do; the slab goes and comes too.
    const int order[] = {5, 17, 0, 30, 31, 1, 48, 22, 9, 40};
    for (int round = 0; round < 3; ++round)
        for (int index : order) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", object " << index);
            for (PlainWorld* w : {&own, &mine}) {
                w->Remove(index);
                w->world->performDiscreteCollisionDetection();
            }
            ASSERT_EQ(mine.Pairs(), own.Pairs());
            ASSERT_EQ(mine.Manifolds(), own.Manifolds());
            for (PlainWorld* w : {&own, &mine}) {
                w->Add(index, index == 0 ? btVector3(0, 0, 0) : place((index * 7 + round) % Balls + 1));
                w->world->performDiscreteCollisionDetection();
            }
            ASSERT_EQ(mine.Pairs(), own.Pairs());
            ASSERT_EQ(mine.Manifolds(), own.Manifolds());
        }
    std::vector<btBroadphaseProxy*> proxies;
    for (auto& o : mine.objects) proxies.push_back(o->getBroadphaseHandle());
    ExpectPartnersMatchPairs(ours, proxies);
}

// The engine's own bodies and colliders keep their partners on themselves:
// a body rebuilt collider by collider and bodies that come and go leave the
// lists matching the pairs, and the contacts of the bodies that stay go on.
TEST(PairCache, TheWorldsBodiesKeepTheirPartnersAndTheirContactsGoOn) {
    PhysicsWorld world;
    Collider* ground = world.CreateCollider(nullptr, Box({0, -0.5f, 0}, {40, 1, 40}));
    std::vector<Body*> crates;
    auto crate = [&](Vector3 at) {
        BodyDesc d;
        d.position = at;
        Body* b = world.CreateBody(d);
        // Three parts: the compound is rebuilt at each.
        for (float x : {-0.3f, 0.0f, 0.3f}) world.CreateCollider(b, Box({x, 0, 0}, {0.3f, 0.5f, 0.5f}));
        return b;
    };
    for (int i = 0; i < 12; ++i) crates.push_back(crate({float(i % 4) * 1.1f, 0.25f, float(i / 4) * 1.1f}));
    for (int i = 0; i < 30; ++i) world.Step(Dt);

    auto proxies = [&] {
        std::vector<btBroadphaseProxy*> out{
            const_cast<btCollisionObject*>(BulletState::ObjectOf(*ground))->getBroadphaseHandle()};
        for (Body* b : crates) out.push_back(b->Native()->getBroadphaseHandle());
        return out;
    };
    ProxyPairCache& cache = *world.State().pairCache;
    ExpectPartnersMatchPairs(cache, proxies());

    // One crate goes and another comes, ten times: the others only stay.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Body* gone = crates[size_t(round % crates.size())];
        std::vector<Collider*> goneParts = gone->Colliders();
        world.DestroyBody(gone);
        for (Collider* c : goneParts) world.DestroyCollider(c);
        Body* come = crate({float(round) * 1.1f - 5, 0.25f, 5});
        crates[size_t(round % crates.size())] = come;
        world.Step(Dt);
        for (const ContactEvent& e : world.Events()) {
            ASSERT_TRUE(e.a && e.b);
            if (e.a->AttachedBody() != come && e.b->AttachedBody() != come) {
                EXPECT_EQ(e.phase, ContactPhase::Stay) << "a crate that stayed";
            }
        }
        ExpectPartnersMatchPairs(cache, proxies());
    }
}

}  // namespace
