// Camera effects: the play cycle, each kind's offset, the guards for zero
// masses and spans, the undo of a kind's own turn, and the seeded noise.
#include "camera/effect_manager.h"

#include "platform/rendering.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Game::Character::CameraEffects;
using Engine::Quaternion;
using Engine::Vector3;
using TestSupport::CallLog;

namespace {

// Runs the effects after all per-frame work, as the camera manager does, and
// before that places the camera where a mode would: at `placed`, keeping the
// rotation the camera has (third person reads its angles back).
struct EffectDriver : Engine::Component {
    Vector3 placed;
    void LateUpdate() override {
        // Setting the position afresh each frame wipes the offset an effect added the frame
        // before, so offsets cannot pile up. The rotation is left alone, so an effect that does
        // not take back its own turn shows up as drift. This has to come before PostUpdate, or it
        // would overwrite the offset just applied.
        if (Engine::Camera* c = Engine::Camera::Main()) c->transform().SetPosition(placed);
        if (EffectManager* m = EffectManager::Instance()) m->PostUpdate();
    }
};

struct RecordingEffect : CameraEffect {
    void OnPlay() override { CallLog::Add("play"); }
    void OnStop() override { CallLog::Add("stop"); }
    // Playing() is already false in the update that follows a stop, which lets the log tell that
    // one from the updates during play.
    void OnUpdate() override { CallLog::Add(Playing() ? "update" : "last update"); }
};

// The pitch in degrees, positive looking up.
float PitchUp(const Engine::Transform& t) {
    // Angles run from 0 to 360, with a slight look up just below 360: a kick of 5 degrees reads
    // 355, becomes -5 and is returned as 5.
    float x = t.EulerAngles().x;
    if (x > 180) x -= 360;
    return -x;
}

class CameraEffectsTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Engine::GameObject* cameraObject = Make("Camera");
        cameraObject->SetTag("MainCamera");
        camera = cameraObject->AddComponent<Engine::Camera>();
        manager = Make("Effects")->AddComponent<EffectManager>();
        driver = Make("Driver")->AddComponent<EffectDriver>();
    }
    template <class T>
    T* Effect() {
        // The camera is handed over before the caller can call Play, so the effect works on the
        // same camera whose pose the tests read.
        T* effect = manager->Create<T>();
        effect->vantorCamera = camera;
        return effect;
    }
    Engine::Transform& Cam() { return camera->transform(); }
    // Rounds to the nearest whole frame, so a quotient a hair under a whole number does not lose
    // one. At 0.02, 0.5 s runs 25 frames, while 0.25 s comes to 12.5 and runs 13, which is 0.26 s.
    void Seconds(double s, double dt = 0.02) { Frames(static_cast<int>(s / dt + 0.5), dt); }

    Engine::Camera* camera = nullptr;
    EffectManager* manager = nullptr;
    EffectDriver* driver = nullptr;
};

TEST_F(CameraEffectsTest, APlayClampsItsFadesAndTheLastFrameStopsThenUpdatesOnceMore) {
    auto* effect = Effect<RecordingEffect>();
    effect->Length = 0.3f;
    // Longer than the whole effect, so Play cuts it to the length of 0.3; the fade-out of 0.1 fits
    // and stays.
    effect->FadeIn = 0.5f;
    effect->FadeOut = 0.1f;
    effect->Play();
    EXPECT_FLOAT_EQ(effect->FadeIn, 0.3f);
    EXPECT_FLOAT_EQ(effect->FadeOut, 0.1f);
    CallLog::Calls().clear();
    Seconds(0.4);
    EXPECT_FALSE(effect->Playing());
    const std::vector<std::string>& calls = CallLog::Calls();
    ASSERT_GE(calls.size(), 3u);
    // About five frames remain after the effect ends. If it went on updating in them, this entry
    // would read "last update" too, so the pair shows that just one update follows the stop.
    EXPECT_EQ(calls[calls.size() - 2], "stop");
    EXPECT_EQ(calls.back(), "last update");
    // Looping plays again instead of stopping.
    effect->Loop = true;
    effect->Play();
    CallLog::Calls().clear();
    Seconds(0.4);
    EXPECT_TRUE(effect->Playing());
    EXPECT_EQ(CallLog::Joined().find("stop"), std::string::npos);

    for (int kind = 0; kind <= 6; ++kind) EXPECT_TRUE(manager->Create(static_cast<Type>(kind))) << kind;
    EXPECT_TRUE(dynamic_cast<No*>(manager->Create(Type::No)));
    EXPECT_TRUE(dynamic_cast<Yes*>(manager->Create(Type::Yes)));
    EXPECT_EQ(manager->Create(static_cast<Type>(7)), nullptr);
}

