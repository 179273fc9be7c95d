#include "support/engine_fixture.h"

using namespace Engine;
using TestSupport::CallLog;

namespace {

class Host : public Component {
public:
    int counter = 0;
    bool flag = false;
    void Ping() { CallLog::Add("Ping@" + std::to_string(Time::FrameCount())); }

    Routine Waits() {
        CallLog::Add("start");
        co_await NextFrame();
        CallLog::Add("frame@" + std::to_string(Time::FrameCount()));
        co_await WaitForSeconds(0.1);
        CallLog::Add("seconds@" + std::to_string(Time::FrameCount()));
        co_await WaitUntil([this] { return flag; });
        CallLog::Add("until@" + std::to_string(Time::FrameCount()));
        co_await WaitForFixedUpdate();
        CallLog::Add(std::string("fixed:") + (Time::InFixedTimeStep() ? "in" : "out"));
        co_await WaitForEndOfFrame();
        CallLog::Add("end");
    }

    Routine Counting() {
        for (;;) {
            ++counter;
            co_await NextFrame();
        }
    }

    Routine Child() {
        co_await WaitForSeconds(0.05);
        CallLog::Add("child done");
    }
    Routine Parent() {
        co_await WaitForRoutine(StartRoutine(Child()));
        CallLog::Add("parent done");
    }

    struct Cleanup {
        ~Cleanup() { CallLog::Add("cleanup"); }
    };
    Routine WithCleanup() {
        Cleanup c;
        co_await WaitForSeconds(100);
    }

    Routine Realtime() {
        co_await WaitForSecondsRealtime(0.1);
        CallLog::Add("real");
    }
};

ENGINE_REGISTER(Host, { t.methods["Ping"] = ENGINE_METHOD(Host, Ping); });

class Routines : public TestSupport::EngineTest {};

}  // namespace

TEST_F(Routines, EveryWaitResumesAtItsPoint) {
    auto* h = Make("H")->AddComponent<Host>();
    h->StartRoutine(h->Waits());
    EXPECT_EQ(CallLog::Joined(), "start");  // runs to its first wait at once
    Frame(0.05);                            // frame 1
    EXPECT_EQ(CallLog::Joined(), "start frame@1");
    Frame(0.05);  // 0.05 of 0.1
    Frame(0.05);  // reached
    EXPECT_EQ(CallLog::Calls().back(), "seconds@3");
    Frame(0.05);
    h->flag = true;
    Frame(0.05);
    EXPECT_EQ(CallLog::Calls().back(), "until@5");
    Frame(0.05);  // fixed steps run in this frame
    EXPECT_EQ(CallLog::Calls()[CallLog::Calls().size() - 2], "fixed:in");
    EXPECT_EQ(CallLog::Calls().back(), "end");
}

TEST_F(Routines, ScaledWaitsStopAtTimeScaleZeroButRealWaitsGoOn) {
    auto* h = Make("H")->AddComponent<Host>();
    Time::SetTimeScale(0);
    auto scaled = h->StartRoutine(h->Child());
    h->StartRoutine(h->Realtime());
    Frames(5, 0.05);
    EXPECT_EQ(CallLog::Joined(), "real");
    EXPECT_TRUE(scaled.IsRunning());
    Time::SetTimeScale(1);
    Frames(2, 0.05);
    EXPECT_TRUE(scaled.IsFinished());
}

TEST_F(Routines, StopKeepsTheFrameAndStartingAgainContinuesAfterTheWait) {
    auto* h = Make("H")->AddComponent<Host>();
    auto r = h->StartRoutine(h->Counting());
    Frames(3);
    EXPECT_EQ(h->counter, 4);
    h->StopRoutine(r);
    Frames(3);
    EXPECT_EQ(h->counter, 4);
    h->StartRoutine(r);  // resumes right after the interrupted wait
    EXPECT_EQ(h->counter, 5);
    Frame();
    EXPECT_EQ(h->counter, 6);
}

TEST_F(Routines, DeactivationStopsRoutinesButDisablingTheComponentDoesNot) {
    auto* go = Make("H");
    auto* h = go->AddComponent<Host>();
    h->StartRoutine(h->Counting());
    h->SetEnabled(false);
    Frame();
    EXPECT_EQ(h->counter, 2);
    go->SetActive(false);
    go->SetActive(true);
    Frames(2);
    EXPECT_EQ(h->counter, 2);
}

