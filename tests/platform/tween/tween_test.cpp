/*
 * Checks the easing curves and then drives tweens and sequences through frames of a chosen length.
 * A tween reads its value through a getter or from a Transform, and nothing moves until Frame or
 * Frames advances the clock. The tests can therefore state the exact value at a given time and
 * count the callbacks fired up to it. Lambdas capture locals by reference, so those locals must
 * live for as long as frames may still run the tween.
 */
#include "platform/tween.h"

#include "support/engine_fixture.h"

#include <cmath>

using namespace Engine;

namespace {
class TweenTest : public TestSupport::EngineTest {};
constexpr double kDt = 0.1;
}  // namespace

TEST(TweenEase, Values) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InSine, 0.5f, 1 - std::cos(3.14159265f / 4)},
        {Ease::OutSine, 0.5f, std::sin(3.14159265f / 4)},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBack, 0.5f, -0.0876975f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5) << static_cast<int>(c.ease);
    // Every ease starts at 0 and ends at 1, also outside the range.
    for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
        // The loop walks the enum by number up to InOutBounce, so an ease added after that one
        // would go unchecked. The ends are compared exactly, since a tween must land on its target
        // and not near it.
        EXPECT_EQ(Evaluate(static_cast<Ease>(e), 0), 0.0f);
        EXPECT_EQ(Evaluate(static_cast<Ease>(e), 1), 1.0f);
        EXPECT_EQ(Evaluate(static_cast<Ease>(e), 1.5f), 1.0f);
    }
}

TEST_F(TweenTest, FloatTweenCompletesExactlyAtItsDuration) {
    float v = 2;
    int completed = 0;
    Tweens::To([&] { return v; }, [&](float x) { v = x; }, 12, 1.0f)->SetEase(Ease::Linear).OnComplete([&] {
        ++completed;
    });
    // Three frames make 0.1 s, a tenth of the way from 2 to 12, which is 3. With the 26 below, 29
    // frames have run and the tween is still short of its end.
    Frames(3, 1.0 / 30);
    EXPECT_NEAR(v, 3, 1e-4);
    Frames(26, 1.0 / 30);
    EXPECT_EQ(completed, 0);
    Frame(1.0 / 30);  // the thirtieth frame reaches one second
    EXPECT_EQ(v, 12.0f);
    EXPECT_EQ(completed, 1);
    Frames(3);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tweens::PlayingCount(), 0);
}

TEST_F(TweenTest, SequenceAppendJoinIntervalAndCallbacksOverSteppedTime) {
    auto* go = Make("panel");
    Transform& t = go->transform();
    std::vector<std::string> calls;
    auto seq = Tweens::NewSequence();
    // The setters return a reference to the tween while Append and Join take shared ownership,
    // hence shared_from_this at the end of each chain. On the timeline the move runs from 0 to 1 s
    // with the scale beside it until 0.5 s, the gap lasts until 1.5 s, where the callback sits,
    // and the second move ends at 2.5 s.
    seq->Append(Tweens::LocalMove(t, {10, 0, 0}, 1)
                    ->SetEase(Ease::Linear)
                    .OnComplete([&] { calls.push_back("move"); })
                    .shared_from_this())
        .Join(Tweens::Scale(t, 2, 0.5f)->SetEase(Ease::Linear).shared_from_this())
        .AppendInterval(0.5f)
        .AppendCallback([&] { calls.push_back("callback"); })
        .Append(Tweens::LocalMove(t, {10, 5, 0}, 1)->SetEase(Ease::Linear).shared_from_this());
    seq->OnComplete([&] { calls.push_back("done"); });
    EXPECT_NEAR(seq->Duration(), 2.5, 1e-6);
    EXPECT_EQ(Tweens::PlayingCount(), 1);  // nested tweens play only through the sequence

    Frames(5, kDt);  // 0.5 s
    EXPECT_NEAR(t.LocalPosition().x, 5, 1e-4);
    EXPECT_NEAR(t.LocalScale().x, 2, 1e-4);
    Frames(5, kDt);  // 1.0 s: first move done
    EXPECT_EQ(t.LocalPosition(), Vector3(10, 0, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"move"}));
    Frames(5, kDt);  // 1.5 s: interval over, callback crossed
    EXPECT_EQ(calls, (std::vector<std::string>{"move", "callback"}));
    EXPECT_NEAR(t.LocalPosition().y, 0, 1e-5);
    Frames(5, kDt);  // 2.0 s: the second move starts from the first one's end
    EXPECT_NEAR(t.LocalPosition().y, 2.5f, 1e-4);
    // x stays 10 because the second move takes its start when its turn comes. Had it been taken
    // when the tween was built, x would be halfway from 0 to 10 here.
    EXPECT_NEAR(t.LocalPosition().x, 10, 1e-4);
    Frames(5, kDt);
    EXPECT_EQ(t.LocalPosition(), Vector3(10, 5, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"move", "callback", "done"}));
}

