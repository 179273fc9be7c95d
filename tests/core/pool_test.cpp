/*
 * Checks how PoolManager hands out copies of a template, takes them back and refills itself,
 * mostly through the trace left by probe components that write their lifecycle calls to a shared
 * log. The fixture builds one manager and one "Crate" template before each test and then empties
 * the log, so a test sees just the calls it caused. Tests take and return copies, then compare the
 * log, the counters and the object tree. Refills and delayed returns need time to pass, so those
 * tests also step frames of 0.02 s.
 */
#include "core/pool_manager.h"
#include "support/engine_fixture.h"

#include <random>
#include <vector>

using namespace Game::GlobalComponent;
using Engine::GameObject;
using TestSupport::CallLog;

namespace {

class PooledProbe : public Engine::Component, public IInitable {
public:
    void OnEnable() override { CallLog::Add("Enable"); }
    void Init() override { CallLog::Add("Init"); }
    void DeInit() override { CallLog::Add("DeInit"); }
};
// The JSON templates name this component as a key under "components", so the type has to be
// registered before a template that uses it is parsed.
ENGINE_REGISTER(PooledProbe);

// Names its object in the log, for objects placed in a scene.
class PlacedProbe : public Engine::Component, public IInitable {
public:
    void OnEnable() override { CallLog::Add(gameObject().Name() + ":Enable"); }
    void Start() override { CallLog::Add(gameObject().Name() + ":Start"); }
    void Init() override { CallLog::Add(gameObject().Name() + ":Init"); }
    void DeInit() override { CallLog::Add(gameObject().Name() + ":DeInit"); }
};
ENGINE_REGISTER(PlacedProbe);

class PoolTest : public TestSupport::EngineTest {
protected:
    // The base set-up runs first because Make and Rt work on the engine it prepares.
    void SetUp() override {
        EngineTest::SetUp();
        pool = Make("Pool")->AddComponent<PoolManager>();
        crate = Rt().RegisterTemplate(Engine::Json::Parse(R"({"name": "Crate", "components": {"PooledProbe": {}}})"),
                                      "Crate");
        // The log is static and outlives a test, so it is emptied last, after the manager and the
        // template have been made.
        CallLog::Calls().clear();
    }
    // Steps physics time in 0.02 s steps.
    void Physics(double seconds) { Frames(static_cast<int>(seconds / 0.02 + 0.5), 0.02); }
    // Plain pointers to objects that the engine owns: once a test destroys the manager's object,
    // pool must not be used again in that test.
    PoolManager* pool = nullptr;
    GameObject* crate = nullptr;
};

TEST_F(PoolTest, AccessorWithoutAManagerRaisesTheFixedMessage) {
    Engine::DestroyImmediate(pool->GetGameObject());
    try {
        PoolManager::Instance();
        FAIL();
    } catch (const NotInitializedError& e) {
        EXPECT_STREQ(e.what(), "PoolManager is not initialized");
    }
}

TEST_F(PoolTest, FirstTakeCreatesTheWrapperWithTwoCopies) {
    // With no pool for the template yet, this take makes two copies: one goes to the caller and
    // one stays vacant. That gives a total of 2 with 1 in use.
    GameObject* copy = PoolManager::Instance().GetFromPool(crate, {1, 2, 3}, Engine::Quaternion::Identity());
    GameObject* wrapper = GameObject::Find("Pool/Crate_Pool");
    ASSERT_NE(wrapper, nullptr);
    // One child is left, the inactive spare, because the taken copy leaves the wrapper and becomes
    // a root object.
    EXPECT_EQ(wrapper->GetTransform()->ChildCount(), 1);
    EXPECT_FALSE(wrapper->GetTransform()->GetChild(0)->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(copy->ActiveSelf());
    EXPECT_EQ(copy->GetTransform()->Parent(), nullptr);
    EXPECT_EQ(copy->GetTransform()->Position(), Engine::Vector3(1, 2, 3));
    EXPECT_EQ(pool->TotalItemsCount, 2);
    EXPECT_EQ(pool->ItemInUseCount, 1);
    EXPECT_EQ(pool->PrefabOf(copy), crate);
    EXPECT_EQ(pool->VacantCount("Crate"), 1u);
}

TEST_F(PoolTest, TakeActivatesBeforeInitAndReturnDeactivatesBeforeDeInit) {
    pool->InitPoolingPrefab(crate, 1);
    // Making the pool's first copy may already have logged calls, and the next check is about the
    // take alone.
    CallLog::Calls().clear();
    GameObject* copy = pool->GetFromPool(crate);
    EXPECT_EQ(CallLog::Joined(), "Enable Init");
    CallLog::Calls().clear();
    // The callback records whether the copy is still active, which shows that it runs ahead of
    // both the deactivation and DeInit.
    pool->AddBeforeReturnEvent(copy, PoolEventProcessor::PoolEvent([](GameObject* g) {
                                   CallLog::Add(g->ActiveSelf() ? "Before:active" : "Before:inactive");
                               }));
    EXPECT_TRUE(pool->ReturnToPool(copy));
    EXPECT_EQ(CallLog::Joined(), "Before:active DeInit");
    EXPECT_FALSE(copy->ActiveSelf());
    // A returned copy goes back under its wrapper with its position cleared, so nothing of its
    // last place stays with it.
    EXPECT_EQ(copy->GetTransform()->Parent()->GetGameObject()->Name(), "Crate_Pool");
    EXPECT_EQ(copy->GetTransform()->Position(), Engine::Vector3::Zero());
    // The copy returned last is taken next.
    EXPECT_EQ(pool->GetFromPool(crate), copy);
}

TEST_F(PoolTest, TakingTheLastVacantCopyQueuesARefillOfThreeOnePerPeriod) {
    pool->InitPoolingPrefab(crate, 1);
    pool->GetFromPool(crate);
    // Emptying the pool only queues a request; no copy is made until a physics step runs.
    EXPECT_EQ(pool->PendingFillRequests(), 1u);
    EXPECT_EQ(pool->VacantCount("Crate"), 0u);
    Frame(0.02);  // the first step refills at once
    EXPECT_EQ(pool->VacantCount("Crate"), 1u);
    // These 29 steps end at step 30. With a period of 0.6 s the refill runs at steps 1, 31 and 61,
    // so the single step that follows brings the second copy and 30 more bring the third.
    Physics(0.58);
    EXPECT_EQ(pool->VacantCount("Crate"), 1u);
    Physics(0.02);
    EXPECT_EQ(pool->VacantCount("Crate"), 2u);
    Physics(0.6);
    EXPECT_EQ(pool->VacantCount("Crate"), 3u);
    EXPECT_EQ(pool->PendingFillRequests(), 0u);
    // Two further periods add nothing: the request was used up by its third copy.
    Physics(1.2);
    EXPECT_EQ(pool->VacantCount("Crate"), 3u);
}

TEST_F(PoolTest, AtTheLimitATakeFailsAndAFullPoolDoesNotBlockOtherRefills) {
    GameObject* other = Rt().RegisterTemplate(Engine::Json::Parse(R"({"name": "Barrel"})"), "Barrel");
    // Asking is enough to create the pool, so CanTake is not a pure query.
    EXPECT_TRUE(pool->CanTake(other)) << "a template without a pool gets one";
    GameObject* last = nullptr;
    // No frame runs in this loop, so no queued refill can help: the pool has to make copies on
    // demand until 100 are in use.
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(pool->CanTake(crate));
        last = pool->GetFromPool(crate);
    }
    EXPECT_EQ(pool->Config("Crate")->ItemsInUse, 100);
    EXPECT_FALSE(pool->CanTake(crate));
    pool->ReturnToPool(last);
    EXPECT_TRUE(pool->CanTake(crate)) << "a vacant copy";
    // Takes the one vacant copy again, which brings the pool back to its limit before the failing
    // take.
    pool->GetFromPool(crate);
    // Reaching the limit raises the same text as a missing pool; the warning in the log is what
    // tells the two apart.
    try {
        pool->GetFromPool(crate);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No such pool named Crate");
    }
    EXPECT_TRUE(
        Log().Contains(Engine::LogLevel::Warning, "PoolManager: pool, named Crate exceed maximum object count 100"));
    pool->InitPoolingPrefab(other, 1);
    pool->GetFromPool(other);  // queues a refill behind the full pool's
    // 70 steps cover the refill runs at steps 1, 31 and 61. The request of the full Crate pool
    // stands ahead in the queue and must not use up all of them.
    Physics(1.4);
    EXPECT_GE(pool->VacantCount("Barrel"), 1u);
}

TEST_F(PoolTest, ReturnsOfThingsNotInUse) {
    GameObject* copy = pool->GetFromPool(crate);
    EXPECT_TRUE(pool->ReturnToPool(copy));
    EXPECT_TRUE(pool->ReturnToPool(copy));  // still below the manager
    EXPECT_EQ(pool->ItemInUseCount, 0);
    EXPECT_FALSE(pool->ReturnToPool(static_cast<GameObject*>(nullptr)));
    EXPECT_FALSE(pool->ReturnToPool(Make("Loose")));
    // Callbacks belong to a stay in use, so a vacant copy accepts none, and its link to the prefab
    // is gone as well.
    EXPECT_FALSE(pool->AddBeforeReturnEvent(copy, PoolEventProcessor::PoolEvent([](GameObject*) {})));
    EXPECT_EQ(pool->PrefabOf(copy), nullptr);
}

TEST_F(PoolTest, BeforeReturnCallbacksRunLastFirstOnceAndSwallowErrors) {
    GameObject* copy = pool->GetFromPool(crate);
    PoolEventProcessor::PoolEvent first([](GameObject*) { CallLog::Add("first"); });
    PoolEventProcessor::PoolEvent failing([](GameObject*) { throw std::runtime_error("bad"); });
    PoolEventProcessor::PoolEvent second([](GameObject*) { CallLog::Add("second"); });
    EXPECT_TRUE(pool->AddBeforeReturnEvent(copy, first));
    // Adding the same event twice succeeds but keeps one entry. The run is then second, failing,
    // first: the error is swallowed, and neither the remaining callback nor DeInit is lost.
    EXPECT_TRUE(pool->AddBeforeReturnEvent(copy, first));
    pool->AddBeforeReturnEvent(copy, failing);
    pool->AddBeforeReturnEvent(copy, second);
    CallLog::Calls().clear();
    pool->ReturnToPool(copy);
    EXPECT_EQ(CallLog::Joined(), "second first DeInit");
    // A new take starts without callbacks, since the return has used them up.
    GameObject* again = pool->GetFromPool(crate);
    CallLog::Calls().clear();
    pool->ReturnToPool(again);
    EXPECT_EQ(CallLog::Joined(), "DeInit");
}

TEST_F(PoolTest, DelayedReturn) {
    GameObject* copy = pool->GetFromPool(crate);
    EXPECT_TRUE(pool->ReturnToPoolWithDelay(copy, 0.5f));
    // 10 frames make 0.2 s, short of the 0.5 s delay; the 20 after them bring it to 0.6 s, past
    // it.
    Frames(10, 0.02);
    EXPECT_TRUE(pool->IsInUse(copy));
    Frames(20, 0.02);
    EXPECT_FALSE(pool->IsInUse(copy));
    GameObject* next = pool->GetFromPool(crate);
    // An inactive manager refuses the delayed return and leaves the copy in use, so the caller
    // still has to return it.
    pool->GetGameObject()->SetActive(false);
    EXPECT_FALSE(pool->ReturnToPoolWithDelay(next, 0.1f));
    EXPECT_TRUE(pool->IsInUse(next));
}

TEST_F(PoolTest, ErrorsOfBadNamesAndRuntimeCopies) {
    EXPECT_THROW(pool->GetFromPoolNotInitable("Crate", {}, {}), std::runtime_error);  // a template, but no pool
    GameObject* copy = pool->GetFromPool(crate);
    try {
        pool->InitPoolingPrefab(copy);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Prefab based objects are only allowed");
    }
}

TEST_F(PoolTest, ItemsInUseInTakeOrder) {
    GameObject* a = pool->GetFromPool(crate);
    GameObject* b = pool->GetFromPool(crate);
    pool->GetFromPool(crate);
    // Two slots for three copies in use: filling stops at the end of the span, and the result
    // counts the entries written.
    PooledProbe* found[2] = {};
    EXPECT_EQ(pool->GetItemInUse(std::span<PooledProbe*>(found)), 2);
    EXPECT_EQ(found[0], a->GetComponent<PooledProbe>());
    EXPECT_EQ(found[1], b->GetComponent<PooledProbe>());
}

// Returns empty their entries in place and the empty ones go later: the
// copies in use stay in take order through many takes and returns, and one
// destroyed behind the pool's back drops out.
TEST_F(PoolTest, ItemsInUseKeepTheirTakeOrderOverManyReturns) {
    // A fixed seed makes the sequence of takes and returns the same on each run, so a failure can
    // be repeated.
    std::mt19937 random(26);
    std::vector<GameObject*> model;
    // 64 slots exceed the 40 copies that the loop allows in use, so the span cannot cut the result
    // short.
    std::vector<PooledProbe*> found(64);
    for (int step = 0; step < 2000; ++step) {
        const bool take = model.empty() || (model.size() < 40 && random() % 2 == 0);
        if (take) {
            model.push_back(pool->GetFromPool(crate));
        } else {
            const size_t at = random() % model.size();
            // Destroying the object directly gives the pool no notice; the entry must still be
            // gone at the next query.
            if (step % 97 == 0)
                Engine::DestroyImmediate(model[at]);
            else
                ASSERT_TRUE(pool->ReturnToPool(model[at]));
            model.erase(model.begin() + std::ptrdiff_t(at));
        }
        const int n = pool->GetItemInUse(std::span<PooledProbe*>(found));
        ASSERT_EQ(n, int(model.size())) << "after change " << step;
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(found[i], model[i]->GetComponent<PooledProbe>()) << "after change " << step << ", entry " << i;
    }
}

// Objects placed in a scene start as taken copies do: the outermost active
// object with pooled components, after the scene's OnEnable and before its
// Start, but never the player; a return puts it out of play where it stands,
// once.
TEST_F(PoolTest, ObjectsPlacedInALoadedSceneStartAndEndAsCopiesInUse) {
    // Part lies below Fighter, so Fighter is initialised in its place; Group has no pooled
    // component, so Walker below it counts as outermost. Sleeping is inactive and Hero is tagged
    // as the player, which leaves two objects in use.
    Engine::Scene scene = Rt().LoadSceneFromJson(Engine::Json::Parse(R"({"name": "Placed", "roots": [
        {"name": "Fighter", "components": {"PlacedProbe": {}}, "children": [{"name": "Part", "components": {"PlacedProbe": {}}}]},
        {"name": "Group", "children": [{"name": "Walker", "components": {"PlacedProbe": {}}}]},
        {"name": "Sleeping", "active": false, "components": {"PlacedProbe": {}}},
        {"name": "Hero", "tag": "Player", "components": {"PlacedProbe": {}}},
        {"name": "Plain"}]})"),
                                                 "placed", Engine::LoadSceneMode::Additive);
    EXPECT_EQ(CallLog::Joined(), "Fighter:Enable Part:Enable Walker:Enable Hero:Enable Fighter:Init Walker:Init");
    CallLog::Calls().clear();
    Frames(1);
    EXPECT_EQ(CallLog::Joined(), "Fighter:Start Part:Start Walker:Start Hero:Start");

    GameObject* fighter = GameObject::Find("Fighter");
    ASSERT_NE(fighter, nullptr);
    EXPECT_TRUE(pool->IsInUse(fighter));
    // A placed object is in use without having come from a template, so there is no prefab to
    // report.
    EXPECT_EQ(pool->PrefabOf(fighter), nullptr);
    EXPECT_EQ(pool->ItemInUseCount, 2);
    PlacedProbe* inUse[3] = {};
    EXPECT_EQ(pool->GetItemInUse(std::span<PlacedProbe*>(inUse)), 2);
    EXPECT_EQ(inUse[0], fighter->GetComponent<PlacedProbe>());

    CallLog::Calls().clear();
    EXPECT_TRUE(pool->AddBeforeReturnEvent(fighter,
                                           PoolEventProcessor::PoolEvent([](GameObject*) { CallLog::Add("Before"); })));
    EXPECT_TRUE(pool->ReturnToPool(fighter));
    EXPECT_EQ(CallLog::Joined(), "Before Fighter:DeInit");
    EXPECT_FALSE(fighter->ActiveSelf());
    // Unlike a copy, it has no wrapper to go back to and stays a root of its own scene.
    EXPECT_EQ(fighter->GetTransform()->Parent(), nullptr);
    EXPECT_EQ(fighter->GetScene(), scene);
    EXPECT_FALSE(pool->IsInUse(fighter));
    EXPECT_EQ(pool->ItemInUseCount, 1);
    CallLog::Calls().clear();
    // A second return of a copy reports true because the copy sits below the manager; this object
    // does not, so the answer is false and nothing is called.
    EXPECT_FALSE(pool->ReturnToPool(fighter));
    EXPECT_EQ(CallLog::Joined(), "");
    // Activated again, it is not initialised a second time: no scene loaded.
    fighter->SetActive(true);
    Frames(1);
    EXPECT_EQ(CallLog::Joined(), "Fighter:Enable Part:Enable");
}

}  // namespace