// Each deactivation stops what was started or restarted since the last one,
// also when nothing ran between them; a neighbour's routine is not touched.
TEST_F(Routines, EachDeactivationStopsWhatWasStartedOrRestartedSinceTheLast) {
    auto* go = Make("H");
    auto* h = go->AddComponent<Host>();
    auto* neighbour = Make("N")->AddComponent<Host>();
    neighbour->StartRoutine(neighbour->Counting());
    auto r = h->StartRoutine(h->Counting());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        go->SetActive(false);
        go->SetActive(true);
        const int stopped = h->counter;
        Frames(2);
        EXPECT_EQ(h->counter, stopped);
        h->StartRoutine(r);  // restarted: the next deactivation stops it again
        EXPECT_EQ(h->counter, stopped + 1);
    }
    go->SetActive(false);
    go->SetActive(false);
    go->SetActive(true);
    h->StartRoutine(h->Counting());  // a new one after two deactivations in a row
    const int counted = h->counter, neighbourCounted = neighbour->counter;
    go->SetActive(false);
    go->SetActive(true);
    Frames(2);
    EXPECT_EQ(h->counter, counted);
    EXPECT_EQ(neighbour->counter, neighbourCounted + 2) << "the neighbour goes on";
}

// A stopped routine started again by another component belongs to that one:
// the first owner's deactivation leaves it running, the new owner's stops it.
// Routines that ended and went are no longer looked at by either.
TEST_F(Routines, ARoutineStartedAgainByAnotherOwnerStopsWithThatOwnerOnly) {
    auto* first = Make("First")->AddComponent<Host>();
    auto* second = Make("Second")->AddComponent<Host>();
    for (int i = 0; i < 20; ++i) first->StartRoutine(first->Child());  // end and go
    auto r = first->StartRoutine(first->Counting());
    first->StopRoutine(r);
    second->StartRoutine(r);
    Frames(30);  // the children end meanwhile
    first->GetGameObject()->SetActive(false);
    first->GetGameObject()->SetActive(true);
    int counted = first->counter;
    Frames(2);
    EXPECT_EQ(first->counter, counted + 2) << "the new owner runs it";
    second->GetGameObject()->SetActive(false);
    second->GetGameObject()->SetActive(true);
    counted = first->counter;
    Frames(2);
    EXPECT_EQ(first->counter, counted);
    first->StartRoutine(r);  // back with the first owner
    first->GetGameObject()->SetActive(false);
    first->GetGameObject()->SetActive(true);
    counted = first->counter;
    Frames(2);
    EXPECT_EQ(first->counter, counted);
}

TEST_F(Routines, StartingOnAnInactiveObjectFails) {
    ExpectError("is inactive");
    auto* go = Make("H");
    auto* h = go->AddComponent<Host>();
    go->SetActive(false);
    auto r = h->StartRoutine(h->Counting());
    EXPECT_FALSE(r.IsValid());
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Error, "'H' is inactive"));
}

TEST_F(Routines, NestedRoutineAndCleanupOnDestruction) {
    auto* go = Make("H");
    auto* h = go->AddComponent<Host>();
    h->StartRoutine(h->Parent());
    h->StartRoutine(h->WithCleanup());
    Frames(3);
    EXPECT_EQ(CallLog::Joined(), "child done parent done");
    Destroy(go);
    Frame();
    EXPECT_EQ(CallLog::Calls().back(), "cleanup");
}

TEST_F(Routines, DelayedCallsByNameOnScaledTimeWithCancel) {
    ExpectError("couldn't be called");
    auto* go = Make("H");
    auto* h = go->AddComponent<Host>();
    h->Invoke("Ping", 0.1f);
    h->InvokeRepeating("Ping", 0.2f, 0.1f);
    EXPECT_TRUE(h->IsInvoking("Ping"));
    go->SetActive(false);  // keeps running while inactive
    Frames(4, 0.05);       // t = 0.2
    EXPECT_EQ(CallLog::Joined(), "Ping@2 Ping@4");
    Frames(2, 0.05);
    EXPECT_EQ(CallLog::Calls().size(), 3u);
    h->CancelInvoke("Ping");
    EXPECT_FALSE(h->IsInvoking());
    Frames(4, 0.05);
    EXPECT_EQ(CallLog::Calls().size(), 3u);
    h->Invoke("Missing", 0);
}

