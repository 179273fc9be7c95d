// The code defaults of every camera parameter store, transcribed by hand:
// configuration order, then per configuration the keys in order with kind,
// value, min and max (a parameter's document array).
#include "camera/default_configs.h"

#include "support/engine_fixture.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

using namespace Engine;
using namespace Game::Character;

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;  // key, its array as JSON

// The parts in order, one list.
Keys Cat(std::initializer_list<Keys> parts) {
    Keys out;
    // Parts are appended in the order given, and that order is part of the expectation, because
    // Check compares key sequences and not just sets.
    for (const Keys& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The orbit keys the third-person, vehicle and flying stores open with.
const Keys Orbit = {
    {"FOV", R"(["Range", 60, 20, 100])"},         {"Distance", R"(["Range", 2, 0, 10])"},
    {"RotationSpeedX", R"(["Range", 8, 0, 10])"}, {"RotationSpeedY", R"(["Range", 5, 0, 10])"},
    {"RotationYMax", R"(["Range", 80, 0, 80])"},  {"RotationYMin", R"(["Range", -80, -80, 0])"},
    {"TargetOffset", R"(["Vector3", 0, 0, 0])"},  {"FollowCoef", R"(["Range", 1, 0, 10])"},
    {"Spring", R"(["Range", 0, 0, 1])"},
};
// Kept apart from the orbit keys because the flying store does not have it, while the third-person
// and vehicle stores do.
const Keys DefaultYRotation = {{"DefaultYRotation", R"(["Range", 0, -80, 80])"}};
const Keys AutoYAndDeadZone = {{"AutoYRotation", R"(["Range", 0, 0, 1])"}, {"DeadZone", R"(["Vector2", 0, 0])"}};
// The vehicle and flying stores' turn-back keys.
const Keys AutoTurn = {
    {"WhenRotateSpeed", R"(["Range", 20, 0, 300])"},
    {"SpeedRollback", R"(["Range", 0.03, 0.001, 1])"},
    {"AutoResetTimeout", R"(["Range", 1, 0, 360])"},
    {"AutoTurnMinSpeed", R"(["Range", 5, 0.1, 720])"},
    {"AutoTurnMaxSpeed", R"(["Range", 180, 1, 720])"},
    {"AutoTurnAcceleration", R"(["Range", 1.1, 1, 10])"},
    {"AutoReset", R"(["Bool", true])"},
};
const Keys Orthographic = {{"Orthographic", R"(["Bool", false])"}};

// Built by copying the lists above when the program starts. Constants in one source file are
// initialized from top to bottom, so the parts must stay above this line or they would be copied
// while still empty.
const Keys ThirdPersonDefault = Cat({Orbit, DefaultYRotation, AutoYAndDeadZone, Orthographic});
// The longest of the orbit lists: 9 orbit keys, 1 default rotation, 2 for automatic rotation and
// dead zone, 7 for turning back and 1 last, 20 in all.
const Keys CarDefault = Cat({Orbit, DefaultYRotation, AutoYAndDeadZone, AutoTurn, Orthographic});
const Keys FlyDefault = Cat({Orbit, AutoYAndDeadZone, AutoTurn, Orthographic});

// Written out in full, since a first-person view has no "Distance", "FollowCoef" or "Spring" and
// the shared orbit list would not fit.
const Keys FpsDefault = {
    {"FOV", R"(["Range", 60, 20, 100])"},          {"RotationSpeedX", R"(["Range", 8, 0, 10])"},
    {"RotationSpeedY", R"(["Range", 5, 0, 10])"},  {"RotationYMax", R"(["Range", 80, 0, 80])"},
    {"RotationYMin", R"(["Range", -80, -80, 0])"}, {"TargetOffset", R"(["Vector3", 0, 0, 0])"},
    {"Orthographic", R"(["Bool", false])"},        {"HideTarget", R"(["Bool", true])"},
};

const Keys DeadDefault = {
    {"FOV", R"(["Range", 60, 20, 100])"},
    {"Distance", R"(["Range", 2, 0, 10])"},
    {"RotationSpeed", R"(["Range", 0.5, -10, 10])"},
    {"Angle", R"(["Range", 50, 0, 80])"},
    {"TargetOffset", R"(["Vector3", 0, 0, 0])"},
    {"Collision", R"(["Bool", true])"},
    {"Orthographic", R"(["Bool", false])"},
};

// "Orthographic" comes second here, not last as in the orbit stores, and the order check depends
// on that.
const Keys DebugDefault = {
    {"FOV", R"(["Range", 60, 20, 100])"},         {"Orthographic", R"(["Bool", false])"},
    {"RotationSpeedX", R"(["Range", 8, 0, 10])"}, {"RotationSpeedY", R"(["Range", 5, 0, 10])"},
    {"MoveSpeed", R"(["Range", 0.5, 0, 1])"},
};

const Keys EmptyDefault = {{"Orthographic", R"(["Bool", false])"}};

// A Selection lists its chosen index first and then its options, so 0 means "Simple". A String
// holds just its text and has no range.
const Keys CollisionDefault = {
    {"MinDistance", R"(["Range", 0.5, 0, 10])"},
    {"ReturnSpeed", R"(["Range", 0.4, 0, 1])"},
    {"ClipSpeed", R"(["Range", 0.05, 0, 1])"},
    {"IgnoreCollisionTag", R"(["String", "Player"])"},
    {"TransparentCollisionTag", R"(["String", "CameraTransparent"])"},
    {"TargetSphereRadius", R"(["Range", 0.5, 0, 1])"},
    {"RaycastTolerance", R"(["Range", 0.5, 0, 1])"},
    {"TargetClipSpeed", R"(["Range", 0.1, 0, 1])"},
    {"ReturnTargetSpeed", R"(["Range", 0.1, 0, 1])"},
    {"SphereCastRadius", R"(["Range", 0.1, 0, 1])"},
    {"SphereCastTolerance", R"(["Range", 0.5, 0, 1])"},
    {"CollisionAlgorithm", R"(["Selection", 0, "Simple", "Spherical", "Volumetric"])"},
    {"ConeRadius", R"(["Vector2", 0.5, 1])"},
    {"ConeSegments", R"(["Range", 3, 3, 10])"},
    {"HeadOffset", R"(["Range", 1.6, 0, 10])"},
    {"NearClipPlane", R"(["Range", 0.01, 0, 1])"},
};

// "Default" with the listed values changed (the ranges stay).
Keys With(const Keys& base, std::map<std::string, std::string> changes) {
    Keys out = base;
    // The whole array text is replaced, so a change has to repeat the minimum and maximum it wants
    // to keep. Keys not in the base list are ignored, and the order of the base is preserved.
    for (auto& [key, text] : out)
        if (auto it = changes.find(key); it != changes.end()) text = it->second;
    return out;
}

std::vector<std::pair<std::string, Keys>> ThirdPersonExpected() {
    const Keys aim =
        With(ThirdPersonDefault, {{"FOV", R"(["Range", 40, 20, 100])"}, {"FollowCoef", R"(["Range", 0, 0, 10])"}});
    const Keys noFollow = With(ThirdPersonDefault, {{"FollowCoef", R"(["Range", 0, 0, 10])"}});
    // The tighter angles of 50 and -50 are values; the allowed ranges still reach 80 and -80.
    const Keys nearWalls = With(ThirdPersonDefault, {{"FollowCoef", R"(["Range", 0, 0, 10])"},
                                                     {"RotationYMax", R"(["Range", 50, 0, 80])"},
                                                     {"RotationYMin", R"(["Range", -50, -80, 0])"}});
    // Twelve configurations in the store's own order. Those that share a list here are equal in
    // value, yet Check still requires separate parameter objects for them.
    return {{"Default", ThirdPersonDefault}, {"Crouch", ThirdPersonDefault},  {"Aim", aim},
            {"Sprint", ThirdPersonDefault},  {"Ragdoll", ThirdPersonDefault}, {"MeleeAim", aim},
            {"WallClimb", noFollow},         {"BigFoot", noFollow},           {"MechSpider", noFollow},
            {"SuperFly", noFollow},          {"SuperFlySprint", noFollow},    {"SuperFlyNearWalls", nearWalls}};
}

// Numbers compared in single precision, as the store holds them.
void ExpectSameArray(const Json::Value& actual, const Json::Value& expected, const std::string& where) {
    // Stops this function when the lengths differ, so the loop below never indexes past the
    // shorter array.
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        // The expected text parses to double precision while the store holds floats. A value such
        // as 0.03 differs between the two until both are narrowed; booleans and strings are
        // compared as they are.
        if (expected[i].is_number())
            EXPECT_EQ(actual[i].get<float>(), expected[i].get<float>()) << where << " [" << i << "]";
        else
            EXPECT_EQ(actual[i], expected[i]) << where << " [" << i << "]";
    }
}

class DefaultConfigs : public TestSupport::EngineTest {
protected:
    void Check(const Config& store, const std::vector<std::pair<std::string, Keys>>& expected) {
        SCOPED_TRACE(std::string(store.ClassName()));
        std::vector<std::string> order, expectedOrder;
        for (const auto& [name, params] : store.Params) order.push_back(name);
        for (const auto& [name, keys] : expected) expectedOrder.push_back(name);
        // Fatal, because the lookups by name below rely on both lists holding the same
        // configurations.
        ASSERT_EQ(order, expectedOrder);
        for (const auto& [name, keys] : expected) {
            const Config::ParamDictionary& params = store.Params.At(name);
            std::vector<std::string> keyOrder, expectedKeys;
            for (const auto& [key, p] : params) keyOrder.push_back(key);
            for (const auto& [key, text] : keys) expectedKeys.push_back(key);
            EXPECT_EQ(keyOrder, expectedKeys) << name;
            // A key the store lacks has already been reported by the order comparison, so it is
            // skipped here and the remaining keys are still checked.
            for (const auto& [key, text] : keys)
                if (const Config::ParamPtr* p = params.Find(key))
                    ExpectSameArray((*p)->Serialize(), Json::Parse(text), name + "/" + key);
            EXPECT_FLOAT_EQ(store.Transitions.At(name), 0.25f) << name;
        }
        // Each configuration holds parameter objects of its own.
        for (const auto& [key, first] : store.Params.Front().second)
            for (const auto& [name, params] : store.Params) {
                // Compared by address to leave out the first configuration itself, whose pointers
                // would of course match.
                if (&params == &store.Params.Front().second) continue;
                // A shared object would let a setter on one configuration change another, and a
                // blend between them would have nothing to move.
                EXPECT_NE(params.At(key).get(), first.get()) << key;
            }
        EXPECT_EQ(store.GetCurrentMode(), "Default");
    }
    template <class T>
    T& Make() {
        // This template hides the fixture's own Make, so the base version has to be named. The
        // scene object owns the component, and the reference is valid while that object lives.
        return *EngineTest::Make(std::string(typeid(T).name()))->AddComponent<T>();
    }
};

TEST_F(DefaultConfigs, EveryStoreBuildsItsConfigurationsKeysAndValuesInOrder) {
    Check(Make<ThirdPersonConfig>(), ThirdPersonExpected());
    // The big store is held to the same expectations as the ordinary one; without a document the
    // two do not differ.
    Check(Make<ThirdPersonConfigBIG>(), ThirdPersonExpected());
    Check(Make<CarConfig>(),
          {{"Default", CarDefault}, {"Bike", CarDefault}, {"Tank", CarDefault}, {"Helicopter", CarDefault}});
    Check(Make<FlyConfig>(), {{"Default", FlyDefault}, {"Glide", FlyDefault}});
    Check(Make<FPSConfig>(), {{"Default", FpsDefault}, {"Crouch", FpsDefault}});
    Check(Make<DeadConfig>(), {{"Default", DeadDefault}});
    Check(Make<DebugConfig>(), {{"Default", DebugDefault}});
    Check(Make<EmptyConfig>(), {{"Default", EmptyDefault}});
    Check(Make<CollisionConfig>(), {{"Default", CollisionDefault}, {"Transformer", CollisionDefault}});
}

TEST_F(DefaultConfigs, SwitchesChangeOnlyWhatTheConfigurationsHoldApart) {
    // Aim: "FOV" and "FollowCoef" blend, nothing else moves.
    ThirdPersonConfig& third = Make<ThirdPersonConfig>();
    // Lets the start-up blend finish, so that what follows is the effect of the switch alone.
    Frames(10);
    ASSERT_TRUE(third.SetCameraMode("Aim"));
    // Eight frames of 1/30 s make about 0.267 s, just beyond the transition.
    Frames(8, 1.0 / 30);  // past 0.25 s
    EXPECT_FLOAT_EQ(third.GetFloat("FOV"), 40);
    EXPECT_FLOAT_EQ(third.GetFloat("FollowCoef"), 0);
    // The blended values are compared with "Default" for the keys that "Aim" leaves alone, so a
    // stray change to any of them would show.
    for (const auto& [key, p] : third.Params.At("Default"))
        if (key != "FOV" && key != "FollowCoef")
            ExpectSameArray(third.currParams.At(key)->Serialize(), p->Serialize(), key);
    // The vehicle store's configurations are alike without a document.
    CarConfig& car = Make<CarConfig>();
    // "Default" goes last because it is current at the start, and switching to the current
    // configuration returns false.
    for (const char* name : {"Bike", "Tank", "Helicopter", "Default"}) {
        ASSERT_TRUE(car.SetCameraMode(name));
        // The blend need not be finished: between two equal values every point on the way is that
        // same value.
        Frames(3);
        for (const auto& [key, p] : car.Params.At("Default"))
            ExpectSameArray(car.currParams.At(key)->Serialize(), p->Serialize(), std::string(name) + "/" + key);
    }
    // A name a store does not hold changes nothing.
    EXPECT_FALSE(Make<FPSConfig>().SetCameraMode("Aim"));
    EXPECT_FALSE(Make<FlyConfig>().SetCameraMode("Aim"));
    EXPECT_FALSE(Make<CollisionConfig>().SetCameraMode("Aim"));
}

}  // namespace