TEST_F(CameraEffectsTest, AFireKickRaisesTheViewAndSettlesItBackExactly) {
    auto* kick = Effect<FireKick>();
    kick->KickTime = 0.1f;
    kick->KickAngle = 5;
    kick->Length = 1;
    kick->Play();
    // Five frames of 0.02 s make up the kick time, so the view stands at its peak here.
    Seconds(0.1);
    EXPECT_NEAR(PitchUp(Cam()), 5, 0.05f);
    Seconds(0.5);
    EXPECT_GT(PitchUp(Cam()), 0.1f);
    Seconds(0.5);
    EXPECT_FALSE(kick->Playing());
    EXPECT_NEAR(PitchUp(Cam()), 0, 1e-4f) << "level again, nothing left over";

    // Held fire: twenty kicks a quarter second apart, each restarting the last.
    for (int shot = 0; shot < 20; ++shot) {
        // Restarts the kick about a quarter into its length, with part of the turn still on the
        // camera. If that part were forgotten at each restart, the leftovers would add up over the
        // shots.
        kick->Play();
        Seconds(0.25);
        EXPECT_LT(PitchUp(Cam()), 5.5f) << shot;
    }
    Seconds(1.1);
    EXPECT_NEAR(PitchUp(Cam()), 0, 1e-3f) << "the view does not climb";

    // A kick as long as the effect (or without any span) stays a number.
    kick->KickTime = 2;
    kick->Play();
    Seconds(1.1);
    // The driver keeps the camera's rotation from frame to frame, so a single NaN would still be
    // there after the kick has ended.
    EXPECT_FALSE(std::isnan(Cam().EulerAngles().x));
    EXPECT_NEAR(PitchUp(Cam()), 0, 1e-3f);
}

TEST_F(CameraEffectsTest, SpringKindsWithoutMassDoNotMoveTheCamera) {
    auto* stomp = Effect<Stomp>();
    auto* fall = Effect<Fall>();
    auto* blast = Effect<ExplosionCFX>();
    blast->position = {0, 0, 10};
    blast->Size = 0;
    // The push is real, so a camera that stays put shows the guard at work and not a lack of
    // force. Mass is left at its default for the same reason.
    fall->Force = 5;
    fall->ForceFrames = 3;
    fall->ImpactVelocity = 10;
    for (CameraEffect* e :
         {static_cast<CameraEffect*>(stomp), static_cast<CameraEffect*>(fall), static_cast<CameraEffect*>(blast)})
        e->Play();
    Seconds(0.5);
    const Vector3 p = Cam().Position();
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    EXPECT_EQ(p, Vector3::Zero());
}