TEST(Events, SnapshotDuplicatesAndRemoval) {
    Event<int> e;
    std::vector<std::string> calls;
    ListenerId second = 0;
    auto first = e.Add([&](int v) {
        calls.push_back("a" + std::to_string(v));
        e.Remove(second);                                                    // still called in this raise
        e.Add([&](int w) { calls.push_back("late" + std::to_string(w)); });  // not in this raise
    });
    second = e.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
    e.Remove(first);
    calls.clear();
    e.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"late2"}));

    struct Listener {
        int hits = 0;
        void On(int) { ++hits; }
    } l;
    Event<int> m;
    m.Add(&l, &Listener::On);
    m.Add(&l, &Listener::On);  // twice: called twice
    m.Raise(0);
    EXPECT_EQ(l.hits, 2);
    m.Remove(&l, &Listener::On);  // drops one
    m.Raise(0);
    EXPECT_EQ(l.hits, 3);
}

// Lists are changed in place when no raise holds them and recycled when one
// did: repeated changes inside raises, nested raises among them, keep every
// raise on the list as it stood when that raise began.
TEST(Events, ChangesDuringRaisesKeepEachRaiseOnItsOwnList) {
    Event<int> e;
    std::vector<std::string> calls;
    ListenerId churn = 0;
    e.Add([&](int v) {
        calls.push_back("keep" + std::to_string(v));
        e.Remove(churn);  // churn is still called in this raise
        churn = e.Add([&](int w) { calls.push_back("churn" + std::to_string(w)); });
        if (v == 2) e.Raise(20);  // a nested raise sees the list as it now stands
    });
    churn = e.Add([&](int w) { calls.push_back("first" + std::to_string(w)); });
    for (int v = 1; v <= 3; ++v) e.Raise(v);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"keep1", "first1", "keep2", "keep20", "churn20", "churn2", "keep3", "churn3"}));
    EXPECT_EQ(e.ListenerCount(), 2u);
    e.Clear();
    e.Raise(4);
    EXPECT_EQ(calls.size(), 8u);
    e.Add([&](int v) { calls.push_back("after" + std::to_string(v)); });
    e.Raise(5);
    EXPECT_EQ(calls.back(), "after5");
}

TEST_F(Routines, ListenersBoundToADestroyedOwnerAreNotCalled) {
    Event<> e;
    int calls = 0;
    auto* go = Make("Owner");
    e.AddFor(go, [&] { ++calls; });
    e.Raise();
    DestroyImmediate(go);
    e.Raise();
    EXPECT_EQ(calls, 1);
}

TEST_F(Routines, MemberListenersAreBoundToTheirComponent) {
    struct Listener : Component {
        int hits = 0;
        void On(int v) { hits += v; }
    };
    struct Plain {
        int hits = 0;
        void On(int v) { hits += v; }
    } plain;
    Event<int> e;
    auto* go = Make("L");
    auto* l = go->AddComponent<Listener>();
    e.Add(l, &Listener::On);
    e.Add(&plain, &Plain::On);  // not an engine object: lives as long as the caller says
    e.Raise(1);
    EXPECT_EQ(l->hits, 1);
    EXPECT_EQ(e.ListenerCount(), 2u);
    Destroy(go);
    Frame();  // the component's memory is gone after this frame
    EXPECT_EQ(e.ListenerCount(), 1u);
    e.Raise(2);  // must not reach the freed listener
    EXPECT_EQ(plain.hits, 3);
    e.Remove(&plain, &Plain::On);
    EXPECT_FALSE(e.HasListeners());
}

// A member listener is called through the object and member it was added
// with: an override answers, and a member of a second base finds its part.
TEST(Events, MemberListenersReachOverridesAndSecondBases) {
    struct First {
        virtual ~First() = default;
        int firstMark = 0;
    };
    struct Second {
        virtual ~Second() = default;
        std::string seen;
        virtual void On(int v, const std::string& what) { seen += "base" + std::to_string(v) + what; }
    };
    struct Both : First, Second {
        void On(int v, const std::string& what) override { seen += "both" + std::to_string(v) + what; }
        void Other(int v, const std::string& what) { seen += "other" + std::to_string(v) + what; }
    } both;
    Event<int, const std::string&> e;
    Second* asSecond = &both;
    e.Add(asSecond, &Second::On);
    e.Add(&both, &Both::Other);
    e.Raise(1, "a");
    EXPECT_EQ(both.seen, "both1aother1a");
    e.Remove(asSecond, &Second::On);
    e.Raise(2, "b");
    EXPECT_EQ(both.seen, "both1aother1aother2b");
    EXPECT_EQ(both.firstMark, 0);
}

