#include "core/slow_update_proc.h"
#include "support/engine_fixture.h"

using namespace Game::GlobalComponent;

namespace {

// Steps a procedure from a physics-step handler, as owners do.
class Stepper : public Engine::Component {
public:
    std::optional<SlowUpdateProc> proc;
    void FixedUpdate() override {
        if (proc) proc->ProceedOnFixedUpdate();
    }
};

class PeriodicTest : public TestSupport::EngineTest {
protected:
    // Runs `steps` physics steps of 0.02 s and returns the steps at which the callback ran (1-based).
    std::vector<int> Runs(float period, int steps, std::function<void(SlowUpdateProc&)> inside = {}) {
        auto* s = Make("S")->AddComponent<Stepper>();
        std::vector<int> at;
        int step = 0;
        s->proc.emplace(
            [&] {
                at.push_back(step);
                if (inside) inside(*s->proc);
            },
            period);
        for (step = 1; step <= steps; ++step) Frame(0.02);
        return at;
    }
};

TEST_F(PeriodicTest, RunsAtOnceThenOncePerPeriod) {
    struct Case {
        float period;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {1.0f, {1, 51, 101, 151}},
        {0.6f, {1, 31, 61, 91, 121, 151}},
        {0.5f, {1, 26, 51, 76, 101, 126, 151}},
        {0.3f, {1, 16, 31, 46, 61, 76, 91, 106, 121, 136, 151}},
    };
    for (const auto& c : cases) {
        auto runs = Runs(c.period, 160);
        EXPECT_EQ(runs, c.expected) << "period " << c.period;
        Engine::DestroyImmediate(Engine::GameObject::Find("S"));
    }
}

// Float steps of 0.02 s never sum to a whole period exactly; the due times
// must still fall on whole steps after hours of play, not slip by one.
TEST_F(PeriodicTest, PeriodsThatAreWholeStepsStayExactOverHours) {
    struct Many : Engine::Component {
        std::vector<SlowUpdateProc> procs;
        void FixedUpdate() override {
            for (auto& p : procs) p.ProceedOnFixedUpdate();
        }
    };
    const float periods[] = {0.3f, 0.5f, 0.6f, 1.0f, 10.0f};
    const int stepsPerPeriod[] = {15, 25, 30, 50, 500};
    constexpr int kSteps = 500000;  // close to three hours at 0.02 s

    auto* many = Make("Many")->AddComponent<Many>();
    std::vector<std::vector<int>> runs(std::size(periods));
    std::vector<float> deltas(std::size(periods), 0);
    int step = 0;
    for (size_t i = 0; i < std::size(periods); ++i)
        many->procs.emplace_back(
            [&, i] {
                runs[i].push_back(step);
                deltas[i] = std::max(deltas[i], many->procs[i].DeltaTime());
            },
            periods[i]);
    for (step = 1; step <= kSteps; ++step) Frame(0.02);

    for (size_t i = 0; i < std::size(periods); ++i) {
        SCOPED_TRACE(testing::Message() << "period " << periods[i]);
        const int n = stepsPerPeriod[i];
        EXPECT_EQ(runs[i].size(), static_cast<size_t>((kSteps - 1) / n + 1));
        auto slipped =
            std::find_if(runs[i].begin(), runs[i].end(), [&, k = 0](int at) mutable { return at != 1 + n * k++; });
        EXPECT_EQ(slipped, runs[i].end()) << "run " << (slipped - runs[i].begin()) << " came at step " << *slipped;
        EXPECT_FLOAT_EQ(deltas[i], periods[i]);
    }
}

// A period that is not a whole number of steps keeps the overshoot rule:
// 0.03 s at 0.02 s steps is due after two steps, then after one.
TEST_F(PeriodicTest, APeriodBetweenStepsCarriesItsOvershoot) {
    auto runs = Runs(0.03f, 12);
    EXPECT_EQ(runs, (std::vector<int>{1, 3, 4, 6, 7, 9, 10, 12}));
}

// The owner may step its procedure with frame times of its own; a change of
// the step keeps the time already waited.
TEST_F(PeriodicTest, AChangedStepKeepsTheTimeWaited) {
    auto* s = Make("S")->AddComponent<Stepper>();
    std::vector<double> at;
    s->proc.emplace([&] { at.push_back(Engine::Time::TimeSinceStartAsDouble()); }, 0.2f);
    Frames(5, 0.02);  // runs at the first step; 0.1 s of the period is left after the fifth
    Engine::Time::SetFixedDeltaTime(0.04f);
    Frames(6, 0.04);  // three 0.04 s steps use it up, the fourth runs
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[1] - at[0], 0.02 * 4 + 0.04 * 4, 1e-6);
}

