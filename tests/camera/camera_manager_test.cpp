// The camera manager: start-up, the frame order, mode switches and their blend.
#include "camera/camera_manager.h"
#include "camera/effect_manager.h"

#include "platform/rendering.h"
#include "player/input_manager.h"
#include "support/engine_fixture.h"

#include <cmath>

using namespace Engine;
using namespace Game::Character;
using TestSupport::CallLog;

namespace {

// A mode that puts the camera at a fixed pose and records its calls.
struct PoseMode : CameraMode {
    ModeType kind = ModeType::ThirdPerson;
    Vector3 pos;
    Quaternion rot;
    float fov = 60;
    // Counts placements, so that a paused stretch can be checked without reading the log.
    int placed = 0;
    ModeType Type() const override { return kind; }
    void SetCameraTarget(Transform* t) override {
        CameraMode::SetCameraTarget(t);
        CallLog::Add(Name() + ".target");
    }
    // Notes whether the object was active at the time, since start-up initialises a mode before
    // switching its object on.
    void Init() override {
        CameraMode::Init();
        CallLog::Add(Name() + ".init" + (gameObject().ActiveSelf() ? "(on)" : "(off)"));
    }
    void OnActivate() override { CallLog::Add(Name() + ".activate" + (gameObject().ActiveSelf() ? "(on)" : "")); }
    void OnDeactivate() override { CallLog::Add(Name() + ".deactivate"); }
    void Reset() override { CallLog::Add(Name() + ".reset"); }
    void GameUpdate() override { CallLog::Add("mode"); }
    // Writes the full pose every frame, replacing what the last blend step left on the camera. A
    // blend therefore has to run after this, starting from the pose placed here.
    void PostUpdate() override {
        ++placed;
        CallLog::Add("place");
        VantorCamera->transform().SetPositionAndRotation(pos, rot);
        VantorCamera->SetFieldOfView(fov);
    }
};

struct RecordingInput : Input::GameInput {
    Input::InputPreset PresetType() const override { return Input::InputPreset::ThirdPerson; }
    void UpdateInput(Input::InputArray&) override { CallLog::Add("input"); }
};

// Stands for ordinary per-frame work: its entry has to fall after the mode's update and before the
// placement.
struct LateWorker : Component {
    void Update() override { CallLog::Add("other"); }
};

struct RecordingEffect : CameraEffects::CameraEffect {
    void OnUpdate() override { CallLog::Add("effect"); }
};

class CameraManagerTest : public TestSupport::EngineTest {
protected:
    // A rig: the manager with its camera first, then the mode objects beside it.
    void Build(std::vector<std::pair<std::string, CameraMode::ModeType>> modes, int startIndex = 0,
               bool withTarget = true) {
        GameObject* input = Make("CameraInput");
        // Both components are added while the object is off, so neither starts before the other is
        // there.
        input->SetActive(false);
        input->AddComponent<RecordingInput>();
        input->AddComponent<Input::InputManager>();
        input->SetActive(true);
        rig = Make("Rig");
        // Stays off until the modes, the start mode and the target are in place, because the
        // manager reads them as it starts. Activating the rig at the end of Build sets that off.
        rig->SetActive(false);
        GameObject* cameraObject = Make("Camera", &rig->transform());
        camera = cameraObject->AddComponent<Camera>();
        manager = cameraObject->AddComponent<CameraManager>();
        for (auto& [name, kind] : modes) {
            auto* mode = Make(name, &rig->transform())->AddComponent<PoseMode>();
            mode->kind = kind;
            // The parameter hides the member of the same name, hence the explicit this. The order
            // of the list becomes the index used by Mode().
            this->modes.push_back(mode);
        }
        // A negative index leaves the manager without a start mode.
        if (startIndex >= 0) manager->ActivateModeOnStart = this->modes[size_t(startIndex)];
        if (withTarget) manager->CameraTarget = &Make("Hero")->transform();
        rig->SetActive(true);
    }
    PoseMode* Mode(size_t i) { return modes[i]; }

