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
