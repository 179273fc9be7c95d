// The game's main camera: behind the hero at the configured distance, turned
// by the look drag, swinging after him when he moves sideways, sinking back
// to the default pitch while he moves, swinging back behind him a second
// after the last touch, turning toward the auto-aim target on an aim press,
// and pulled in by walls (camera_collision.h). The hero's position reaches
// the camera through a sample filter and a dead-zone spring, so it does not
// shake with every step.
//
// The placement runs on the unscaled frame time, so the camera keeps its pace
// in slow motion; the large-character mode places on the scaled time.
#pragma once

#include "camera/camera_mode.h"
#include "camera/follow_steps.h"
#include "player/input_filter.h"

#include <vector>

namespace Game::Character {
class Config;
}

namespace Game::Character::Modes {

// The dead-zone debug ring: a flat elliptic ring mesh on its own object.
class RingPrimitive : public Engine::Component {
public:
    // An object "DebugRing" with the ring's mesh and a renderer in the colour,
    // turned 180° about world right.
    static Engine::GameObject* Create(float radiusA, float radiusB, float thickness, int segments, Engine::Color color);
    // Rebuilds the ring mesh of an object made by Create.
    static void Generate(Engine::GameObject* ring, float radiusA, float radiusB, float thickness, int segments);

    // Radii and thickness are clamped to [0, 100], the segments to [3, 100].
    void Build(float radiusA, float radiusB, float thickness, int segments);

    std::vector<Engine::Vector3> vertices;  // outer, inner, per segment
    std::vector<Engine::Vector2> uv;
    std::vector<Engine::Vector3> normals;
    std::vector<int> triangles;
};

class ThirdPersonCameraMode : public CameraMode, public FollowState {
public:
    ModeType Type() const override { return ModeType::ThirdPerson; }
    void Fields(Engine::FieldVisitor& v) override;

    void Init() override;
    void OnActivate() override;
    void Reset() override { activateTimeout = 1; }
    void GameUpdate() override;
    void FixedStepUpdate() override;
    void PostUpdate() override;

    float AutoResetTimeout = 1;
    float AutoResetSpeed = 1;
    bool AutoReset = true;
    bool hasRotated = false;
    float targetVelocity = 0;
    float AutoAimSensitivity = 1;
    float AutoAimDuration = 0.2f;
    float currentAutoAimDuration = 0;
    bool currentAutoAimPerformed = false;
    // Pitch limits in degrees, positive up.
    float maxRotationY = 0;
    float minRotationY = 0;

protected:
    // The time the placement steps run on.
    virtual float FrameTime() const;
    // The drag turns the view; each kind limits the pitch its own way.
    virtual void RotateCamera(Engine::Vector2 move);
    void ReadRotation(Engine::Vector2 move);
    void UpdateFollow();
    void UpdateDistance();
    void UpdateYRotation();
    void UpdateDir();
    void UpdateAutoReset(Engine::Vector3& dir);
    void UpdateAutoAim();
    void UpdateFOV();
    Engine::Vector3 GetOffsetPos() const;
    void UpdateCollision();
    // The store; an error names the mode when it has none.
    Config& Store() const;
};

// The same mode for large characters: scaled time, and pitch limits from the
// store's "RotationYMax" / "RotationYMin" (degrees, positive down).
class ThirdPersonCameraModeBIG : public ThirdPersonCameraMode {
public:
    ModeType Type() const override { return ModeType::ThirdPersonBig; }

protected:
    float FrameTime() const override;
    void RotateCamera(Engine::Vector2 move) override;
};

}  // namespace Game::Character::Modes