    GameObject* rig = nullptr;
    Camera* camera = nullptr;
    CameraManager* manager = nullptr;
    std::vector<PoseMode*> modes;
};

TEST_F(CameraManagerTest, StartUpRegistersTheModesBesideItAndActivatesTheStartModeWithoutABlend) {
    Build({{"Walk", CameraMode::ModeType::ThirdPerson}, {"Drive", CameraMode::ModeType::ThirdPersonVehicle}}, 0, false);
    EXPECT_TRUE(Log().Contains(LogLevel::Warning, "Empty CameraTarget! Creating dummy one..."));
    ASSERT_NE(manager->CameraTarget.Get(), nullptr);
    EXPECT_EQ(manager->CameraTarget->gameObject().Name(), "DummyTarget");
    EXPECT_EQ(manager->VantorCamera.Get(), camera);  // the camera on its own object
    EXPECT_EQ(CameraManager::Instance(), manager);
    EXPECT_EQ(manager->GetCurrentCameraMode(), Mode(0));
    EXPECT_EQ(manager->GetCameraModeByType(CameraMode::ModeType::ThirdPersonVehicle), Mode(1));
    EXPECT_TRUE(Mode(0)->gameObject().ActiveSelf());
    EXPECT_FALSE(Mode(1)->gameObject().ActiveSelf());
    EXPECT_FALSE(manager->transition);
    EXPECT_EQ(Mode(0)->Target.Get(), manager->CameraTarget.Get());
    // Drive leaves no entry: at start-up it is registered and switched off, but gets neither a
    // target nor an Init. Walk has its target before Init and is switched on only after it.
    EXPECT_EQ(CallLog::Joined(), "Walk.target Walk.init(off) Walk.activate(on) Walk.reset");
}

TEST_F(CameraManagerTest, AFrameRunsInputModeThenAfterAllWorkPlacementBlendAndEffects) {
    Build({{"Walk", CameraMode::ModeType::ThirdPerson}, {"Drive", CameraMode::ModeType::ThirdPersonVehicle}});
    Make("Worker")->AddComponent<LateWorker>();
    auto* effects = Make("Effects")->AddComponent<CameraEffects::EffectManager>();
    auto* effect = effects->Create<RecordingEffect>();
    // Long enough that the effect cannot end during the frames checked.
    effect->Length = 10;
    effect->Play();
    EXPECT_EQ(effects->effects.size(), 1u);
    CallLog::Calls().clear();
    Frame();
    EXPECT_EQ(CallLog::Joined(), "input mode other place effect");
    // A blend runs between the placement and the effects, on the pose placed.
    Mode(1)->pos = {0, 0, 50};
    manager->SetMode(CameraMode::ModeType::ThirdPersonVehicle);
    CallLog::Calls().clear();
    Frame();
    EXPECT_EQ(CallLog::Joined(), "input mode other place effect");
    EXPECT_TRUE(manager->transition);
    // The mode has just placed the camera at exactly 50. A smaller value shows that the blend ran
    // after the placement; had it run before, 50 would have overwritten it.
    EXPECT_LT(camera->transform().Position().z, 50);  // pulled back toward the snapshot
}

TEST_F(CameraManagerTest, SwitchSmoothingHardensLinearlyForNormalAndFastSwitches) {
    // One step gives t = 0.25, so normal is 0.5 × 0.75 = 0.375 and fast is 0.2 × 0.5 = 0.1. After
    // four steps t is 1 and both are 0; for fast, 1 - 2t is then -1, which is why the formula
    // needs its lower bound.
    struct Case {
        bool fast;
        int steps;  // of 0.25 s each
        float smoothing;
    };
    // Normal: 0.5 × (1 - t); fast: 0.2 × max(0, 1 - 2t).
    const Case cases[] = {
        {false, 0, 0.5f}, {false, 1, 0.375f}, {false, 4, 0},  //
        {true, 0, 0.2f},  {true, 1, 0.1f},    {true, 4, 0},
    };
    Build({{"Walk", CameraMode::ModeType::ThirdPerson}, {"Fly", CameraMode::ModeType::Fly}});
    // Sets the frame time that the later Interpolate calls use, as they take none themselves. No
    // other frame runs in this test, so each step stays at 0.25 s.
    Frame(0.25);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fast) + " after " + std::to_string(c.steps));
        // Depending on the case before, this first switch may name the current mode and do
        // nothing. The second then always names the other mode, so every case ends with a real
        // switch and a fresh snapshot.
        manager->SetMode(c.fast ? CameraMode::ModeType::Fly : CameraMode::ModeType::ThirdPerson, c.fast);
        manager->SetMode(c.fast ? CameraMode::ModeType::ThirdPerson : CameraMode::ModeType::Fly, c.fast);
        EXPECT_EQ(manager->FastTranslation, c.fast);
        ASSERT_TRUE(manager->transition);
        // The snapshot's own steps, so that the figures hold whether or not the pose is reached.
        CameraManager::CameraTransform snapshot = manager->oldModeTransform;
        EXPECT_FLOAT_EQ(snapshot.speedRatio * manager->TransitionSpeed(), c.fast ? 0.2f : 0.5f);
        // Steps the local copy, so the manager's own snapshot keeps its timeout and ratio.
        for (int i = 0; i < c.steps; ++i)
            snapshot.Interpolate(*camera, manager->TransitionSpeed(), manager->TransitionTimeMax());
        EXPECT_NEAR(snapshot.speedRatio * manager->TransitionSpeed(), c.smoothing, 1e-6f);
        EXPECT_FLOAT_EQ(snapshot.timeout, 0.25f * float(c.steps));
    }
}

