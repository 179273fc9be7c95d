/*
 * Fills the camera parameter stores with their built-in configurations. Small factories make typed
 * parameters, shared helpers add the groups of keys that several stores have in common, and each
 * BuildConfigurations puts the finished dictionaries into Params under their configuration names.
 * Where configurations differ, the shared defaults are set first and single values are then
 * overwritten.
 */
#include "camera/default_configs.h"

#include <initializer_list>

namespace Game::Character {

namespace {

using ParamPtr = Config::ParamPtr;
using ParamDictionary = Config::ParamDictionary;

// Stores the value and its limits as given, without clamping, so the caller must keep the value
// between min and max.
ParamPtr Range(float value, float min, float max) {
    auto p = std::make_unique<Config::RangeParam>();
    p->value = value;
    p->min = min;
    p->max = max;
    return p;
}
ParamPtr Bool(bool value) {
    auto p = std::make_unique<Config::BoolParam>();
    p->value = value;
    return p;
}
ParamPtr Vector3(float x, float y, float z) {
    auto p = std::make_unique<Config::Vector3Param>();
    p->value = {x, y, z};
    return p;
}
ParamPtr Vector2(float x, float y) {
    auto p = std::make_unique<Config::Vector2Param>();
    p->value = {x, y};
    return p;
}
ParamPtr Text(std::string value) {
    auto p = std::make_unique<Config::StringParam>();
    p->value = std::move(value);
    return p;
}
// The index counts from 0 into the options, whose texts are copied into the parameter.
ParamPtr Selection(int index, std::initializer_list<const char*> options) {
    auto p = std::make_unique<Config::SelectionParam>();
    p->index = index;
    for (const char* o : options) p->value.emplace_back(o);
    return p;
}

// The third-person keys from "FOV" to "DeadZone", which the vehicle and flight stores share.
void ThirdPersonCore(ParamDictionary& d, bool withDefaultYRotation) {
    d.Set("FOV", Range(60, 20, 100));
    d.Set("Distance", Range(2, 0, 10));
    d.Set("RotationSpeedX", Range(8, 0, 10));
    d.Set("RotationSpeedY", Range(5, 0, 10));
    d.Set("RotationYMax", Range(80, 0, 80));
    d.Set("RotationYMin", Range(-80, -80, 0));
    d.Set("TargetOffset", Vector3(0, 0, 0));
    d.Set("FollowCoef", Range(1, 0, 10));
    d.Set("Spring", Range(0, 0, 1));
    // The flight store passes false here and so gets no such key.
    if (withDefaultYRotation) d.Set("DefaultYRotation", Range(0, -80, 80));
    d.Set("AutoYRotation", Range(0, 0, 1));
    d.Set("DeadZone", Vector2(0, 0));
}

// Goes on top of ThirdPersonCore for the car and flight stores; none of these keys repeats one set
// there.
void VehicleKeys(ParamDictionary& d) {
    d.Set("WhenRotateSpeed", Range(20, 0, 300));
    d.Set("SpeedRollback", Range(0.03f, 0.001f, 1));
    d.Set("AutoResetTimeout", Range(1, 0, 360));
    d.Set("AutoTurnMinSpeed", Range(5, 0.1f, 720));
    d.Set("AutoTurnMaxSpeed", Range(180, 1, 720));
    d.Set("AutoTurnAcceleration", Range(1.1f, 1, 10));
    d.Set("AutoReset", Bool(true));
    d.Set("Orthographic", Bool(false));
}

// The key must already be set and hold a RangeParam, since the cast is unchecked. Only the value
// changes and the limits stay, so the new value has to fit them: an FOV of 40 lies within 20 to
// 100.
void SetValue(ParamDictionary& d, const char* key, float value) {
    static_cast<Config::RangeParam&>(*d.At(key)).value = value;
}

}  // namespace

void ThirdPersonConfig::BuildConfigurations() {
    for (const char* name : {"Default", "Crouch", "Aim", "Sprint", "Ragdoll", "MeleeAim", "WallClimb", "BigFoot",
                             "MechSpider", "SuperFly", "SuperFlySprint", "SuperFlyNearWalls"}) {
        ParamDictionary d;
        // The shared defaults go in first, because SetValue below needs its keys to exist.
        ThirdPersonCore(d, true);
        d.Set("Orthographic", Bool(false));
        // The view makes == compare the text; comparing the plain pointers would compare
        // addresses.
        std::string_view n = name;
        if (n == "Aim" || n == "MeleeAim") {
            // Both aiming configurations lower FOV from the shared 60 to 40 and FollowCoef from 1
            // to 0.
            SetValue(d, "FOV", 40);
            SetValue(d, "FollowCoef", 0);
        } else if (n == "WallClimb" || n == "BigFoot" || n == "MechSpider" || n == "SuperFly" ||
                   n == "SuperFlySprint") {
            SetValue(d, "FollowCoef", 0);
        } else if (n == "SuperFlyNearWalls") {
            SetValue(d, "FollowCoef", 0);
            // Narrows the vertical range from -80 to 80 down to -50 to 50; each value still fits
            // its own parameter's limits.
            SetValue(d, "RotationYMax", 50);
            SetValue(d, "RotationYMin", -50);
        }
        // The dictionary is moved out and the next pass builds a new one, so no two configurations
        // share parameter objects.
        Params.Set(name, std::move(d));
    }
}

void CarConfig::BuildConfigurations() {
    // All four start with identical values, but under separate names, so one can be changed
    // without the others.
    for (const char* name : {"Default", "Bike", "Tank", "Helicopter"}) {
        ParamDictionary d;
        ThirdPersonCore(d, true);
        VehicleKeys(d);
        Params.Set(name, std::move(d));
    }
}

void FlyConfig::BuildConfigurations() {
    for (const char* name : {"Default", "Glide"}) {
        ParamDictionary d;
        // Leaving out DefaultYRotation is the only difference in keys from the car store's
        // configurations.
        ThirdPersonCore(d, false);
        VehicleKeys(d);
        Params.Set(name, std::move(d));
    }
}

// Has no Distance, FollowCoef or Spring, unlike the third-person set, and is the only store here
// with HideTarget.
void FPSConfig::BuildConfigurations() {
    for (const char* name : {"Default", "Crouch"}) {
        ParamDictionary d;
        d.Set("FOV", Range(60, 20, 100));
        d.Set("RotationSpeedX", Range(8, 0, 10));
        d.Set("RotationSpeedY", Range(5, 0, 10));
        d.Set("RotationYMax", Range(80, 0, 80));
        d.Set("RotationYMin", Range(-80, -80, 0));
        d.Set("TargetOffset", Vector3(0, 0, 0));
        d.Set("Orthographic", Bool(false));
        d.Set("HideTarget", Bool(true));
        Params.Set(name, std::move(d));
    }
}

void DeadConfig::BuildConfigurations() {
    ParamDictionary d;
    d.Set("FOV", Range(60, 20, 100));
    d.Set("Distance", Range(2, 0, 10));
    // The limits span zero, so a negative speed is allowed. A single speed and a single Angle
    // stand here in place of the X and Y speeds and the Y limits.
    d.Set("RotationSpeed", Range(0.5f, -10, 10));
    d.Set("Angle", Range(50, 0, 80));
    d.Set("TargetOffset", Vector3(0, 0, 0));
    d.Set("Collision", Bool(true));
    d.Set("Orthographic", Bool(false));
    Params.Set("Default", std::move(d));
}

void DebugConfig::BuildConfigurations() {
    ParamDictionary d;
    d.Set("FOV", Range(60, 20, 100));
    d.Set("Orthographic", Bool(false));
    d.Set("RotationSpeedX", Range(8, 0, 10));
    d.Set("RotationSpeedY", Range(5, 0, 10));
    d.Set("MoveSpeed", Range(0.5f, 0, 1));
    Params.Set("Default", std::move(d));
}

void EmptyConfig::BuildConfigurations() {
    ParamDictionary d;
    // Orthographic is the one key that every camera mode store here sets, so even this one has it.
    d.Set("Orthographic", Bool(false));
    Params.Set("Default", std::move(d));
}

void CollisionConfig::BuildConfigurations() {
    for (const char* name : {"Default", "Transformer"}) {
        ParamDictionary d;
        // Where the class has a Default constant it is used here, so this store and any code that
        // falls back on the constants start from the same number.
        d.Set("MinDistance", Range(DefaultMinDistance, 0, 10));
        d.Set("ReturnSpeed", Range(DefaultReturnSpeed, 0, 1));
        d.Set("ClipSpeed", Range(DefaultClipSpeed, 0, 1));
        d.Set("IgnoreCollisionTag", Text("Player"));
        d.Set("TransparentCollisionTag", Text("CameraTransparent"));
        d.Set("TargetSphereRadius", Range(0.5f, 0, 1));
        d.Set("RaycastTolerance", Range(0.5f, 0, 1));
        d.Set("TargetClipSpeed", Range(DefaultTargetClipSpeed, 0, 1));
        d.Set("ReturnTargetSpeed", Range(DefaultReturnTargetSpeed, 0, 1));
        d.Set("SphereCastRadius", Range(0.1f, 0, 1));
        d.Set("SphereCastTolerance", Range(0.5f, 0, 1));
        // Index 0 means "Simple", so putting another entry in front would change the default.
        d.Set("CollisionAlgorithm", Selection(0, {"Simple", "Spherical", "Volumetric"}));
        d.Set("ConeRadius", Vector2(0.5f, 1));
        // The default of 3 is also the lower limit.
        d.Set("ConeSegments", Range(3, 3, 10));
        d.Set("HeadOffset", Range(DefaultHeadOffset, 0, 10));
        d.Set("NearClipPlane", Range(DefaultNearClipPlane, 0, 1));
        Params.Set(name, std::move(d));
    }
}

ENGINE_REGISTER(ThirdPersonConfig);
// Needs its own registration although it builds its configurations through the inherited method.
ENGINE_REGISTER(ThirdPersonConfigBIG);
ENGINE_REGISTER(CarConfig);
ENGINE_REGISTER(FlyConfig);
ENGINE_REGISTER(FPSConfig);
ENGINE_REGISTER(DeadConfig);
ENGINE_REGISTER(DebugConfig);
ENGINE_REGISTER(EmptyConfig);
ENGINE_REGISTER(CollisionConfig);

}  // namespace Game::Character