namespace {

// A routine whose scope-exit action touches its component's members, as a
// cleanup that resets state does.
class Keeper : public Component {
public:
    RoutineHandle held;
    std::vector<int> marks{1, 2, 3};
    struct Reset {
        Keeper* k;
        ~Reset() {
            k->marks.clear();
            CallLog::Add("reset");
        }
    };
    Routine Guarded() {
        Reset r{this};
        for (;;) co_await NextFrame();
    }
    Routine StopsItself() {
        StopAllRoutines();
        co_await NextFrame();
        CallLog::Add("resumed");
    }
};

}  // namespace

TEST_F(Routines, RestartedInTheFrameItWasStoppedItResumesOncePerStep) {
    auto* h = Make("H")->AddComponent<Host>();
    auto r = h->StartRoutine([](Host* host) -> Routine {
        for (;;) {
            ++host->counter;
            co_await WaitForFixedUpdate();
        }
    }(h));
    Frame(0.02);
    h->StopRoutine(r);
    h->StartRoutine(r);
    int before = h->counter;
    Frames(3, 0.02);  // one step a frame
    EXPECT_EQ(h->counter, before + 3);
}

TEST_F(Routines, RoutinesEndBeforeTheirDestroyedOwnerIsFreed) {
    // One running when its owner goes; one stopped earlier and kept by a
    // handle in the component itself.
    auto* a = Make("A")->AddComponent<Keeper>();
    a->StartRoutine(a->Guarded());
    auto* b = Make("B")->AddComponent<Keeper>();
    b->held = b->StartRoutine(b->Guarded());
    b->StopRoutine(b->held);
    Frames(2);
    EXPECT_EQ(CallLog::Joined(), "");
    Destroy(a->GetGameObject());
    DestroyImmediate(b->GetGameObject());
    Frame();
    EXPECT_EQ(CallLog::Joined(), "reset reset");
}

TEST_F(Routines, WaitingOnAStoppedRoutineEndsAndASelfStopBeforeTheFirstWaitHolds) {
    auto* h = Make("H")->AddComponent<Host>();
    auto child = h->StartRoutine(h->Counting());
    auto waiter = h->StartRoutine([](RoutineHandle other) -> Routine {
        co_await WaitForRoutine(other);
        CallLog::Add("waiter done");
    }(child));
    Frame();
    EXPECT_EQ(CallLog::Joined(), "");
    h->StopRoutine(child);
    Frame();
    EXPECT_EQ(CallLog::Joined(), "waiter done");
    EXPECT_TRUE(waiter.IsFinished());

    auto* k = Make("K")->AddComponent<Keeper>();
    auto self = k->StartRoutine(k->StopsItself());
    EXPECT_FALSE(self.IsRunning());
    Frames(2);
    EXPECT_EQ(CallLog::Joined(), "waiter done");
}

TEST_F(Routines, SchedulesMadeInAPhysicsStepCountFromThePhysicsTime) {
    // Frames of 0.1 s hold five steps of 0.02 s; the first step of frame 1
    // reads 0.02. Everything started there ends on the first frame whose time
    // reaches 0.02 + N: never before, at most a frame after.
    struct Starter : Component {
        double delay = 0;
        Ref<GameObject> doomed;
        bool done = false;
        void FixedUpdate() override {
            if (done) return;
            done = true;
            StartRoutine([](double d) -> Routine {
                co_await WaitForSeconds(d);
                CallLog::Add("wait@" + std::to_string(Time::FrameCount()));
            }(delay));
            Invoke("Ping", static_cast<float>(delay));
            Destroy(doomed.Get(), static_cast<float>(delay));
        }
        void Ping() { CallLog::Add("call@" + std::to_string(Time::FrameCount())); }
    };
    ComponentRegistry::TypeOf<Starter>().methods["Ping"] = ENGINE_METHOD(Starter, Ping);
    struct Case {
        double delay;
        const char* expected;
    };
    std::vector<Case> cases = {
        {0.15, "wait@2 call@2 gone@2"},  // due 0.17: frame 2 (0.2)
        {0.2, "wait@3 call@3 gone@3"},   // due 0.22: not frame 2 (0.2)
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.delay);
        Time::Driver::Reset();
        CallLog::Calls().clear();
        auto* s = Make("S")->AddComponent<Starter>();
        s->delay = c.delay;
        Ref<GameObject> doomed = Make("D");
        s->doomed = doomed;
        for (int f = 1; f <= 4; ++f) {
            Frame(0.1);
            if (!doomed && CallLog::Joined().find("gone") == std::string::npos)
                CallLog::Add("gone@" + std::to_string(f));
        }
        EXPECT_EQ(CallLog::Joined(), c.expected);
        DestroyImmediate(s->GetGameObject());
    }
}