TEST_F(CameraManagerTest, ABlendThatReachesThePoseEndsAndTellsItsListenersOnce) {
    Build({{"Walk", CameraMode::ModeType::ThirdPerson}, {"Fly", CameraMode::ModeType::Fly}});
    // Lets the first mode place the camera, so the blend has a settled pose to start from.
    Frame();
    int finished = 0;
    manager->RegisterTransitionCallback([&] { ++finished; });
    Mode(1)->pos = {3, 4, 5};
    Mode(1)->rot = Quaternion::Euler(0, 90, 0);
    Mode(1)->fov = 45;
    manager->SetMode(CameraMode::ModeType::Fly);
    Frame();
    EXPECT_TRUE(manager->transition);
    EXPECT_LT(camera->transform().Position().Magnitude(), Vector3(3, 4, 5).Magnitude());  // on its way
    Frames(60);
    EXPECT_FALSE(manager->transition);
    // The 60 frames run on well after the blend is over, so a listener called on every idle frame
    // would push this above 1.
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR((camera->transform().Position() - Vector3(3, 4, 5)).Magnitude(), 0, 0.04f);
    EXPECT_NEAR(camera->FieldOfView(), 45, 1e-3f);
}

TEST_F(CameraManagerTest, PausedTheModeDoesNotPlaceButTheBlendStepsWithoutAdvancing) {
    Build({{"Walk", CameraMode::ModeType::ThirdPerson}, {"Fly", CameraMode::ModeType::Fly}});
    Frame();
    Mode(1)->pos = {0, 0, 20};
    manager->SetMode(CameraMode::ModeType::Fly);
    Frame();
    ASSERT_TRUE(manager->transition);
    // Both values are taken before the pause, after one frame of the blend, so the timeout has
    // already moved off its start.
    float timeout = manager->oldModeTransform.timeout;
    Vector3 shown = camera->transform().Position();
    Time::SetTimeScale(0);
    int placed = Mode(1)->placed;
    Frames(3);
    EXPECT_EQ(Mode(1)->placed, placed);
    EXPECT_FLOAT_EQ(manager->oldModeTransform.timeout, timeout);
    EXPECT_EQ(camera->transform().Position(), shown);
    // The camera already stands on the snapshot, so the paused step finds the blend done.
    EXPECT_FALSE(manager->transition);
    // The scale belongs to Time and not to the rig, so it is put back once the checks are done.
    Time::SetTimeScale(1);
}

TEST_F(CameraManagerTest, TheSnapshotLosesItsRollWhateverTheNewModeDoes) {
    Build({{"Walk", CameraMode::ModeType::ThirdPerson}, {"Fly", CameraMode::ModeType::Fly}});
    Mode(0)->rot = Quaternion::Euler(0, 0, 0);
    Frames(5);
    Mode(1)->rot = Quaternion::Euler(10, 60, 30);  // rolled 30°
    manager->SetMode(CameraMode::ModeType::Fly);
    // The blend is still running in these frames. Without it the mode's own roll would show: at
    // level pitch, 30 degrees lift the right axis to sin 30° = 0.5.
    for (int i = 0; i < 5; ++i) {
        Frame();
        Quaternion r = camera->transform().Rotation();
        Vector3 right = r * Vector3::Right();
        EXPECT_NEAR(right.y, 0, 1e-4f) << i;  // no roll: the right axis stays level
    }
}

