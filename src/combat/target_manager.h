// The scene's aiming service: the crosshair picture and the auto-aim search
// that locks it onto a living entity, the smoothed aim point the rope aims
// through, and the shot casts every gun ends in. Each cast overwrites and
// returns the one shared CastResult, so a caller reads it before casting again.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/rendering.h"

#include <string>

class HitEntity;
class Player;

namespace Engine {
class Image;
class RectTransform;
class Toggle;
}  // namespace Engine

namespace Game::Weapons {
class Weapon;
}

enum class TargetType : int32_t { Enemy = 0, Default = 1, UseObject = 2, None = 3 };

struct CastResult {
    Engine::Ref<Engine::GameObject> TargetObject;
    Engine::Vector3 HitPosition;
    ::TargetType TargetType = ::TargetType::None;
    Engine::Ref<::HitEntity> HitEntity;
    Engine::Vector3 HitVector;
    float RayLength = 0;
};

class TargetManager : public Engine::Component, public Game::GlobalComponent::Singleton<TargetManager> {
public:
    static constexpr float VehiclePierceRange = 4;
    static constexpr const char* AutoAimKey = "AutoAim";

    bool m_hasDifferentLayer = false;
    // With m_hasDifferentLayer, its integer value is the character layer's number.
    int m_playerLayer = 0;
    int AimingLayerMask = 0;
    int ShootingLayerMask = 0;
    int ShootingLayerMaskForPlayer = 0;
    bool HideCrosshair = false;
    CastResult castResult;
    Engine::Ref<Engine::Image> CrosshairImage;
    Engine::Color CrosshairColor{1, 1, 1, 1};
    Engine::Ref<Engine::RectTransform> CrosshairStart;
    float autoAimPositioningSpeed = 1;
    float aimingUpdateRate = 0.5f;
    Engine::Vector3 crosshairImagePosition;
    bool UseAutoAim = false;
    Engine::Ref<Engine::Toggle> AutoAimToggle;
    // The crosshair follows the auto-aim target, and turns red on one.
    bool MoveCrosshair = true;
    bool ColorCrosshair = true;
    Engine::Ref<Engine::Transform> AutoAimTarget;
    Engine::Ref<Engine::Camera> Camera;
    Engine::Vector3 HumanoidWeaponHoldPosition{0, 1, 0};
    Engine::Vector3 ropeAimPosition;
    Engine::Ref<::Player> player;
    Engine::Vector3 autoAimOffset;

    // The instance set at creation; no search, no creation.
    static TargetManager* Instance() { return InstanceOrNull(); }
    // The character layer's number, -1 when there is none.
    static int CharacterLayer() { return characterLayer_; }
    static void ResetCharacterLayer();

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void SlowUpdate();

    void LoadAutoAim();
    void SaveAutoAim();
    void ChangeAutoAim();

    // The crosshair picture's current screen position.
    Engine::Vector3 CurrCrosshairPosition() const;
    Engine::Vector3 RopeAimPosition() const { return ropeAimPosition; }
    // Zero without a target; else the target's right, up and forward axes
    // scaled by the x, y and z of autoAimOffset.
    Engine::Vector3 TargetLocalOffset() const;
    // The camera ray through CrosshairStart's position.
    Engine::Ray GetCameraScreenPointToRay() const;
    int GetShootingMask(const HitEntity* owner) const;

    CastResult& ShootFromCamera(HitEntity* owner, Engine::Vector3 scatterVector, Engine::Vector3& shotDirVector,
                                float maxShotDistance, Game::Weapons::Weapon* customWeapon, bool humanoidShoot);
    CastResult& ShootFromCamera(HitEntity* owner, Engine::Vector3 scatterVector, Game::Weapons::Weapon* customWeapon);
    CastResult& ShootAt(HitEntity* owner, Engine::Vector3 direction, float maxShootDistance);
    CastResult& ShootFromAt(HitEntity* owner, Engine::Vector3 fromPos, Engine::Vector3 direction,
                            float maxShootDistance);
    CastResult& CastWithRay(HitEntity* owner, Engine::Ray ray, float maxDistance);

    // The screen position of a HUD rectangle's pivot.
    static Engine::Vector3 ScreenPositionOf(const Engine::RectTransform* rect);

private:
    float FarClip() const;
    void UpdateCrosshair();
    void PlaceCrosshair(Engine::Vector3 screen);
    static inline int characterLayer_ = -1;
};