TEST_F(PeriodicTest, PeriodShorterThanTheStepRunsEveryStepOnce) {
    auto runs = Runs(0.005f, 5);
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(PeriodicTest, ChangingThePeriodInsideTheCallbackTakesEffectForTheNextWait) {
    auto runs = Runs(1.0f, 80, [](SlowUpdateProc& p) { p.SetUpdateTime(0.2f); });
    EXPECT_EQ(runs, (std::vector<int>{1, 11, 21, 31, 41, 51, 61, 71}));
}

TEST_F(PeriodicTest, DeltaTimeReadsThePeriodOnTheFirstRun) {
    float seen = -1;
    Runs(0.5f, 1, [&](SlowUpdateProc& p) { seen = p.DeltaTime(); });
    EXPECT_FLOAT_EQ(seen, 0.5f);
}

// 0.03 s at 0.02 s steps runs after two steps, then one: DeltaTime tells
// the time that really passed, not the period.
TEST_F(PeriodicTest, DeltaTimeIsTheTimeSinceThePreviousRunWhenItCarriesOvershoot) {
    std::vector<float> seen;
    Runs(0.03f, 7, [&](SlowUpdateProc& p) { seen.push_back(p.DeltaTime()); });
    ASSERT_EQ(seen.size(), 5u);
    const float expected[] = {0.03f, 0.04f, 0.02f, 0.04f, 0.02f};
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-5f) << i;
}

TEST_F(PeriodicTest, ACallbackErrorRepeatsAtTheNextStep) {
    ExpectError("boom");
    int calls = 0;
    SlowUpdateProc p(
        [&] {
            ++calls;
            if (calls == 1) throw std::runtime_error("boom");
        },
        1.0f);
    EXPECT_THROW(p.ProceedOnFixedUpdate(), std::runtime_error);
    p.ProceedOnFixedUpdate();
    EXPECT_EQ(calls, 2);
    Engine::Debug::LogError("boom");
}

TEST_F(PeriodicTest, MainThreadQueueRunsFivePerFrameInOrder) {
    auto* executer = Make("Exec")->AddComponent<MainThreadExecuter>();
    std::vector<int> ran;
    for (int i = 0; i < 12; ++i) MainThreadExecuter::Instance()->Run([&ran, i] { ran.push_back(i); });
    Frame();
    EXPECT_EQ(ran.size(), 5u);
    Frame();
    EXPECT_EQ(ran.size(), 10u);
    Frame();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    Make("Second")->AddComponent<MainThreadExecuter>();
    Frame();
    EXPECT_EQ(MainThreadExecuter::Instance(), executer);
    EXPECT_EQ(Engine::GameObject::Find("Second"), nullptr);
}

TEST_F(PeriodicTest, MainThreadQueueAcceptsOtherThreads) {
    Make("Exec")->AddComponent<MainThreadExecuter>();
    std::atomic<int> sum = 0;
    std::thread producer([&] {
        for (int i = 0; i < 10; ++i) MainThreadExecuter::Instance()->Run([&sum] { ++sum; });
    });
    producer.join();
    Frames(2);
    EXPECT_EQ(sum.load(), 10);
}

TEST_F(PeriodicTest, AFailingActionEndsTheFramesRun) {
    ExpectError("bad action");
    Make("Exec")->AddComponent<MainThreadExecuter>();
    std::vector<int> ran;
    MainThreadExecuter::Instance()->Run([] { throw std::runtime_error("bad action"); });
    MainThreadExecuter::Instance()->Run([&] { ran.push_back(1); });
    Frame();
    EXPECT_TRUE(ran.empty());
    Frame();
    EXPECT_EQ(ran.size(), 1u);
}

class Owner : public Engine::Component {};

Engine::Routine Counter(int* ticks) {
    for (;;) {
        ++*ticks;
        co_await Engine::NextFrame();
    }
}

TEST_F(PeriodicTest, CoroutineSetuperKeepsOneSequence) {
    auto* owner = Make("O")->AddComponent<Owner>();
    CoroutineSetuper setuper(*owner);
    int a = 0, b = 0;
    auto makeA = std::make_shared<CoroutineSetuper::EnumeratorCreater>([&a] { return Counter(&a); });
    auto makeB = std::make_shared<CoroutineSetuper::EnumeratorCreater>([&b] { return Counter(&b); });
    setuper.SetCoroutine(makeA, true);
    Frames(2);
    EXPECT_EQ(a, 3);
    setuper.SetCoroutine(makeA, true);  // the same creater while running: untouched
    Frame();
    EXPECT_EQ(a, 4);
    setuper.SetCoroutine(makeB, true);  // another: the old one stops first
    Frames(2);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 3);
    setuper.Stop();
    Frames(2);
    EXPECT_EQ(b, 3);
    setuper.Continue();  // the same enumerator goes on, right after the wait it stopped in
    EXPECT_EQ(b, 4);
    Frame();
    EXPECT_EQ(b, 5);
    setuper.Reset();
    setuper.Continue();
    Frames(2);
    EXPECT_EQ(b, 5);
    EXPECT_FALSE(setuper.CurrentCoroutine().IsValid());
}

TEST_F(PeriodicTest, OneFrameFixedUpdateCountsStepsOfAFrame) {
    struct Counting : Engine::Component {
        OneFrameFixedUpdate tell;
        std::vector<int> counts;
        void FixedUpdate() override {
            tell.IsSameFrameCountFrame();
            counts.push_back(tell.FixedCounts());
        }
    };
    auto* c = Make("C")->AddComponent<Counting>();
    Frame(0.061);  // three steps in one frame
    EXPECT_EQ(c->counts, (std::vector<int>{1, 2, 3}));
}

}  // namespace