TEST_F(CameraManagerTest, SwitchingToTheCurrentModeUnknownAndDuplicateKinds) {
    Build({{"Walk", CameraMode::ModeType::ThirdPerson}, {"Fly", CameraMode::ModeType::Fly}});
    Frame();
    CallLog::Calls().clear();
    // Set by hand to the opposite of what the next call asks for, so any write to it would be
    // noticed.
    manager->FastTranslation = true;
    EXPECT_EQ(manager->SetMode(Mode(0), false), Mode(0));
    EXPECT_TRUE(manager->FastTranslation);  // unchanged
    EXPECT_FALSE(manager->transition);
    EXPECT_EQ(CallLog::Joined(), "");  // no restart
    Frame();
    EXPECT_EQ(CallLog::Joined(), "input mode place");

    try {
        manager->SetMode(CameraMode::ModeType::Dead);
        // Reached only if the switch did not throw.
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        // The text is compared letter for letter, so a change to the manager's wording has to be
        // made here too.
        EXPECT_STREQ(e.what(), "Camera Manager not contains moode for 'Dead' mode type.");
    }
    // The failed lookup comes before anything is switched, so the current mode survives it.
    EXPECT_EQ(manager->GetCurrentCameraMode(), Mode(0));
    EXPECT_THROW(manager->GetCameraModeByType(CameraMode::ModeType::ThirdPersonBig), std::out_of_range);
    // An unregistered kind raises ConfigKeyError here, where the mode lookups above raise
    // std::out_of_range, so callers cannot treat the two alike by type.
    EXPECT_THROW(manager->SetDefaultConfiguration(CameraMode::ModeType::Dead, "Aim"), ConfigKeyError);
    manager->SetDefaultConfiguration(CameraMode::ModeType::Fly, "Glide");
    EXPECT_EQ(Mode(1)->DefaultConfiguration, "Glide");
}

TEST_F(CameraManagerTest, TwoModesOfOneKindKeepTheFirstAndStartUpGoesOn) {
    // Announced before Build, because the error is logged while the rig starts.
    ExpectError("are both of the kind 'ThirdPerson'");
    Build({{"First", CameraMode::ModeType::ThirdPerson},
           {"Second", CameraMode::ModeType::ThirdPerson},
           {"Fly", CameraMode::ModeType::Fly}},
          2);
    EXPECT_TRUE(Log().ContainsSubstring(LogLevel::Error, "'First' and 'Second'"));
    EXPECT_EQ(manager->GetCameraModeByType(CameraMode::ModeType::ThirdPerson), Mode(0));
    EXPECT_EQ(manager->GetCurrentCameraMode(), Mode(2));
    // The second mode loses its place in the lookup but is still switched off, so it does not run
    // beside the active one.
    EXPECT_FALSE(Mode(1)->gameObject().ActiveSelf());
}

TEST_F(CameraManagerTest, ResetReturnsToTheReplacedStartModeAndTargetsFollow) {
    Build({{"Walk", CameraMode::ModeType::ThirdPerson},
           {"Big", CameraMode::ModeType::ThirdPersonBig},
           {"Dead", CameraMode::ModeType::Dead}});
    // Changing the start mode after start-up does not switch anything by itself; it decides where
    // ResetCameraMode goes, which is now Big and no longer Walk.
    manager->ActivateModeOnStart = manager->GetCameraModeByType(CameraMode::ModeType::ThirdPersonBig);
    manager->SetMode(CameraMode::ModeType::Dead);
    Transform* hips = &Make("Hips")->transform();
    manager->SetCameraTarget(hips);
    EXPECT_EQ(Mode(2)->Target.Get(), hips);
    manager->ResetCameraMode();
    EXPECT_EQ(manager->GetCurrentCameraMode(), Mode(1));
    EXPECT_FALSE(manager->FastTranslation);
    // The target was set while Dead was active, so the manager has to pass it on to the mode it
    // switches to.
    EXPECT_EQ(Mode(1)->Target.Get(), hips);
    manager->SetCameraStatus(false);
    // The whole camera object goes off, and with it the manager, which sits on the same object in
    // this rig.
    EXPECT_FALSE(camera->gameObject().ActiveSelf());
}

TEST_F(CameraManagerTest, APointJustOutsideTheFrustumWithinItsBoxCountsAsInside) {
    Build({{"Walk", CameraMode::ModeType::ThirdPerson}});
    Frame();  // the camera at the origin, looking along +z
    auto planes = camera->FrustumPlanes();
    const Plane& left = planes[0];
    // Drops the point (0, 0, 10) straight onto the left plane by moving it back along the normal
    // by its distance. The normal points into the view, so subtracting more of it moves outward:
    // 0.04 still touches the point's box, 0.2 does not.
    Vector3 onPlane = Vector3(0, 0, 10) - left.normal * left.GetDistanceToPoint({0, 0, 10});
    EXPECT_TRUE(manager->IsInCameraFrustrum(onPlane - left.normal * 0.04f));
    EXPECT_FALSE(manager->IsInCameraFrustrum(onPlane - left.normal * 0.2f));
    EXPECT_TRUE(manager->IsInCameraFrustrum({0, 0, 10}));
    // Straight behind the camera, so the side planes alone are not what is being tried.
    EXPECT_FALSE(manager->IsInCameraFrustrum({0, 0, -10}));
}

}  // namespace