TEST_F(TweenTest, YoyoLoopsPlayThereAndBack) {
    float v = 0;
    int completed = 0;
    auto tw = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1, 0.5f);
    // The delay counts once, before the first loop: 0.25 + 4 * 0.5 = 2.25 s, which is nine frames
    // of 0.25 s. An even number of yoyo loops ends at the starting value, so the finished tween
    // leaves v at 0.
    tw->SetEase(Ease::Linear).SetLoops(4, LoopType::Yoyo).SetDelay(0.25f).OnComplete([&] { ++completed; });
    std::vector<float> seen;
    for (int i = 0; i < 9; ++i) {
        Frame(0.25);
        seen.push_back(v);
    }
    // Delay, then there and back twice.
    EXPECT_EQ(seen, (std::vector<float>{0, 0.5f, 1, 0.5f, 0, 0.5f, 1, 0.5f, 0}));
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(tw->IsComplete());
}

TEST_F(TweenTest, KilledTweenDoesNotComplete) {
    float v = 0;
    bool completed = false;
    auto tw = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1, 1.0f);
    tw->SetEase(Ease::Linear).OnComplete([&] { completed = true; });
    Frames(3, kDt);
    tw->Kill();
    Frames(20, kDt);
    EXPECT_FALSE(completed);
    // Three frames of 0.1 s had run when the tween was killed, and the value stays there: it
    // neither jumps to the end nor returns to the start.
    EXPECT_NEAR(v, 0.3f, 1e-5);
    EXPECT_TRUE(tw->IsKilled());

    // Kill with completion jumps to the end first.
    auto other = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 7, 1.0f);
    other->OnComplete([&] { completed = true; });
    Frame(kDt);
    // The flag must still be false at this point, as checked above, so that it proves the callback
    // ran. After one frame the value is far from 7, so reaching it exactly is the work of the
    // kill.
    other->Kill(true);
    EXPECT_TRUE(completed);
    EXPECT_EQ(v, 7.0f);
}

TEST_F(TweenTest, DestroyedTargetKillsItsTweenAndUnscaledRunsAtTimeScaleZero) {
    auto* go = Make("spinner");
    auto spin = Tweens::RotateZ(go->transform(), 90, 1);
    bool completed = false;
    spin->OnComplete([&] { completed = true; });
    Frame(kDt);
    // The tween holds no claim on its target. It has to be killed with the object, or the
    // following frames would write to a destroyed transform.
    Destroy(go);
    Frames(20, kDt);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(spin->IsKilled());

    float scaled = 0, unscaled = 0;
    Tweens::To([&] { return scaled; }, [&](float x) { scaled = x; }, 1, 1.0f)->SetEase(Ease::Linear);
    Tweens::To([&] { return unscaled; }, [&](float x) { unscaled = x; }, 1, 1.0f)->SetEase(Ease::Linear).SetUnscaled();
    // With the scale at 0 the frames add no scaled time, while five of them still add 0.5 s of
    // unscaled time.
    Time::SetTimeScale(0);
    Frames(5, kDt);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.5f, 1e-5);
}

TEST_F(TweenTest, KillByTargetReachesTweensNestedInSequences) {
    auto* mover = Make("Mover");
    auto* other = Make("Other");
    auto seq = Tweens::NewSequence();
    auto move = Tweens::LocalMove(mover->transform(), {10, 0, 0}, 1.0f);
    move->SetEase(Ease::Linear);
    auto still = Tweens::LocalMove(other->transform(), {0, 10, 0}, 1.0f);
    still->SetEase(Ease::Linear);
    seq->Append(move).Join(still);
    Frames(3, kDt);
    // Returns how many tweens were killed. It looks inside the sequence but matches by target, so
    // only the move of Mover counts and x stays at 3 after 0.3 s.
    EXPECT_EQ(Tweens::Kill(&mover->transform()), 1);
    Frames(20, kDt);
    EXPECT_TRUE(move->IsKilled());
    EXPECT_NEAR(mover->transform().LocalPosition().x, 3, 1e-4);  // stopped where it was
    EXPECT_EQ(other->transform().LocalPosition().y, 10.0f);      // the rest of the sequence plays on
    // A killed member does not hold the sequence open; it still runs to its end and completes.
    EXPECT_TRUE(seq->IsComplete());
}