TEST_F(CameraEffectsTest, TheLandingDipIsCappedByTheImpactSpeed) {
    struct Case {
        float impact, cap;
    };
    // The cap is a fifth of the impact speed, but at most 2: a speed of 2 gives 0.4, 10 gives 2,
    // and 25 would give 5 but is held at 2.
    for (Case c : {Case{2, 0.4f}, Case{10, 2}, Case{25, 2}}) {
        SCOPED_TRACE(c.impact);
        auto* fall = Effect<Fall>();
        fall->Mass = 1;
        fall->Strength = 10;
        fall->Damping = 1;
        fall->Force = 50;
        fall->ForceFrames = 3;
        fall->FadeIn = fall->FadeOut = 0;
        fall->ImpactVelocity = c.impact;
        fall->Play();
        // The dip springs back, so the deepest point over the 30 frames is kept; the final
        // position would not show it.
        float lowest = 0;
        for (int i = 0; i < 30; ++i) {
            Frame(0.02);
            lowest = std::min(lowest, Cam().Position().y);
        }
        EXPECT_NEAR(lowest, -c.cap, 1e-4f);
        // Otherwise this round's effect could still move the camera while the next case is
        // measured.
        fall->Stop();
    }
}

TEST_F(CameraEffectsTest, TwoShakesEachUndoOnlyTheirOwnTurn) {
    Engine::Random::InitState(7);
    auto* quake = Effect<Earthquake>();
    auto* sprint = Effect<SprintShake>();
    for (ShakeEffect* s : {static_cast<ShakeEffect*>(quake), static_cast<ShakeEffect*>(sprint)}) {
        s->Length = 10;
        s->FadeIn = s->FadeOut = 0;
        s->Size = 3;
        s->Play();
    }
    Seconds(0.5);
    EXPECT_GT(Quaternion::Angle(Cam().Rotation(), Quaternion::Identity()), 0.01f);
    quake->Stop();
    // No frame runs between the stop and this check, so Stop itself has to take the quake's turn
    // out, and sprint->diff is still the turn now on the camera.
    EXPECT_LT(Quaternion::Angle(Cam().Rotation(), Quaternion::Euler(sprint->diff)), 0.01f)
        << "what is left is the sprint shake's own turn";
    sprint->Stop();
    EXPECT_LT(Quaternion::Angle(Cam().Rotation(), Quaternion::Identity()), 0.01f);
}

TEST_F(CameraEffectsTest, NodsHoldTheStartPositionUntilTheirFadeOut) {
    for (bool nod : {true, false}) {
        SCOPED_TRACE(nod);
        // The second round would otherwise start at z = 5, where the first one left the driver.
        // The frame moves the camera before Play records its start.
        driver->placed = {0, 0, 0};
        Frame(0.02);
        NodEffect* effect = nod ? static_cast<NodEffect*>(Effect<Yes>()) : static_cast<NodEffect*>(Effect<No>());
        effect->Length = 1;
        effect->FadeIn = 0.2f;
        effect->FadeOut = 0.4f;
        effect->Angle = 10;
        effect->Play();
        driver->placed = {0, 0, 5};
        // The fade-out begins at 1 - 0.4 = 0.6 s, so 0.5 s still falls within the hold; the next
        // 0.6 s run past the end.
        Seconds(0.5);
        EXPECT_EQ(Cam().Position(), Vector3::Zero()) << "held where it started";
        Seconds(0.6);
        EXPECT_FALSE(effect->Playing());
        EXPECT_NEAR(Cam().Position().z, 5, 1e-3f) << "back where the mode puts it";
        EXPECT_LT(Quaternion::Angle(Cam().Rotation(), Quaternion::Identity()), 0.01f);
    }
}

TEST_F(CameraEffectsTest, TheShakeNoiseFollowsTheRunsSeed) {
    auto sample = [this](int seed) {
        // Each sample starts from a fresh runtime, so the noise depends on the seed and not on
        // frames already run.
        RestartRuntime();
        Engine::Random::InitState(seed);
        Frames(3, 0.1);
        return SmoothRandom::GetVector3(10);
    };
    const Vector3 a = sample(11);
    EXPECT_EQ(sample(11), a);
    EXPECT_NE(sample(12), a);
    const FractalNoise noise(1.27f, 2.04f, 8.36f);
    const float value = noise.HybridMultifractal(0.3f, 15.73f, 0);
    EXPECT_FALSE(std::isnan(value));
    EXPECT_LT(std::abs(value), 10);
}

}  // namespace
