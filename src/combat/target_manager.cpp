/*
 * Moves the crosshair, finds the auto-aim target behind it and turns shots into hits. A repeating
 * SlowUpdate casts from the crosshair's resting place and stores a target with its offset; Update
 * and UpdateCrosshair turn these into a smoothed crosshair position and a colour. The shooting
 * methods build a ray and end in CastWithRay, which sorts what was hit into none, default or
 * enemy. They share one castResult and return a reference to it, so a caller must read or copy the
 * result before the next shot overwrites it.
 */
#include "combat/target_manager.h"

#include "ai/factions_manager.h"
#include "camera/camera_manager.h"
#include "combat/ranged_weapon.h"
#include "combat/weapon_controller.h"
#include "core/base_profile.h"
#include "platform/event_record.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/hit_entity.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "vehicles/vehicle_status.h"

using Engine::Ray;
using Engine::Vector3;

namespace {
// The layer number is static and would outlive a runtime reset, so the hook sets it back to -1.
// The comma expression exists to run the registration during static initialisation; the bool
// itself is not read.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { TargetManager::ResetCharacterLayer(); }), true);
}  // namespace

// -1 stands for no character layer, and CastWithRay then skips its search for a driver inside a
// vehicle.
void TargetManager::ResetCharacterLayer() { characterLayer_ = -1; }

void TargetManager::Fields(Engine::FieldVisitor& v) {
    v.Field("m_hasDifferentLayer", m_hasDifferentLayer);
    v.Field("m_playerLayer", m_playerLayer);
    v.Field("AimingLayerMask", AimingLayerMask);
    v.Field("ShootingLayerMask", ShootingLayerMask);
    v.Field("ShootingLayerMaskForPlayer", ShootingLayerMaskForPlayer);
    v.Field("HideCrosshair", HideCrosshair);
    v.Field("CrosshairImage", CrosshairImage);
    v.Field("CrosshairColor", CrosshairColor);
    v.Field("CrosshairStart", CrosshairStart);
    v.Field("autoAimPositioningSpeed", autoAimPositioningSpeed);
    v.Field("aimingUpdateRate", aimingUpdateRate);
    v.Field("AutoAimToggle", AutoAimToggle);
    v.Field("MoveCrosshair", MoveCrosshair);
    v.Field("ColorCrosshair", ColorCrosshair);
    v.Field("Camera", Camera);
    v.Field("HumanoidWeaponHoldPosition", HumanoidWeaponHoldPosition);
}

void TargetManager::Awake() {
    ForceInstance(this);
    // m_playerLayer counts only when m_hasDifferentLayer is set; otherwise the layer comes from
    // its name.
    int layer = m_hasDifferentLayer ? m_playerLayer : Engine::LayerMask::NameToLayer("Character");
    if (layer < 0 || layer > 31) {
        // Shifted into a mask, such a number would name some other layer or none.
        Engine::Debug::LogError(gameObject().Name() + ": TargetManager: m_playerLayer: no layer numbered " +
                                std::to_string(layer) + " (the character layer must be 0 to 31)");
        layer = -1;
    }
    // Kept as a number, not as a mask: CastWithRay shifts it, so layer 8 becomes the mask 256.
    characterLayer_ = layer;
}

// Auto-aim needs both the crosshair image and its resting place. Without either, SlowUpdate is not
// scheduled and UseAutoAim is off whatever the profile holds.
void TargetManager::Start() {
    if (PlayerInteractionsManager* access = PlayerInteractionsManager::Instance()) player = access->Player();
    castResult = CastResult{};
    if (!Camera) {
        Game::Character::CameraManager* cameras = Game::Character::CameraManager::Instance();
        // A camera set in the fields wins, then the camera manager's, then the main one.
        Camera = cameras && cameras->VantorCamera ? cameras->VantorCamera.Get() : Engine::Camera::Main();
    }
    if (!CrosshairImage) Engine::Debug::LogWarning("Crosshair Image is not set!");
    if (CrosshairImage && CrosshairStart) {
        // Both positions begin at the resting place; otherwise the first updates would slide the
        // crosshair in from wherever ropeAimPosition happened to start.
        crosshairImagePosition = ScreenPositionOf(CrosshairStart.Get());
        ropeAimPosition = crosshairImagePosition;
        InvokeRepeating("SlowUpdate", 0, aimingUpdateRate);
        LoadAutoAim();
    } else {
        UseAutoAim = false;
    }
}

// A profile without a stored value gives true. The toggle is set without notifying, so that
// showing the stored choice does not pass for a click by the user.
void TargetManager::LoadAutoAim() {
    UseAutoAim = Game::GlobalComponent::BaseProfile::ResolveValue<bool>(AutoAimKey, true);
    if (Engine::Toggle* toggle = AutoAimToggle.Get()) toggle->SetIsOnWithoutNotify(UseAutoAim);
}

void TargetManager::SaveAutoAim() { Game::GlobalComponent::BaseProfile::StoreValue(UseAutoAim, AutoAimKey); }

void TargetManager::ChangeAutoAim() {
    UseAutoAim = !UseAutoAim;
    if (Engine::Toggle* toggle = AutoAimToggle.Get()) toggle->SetIsOnWithoutNotify(UseAutoAim);
    // With auto-aim off, Update no longer moves the picture, so it would stay where it last
    // followed a target. It is put back here once.
    if (CrosshairStart) PlaceCrosshair(ScreenPositionOf(CrosshairStart.Get()));
    SaveAutoAim();
}

float TargetManager::FarClip() const {
    const Engine::Camera* camera = Camera.Get();
    return camera ? camera->FarClipPlane() : 1000.0f;
}

// Screen position of the rect's local origin, with z at 0. A null rect gives the zero vector,
// which is also a valid screen point, so callers that must tell the two apart check the rect
// first.
Vector3 TargetManager::ScreenPositionOf(const Engine::RectTransform* rect) {
    if (!rect) return {};
    Engine::Vector2 p = Engine::RectTransformUtility::LocalPointToScreenPoint(*rect, {0, 0});
    return {p.x, p.y, 0};
}

// Where the picture stands now, which may be on a followed target. Shots aim through this point,
// while the search for a target uses the resting place.
Vector3 TargetManager::CurrCrosshairPosition() const {
    const Engine::Image* picture = CrosshairImage.Get();
    const auto* rect = picture ? picture->GetComponent<Engine::RectTransform>() : nullptr;
    if (rect) return ScreenPositionOf(rect);
    return CrosshairStart ? ScreenPositionOf(CrosshairStart.Get()) : Vector3();
}

// Moves the picture by the difference between the wanted and the present screen position. The
// anchored position is in the parent's units, so the difference is divided by the parent's scale:
// from screen x 400 to 500 at scale 2, an anchored x of 10 becomes 10 + 100 / 2 = 60. A zero scale
// leaves the picture alone, as the division would have no usable result.
void TargetManager::PlaceCrosshair(Vector3 screen) {
    Engine::Image* picture = CrosshairImage.Get();
    auto* rect = picture ? picture->GetComponent<Engine::RectTransform>() : nullptr;
    if (!rect) return;
    Vector3 now = ScreenPositionOf(rect);
    const Engine::RectTransform* parent = rect->ParentRect();
    Engine::Vector2 scale = parent ? parent->ScreenScale() : Engine::Vector2(1, 1);
    if (scale.x == 0 || scale.y == 0) return;
    Engine::Vector2 p = rect->AnchoredPosition();
    rect->SetAnchoredPosition({p.x + (screen.x - now.x) / scale.x, p.y + (screen.y - now.y) / scale.y});
}

// A world-space displacement, not a point: the caller adds the target's position. It turns with
// the target, since it is built from the target's own axes.
Vector3 TargetManager::TargetLocalOffset() const {
    const Engine::Transform* target = AutoAimTarget.Get();
    if (!target) return {};
    return target->Right() * autoAimOffset.x + target->Up() * autoAimOffset.y + target->Forward() * autoAimOffset.z;
}

// Goes through the resting place, not the moving picture. A crosshair that had followed a target
// would otherwise keep finding that same target, even after the player had turned the view away.
Ray TargetManager::GetCameraScreenPointToRay() const {
    const Engine::Camera* camera = Camera.Get();
    if (!camera) return {};
    return camera->ScreenPointToRay(ScreenPositionOf(CrosshairStart.Get()));
}

void TargetManager::SlowUpdate() {
    // Cleared before the checks, so that each early return below leaves no target. One that died
    // or left the ray is dropped on the next run.
    AutoAimTarget = nullptr;
    if (!Enabled() || !Camera || !CrosshairStart) return;
    Engine::RaycastHit hit;
    // Takes the first thing the ray meets within AimingLayerMask, so an object of those layers
    // standing in front of an entity hides it.
    if (!Engine::Physics::Raycast(GetCameraScreenPointToRay(), hit, FarClip(), AimingLayerMask)) return;
    Engine::GameObject* go = hit.GetGameObject();
    HitEntity* entity = go ? go->GetComponent<HitEntity>() : nullptr;
    if (!entity || entity->IsDead()) return;
    AutoAimTarget = &entity->transform();
    autoAimOffset = entity->NPCShootVectorOffset();
}

// Eases the crosshair toward its wanted position. With a speed of 10 and a frame of 0.02 s, t is
// 0.2, a fifth of the remaining way; a frame of 0.2 s would give 2, and the clamp to 1 makes it
// land on the spot instead of overshooting. UpdateCrosshair comes last, so the position it
// computes is used from the next frame on.
void TargetManager::Update() {
    float t = Engine::Mathf::Clamp(autoAimPositioningSpeed * Engine::Time::DeltaTime(), 0.0f, 1.0f);
    ropeAimPosition = Vector3::Lerp(ropeAimPosition, crosshairImagePosition, t);
    if (UseAutoAim) PlaceCrosshair(ropeAimPosition);
    UpdateCrosshair();
}

// Sets the wanted position, the colour and the visibility; the actual move is left to Update.
// While hidden it returns early, so crosshairImagePosition keeps its last value.
void TargetManager::UpdateCrosshair() {
    Engine::Image* picture = CrosshairImage.Get();
    if (!picture) return;
    if (HideCrosshair) {
        if (picture->Enabled()) picture->SetEnabled(false);
        return;
    }
    if (!picture->Enabled()) picture->SetEnabled(true);
    Vector3 home = ScreenPositionOf(CrosshairStart.Get());
    if (const Engine::Transform* target = AutoAimTarget.Get()) {
        const Engine::Camera* camera = Camera.Get();
        // The point's depth goes unused, as PlaceCrosshair reads x and y alone.
        crosshairImagePosition =
            MoveCrosshair && camera ? camera->WorldToScreenPoint(target->Position() + TargetLocalOffset()) : home;
        // A target is tracked even with auto-aim off, so the red also depends on UseAutoAim.
        picture->SetColor(ColorCrosshair && UseAutoAim ? Engine::Color::Red() : CrosshairColor);
    } else {
        crosshairImagePosition = home;
        picture->SetColor(CrosshairColor);
    }
}

// A null owner gets the general mask, which lets CastWithRay run without one.
int TargetManager::GetShootingMask(const HitEntity* owner) const {
    if (owner && owner->Faction == Faction::Player && m_hasDifferentLayer) return ShootingLayerMaskForPlayer;
    return ShootingLayerMask;
}

// Aims in two steps: a camera ray finds the point under the crosshair, then a second ray runs from
// the weapon toward that point. The shot thus starts at the gun yet goes where the crosshair
// shows, unless something nearer the gun stops it. Without customWeapon the player's current
// weapon is used. shotDirVector receives the final direction, scatter included, or zero when
// nothing can be shot.
CastResult& TargetManager::ShootFromCamera(HitEntity* owner, Vector3 scatterVector, Vector3& shotDirVector,
                                           float maxShotDistance, Game::Weapons::Weapon* customWeapon,
                                           bool humanoidShoot) {
    const float far = FarClip();
    if (maxShotDistance <= 0) maxShotDistance = far;
    Game::Weapons::Weapon* weapon = customWeapon;
    if (!weapon && player)
        if (Game::Weapons::WeaponController* holder = player->WeaponController()) weapon = holder->CurrentWeapon();
    auto* gun = dynamic_cast<Game::Weapons::RangedWeapon*>(weapon);
    const Engine::Camera* camera = Camera.Get();
    if (!owner || !gun || !camera) {
        // Nothing to shoot with or from: an empty result, no cast.
        castResult = CastResult{};
        shotDirVector = Vector3();
        return castResult;
    }
    Ray aim = camera->ScreenPointToRay(CurrCrosshairPosition());
    Engine::RaycastHit hit;
    // Cast over the full camera range, not maxShotDistance, so the direction is right even when
    // the aimed point is out of the weapon's reach. A miss aims at the far end of the ray.
    Vector3 aimPoint = Engine::Physics::Raycast(aim, hit, far, GetShootingMask(owner)) ? hit.point : aim.GetPoint(far);
    Engine::Transform* muzzle = gun->Muzzle.Get();
    Vector3 origin = muzzle ? muzzle->Position() : gun->transform().Position();
    if (humanoidShoot) {
        Engine::Transform& body = owner->transform();
        // Keeps the muzzle's sideways offset but takes the height from the hold position and moves
        // the start back to the body's own plane. With a hold height of 1.5, a local muzzle at
        // (0.3, 1.2, 0.8) gives (0.3, 1.5, 0), so a muzzle poking through a thin wall does not
        // start the shot beyond it.
        Vector3 local = body.InverseTransformPoint(origin);
        origin = body.TransformPoint({local.x, HumanoidWeaponHoldPosition.y, 0});
    }
    Vector3 direction = (aimPoint - origin).Normalized();
    if (!gun->IgnoreMuzzleDirection) {
        Vector3 forward = muzzle ? muzzle->Forward() : gun->transform().Forward();
        // A negative dot product means the aimed point lies behind the muzzle, as when an object
        // stands between camera and gun. The camera's forward direction then replaces one that
        // would send the shot backward.
        if (Vector3::Dot(direction, forward) < 0) direction = camera->transform().Forward();
    }
    // Scatter is added to a unit vector, so its size acts as an angle: 0.1 sideways turns the shot
    // by about 5.7 degrees.
    direction = (direction + scatterVector).Normalized();
    shotDirVector = direction;
    CastResult& result = CastWithRay(owner, Ray(origin, direction), maxShotDistance);
    if (Engine::EventRecord::Enabled()) {
        const HitEntity* victim = result.HitEntity.Get();
        Vector3 eye = camera->transform().Position();
        Engine::EventRecord::Add(
            "cast", {{"owner", owner->gameObject().Name()},
                     {"camera", Engine::Json::Value::array({eye.x, eye.y, eye.z})},
                     {"crosshair", Engine::Json::Value::array({aim.direction.x, aim.direction.y, aim.direction.z})},
                     {"origin", Engine::Json::Value::array({origin.x, origin.y, origin.z})},
                     {"direction", Engine::Json::Value::array({direction.x, direction.y, direction.z})},
                     {"hit", victim ? victim->gameObject().Name() : std::string()},
                     {"object", result.TargetObject ? result.TargetObject->Name() : std::string()},
                     {"target", static_cast<int>(result.TargetType)}});
    }
    return result;
}

// For callers that need no direction back. Without customWeapon the distance passed is 0, which
// the full version reads as the camera's far clip distance.
CastResult& TargetManager::ShootFromCamera(HitEntity* owner, Vector3 scatterVector,
                                           Game::Weapons::Weapon* customWeapon) {
    Vector3 direction;
    return ShootFromCamera(owner, scatterVector, direction, customWeapon ? customWeapon->AttackDistance : 0,
                           customWeapon, false);
}

CastResult& TargetManager::ShootAt(HitEntity* owner, Vector3 direction, float maxShootDistance) {
    // The start point is read from the owner, hence the check. ShootFromAt gets its start from the
    // caller and can do without an owner.
    if (!owner) {
        castResult = CastResult{};
        return castResult;
    }
    return CastWithRay(owner, Ray(owner->transform().Position() + HumanoidWeaponHoldPosition, direction),
                       maxShootDistance);
}

CastResult& TargetManager::ShootFromAt(HitEntity* owner, Vector3 fromPos, Vector3 direction, float maxShootDistance) {
    return CastWithRay(owner, Ray(fromPos, direction), maxShootDistance);
}

// The common end of the shooting methods. TargetType stays None on a miss, is Default for scenery,
// the owner, the dead and friends, and Enemy for the rest. HitEntity is also set for the dead and
// for friends, so a caller must go by TargetType to know whether the hit is hostile.
CastResult& TargetManager::CastWithRay(HitEntity* owner, Ray ray, float maxDistance) {
    if (maxDistance <= 0) maxDistance = FarClip();
    CastResult& r = castResult;
    // The previous shot's values are still in here. After this reset a miss reads as a ray that
    // ran its full length.
    r.TargetObject = nullptr;
    r.HitEntity = nullptr;
    r.TargetType = TargetType::None;
    r.HitVector = ray.direction;
    r.RayLength = maxDistance;
    r.HitPosition = ray.GetPoint(maxDistance);
    Engine::RaycastHit hit;
    if (!Engine::Physics::Raycast(ray, hit, maxDistance, GetShootingMask(owner))) return r;
    Engine::GameObject* target = hit.GetGameObject();
    r.TargetObject = target;
    r.TargetType = TargetType::Default;
    r.HitPosition = hit.point;
    r.RayLength = Vector3::Distance(ray.origin, hit.point);
    HitEntity* entity = target ? target->GetComponent<HitEntity>() : nullptr;
    // Hitting oneself counts like hitting scenery: TargetObject is set, HitEntity stays null.
    if (!entity || entity == owner) return r;
    r.HitEntity = entity;
    if (entity->IsDead()) return r;
    // Without an owner or a factions manager there is no relation to ask for, and a living entity
    // counts as an enemy.
    if (owner && FactionsManager::HasInstance() &&
        FactionsManager::Instance()->GetRelations(owner->Faction, entity->Faction) == Relations::Friendly)
        return r;
    r.TargetType = TargetType::Enemy;
    // A second, short cast starts where the vehicle was hit and sees the character layer alone, so
    // the body does not block it. A character found there takes the vehicle's place in HitEntity
    // and HitPosition, while TargetObject and RayLength go on describing the hit on the vehicle.
    if (dynamic_cast<Game::Vehicle::VehicleStatus*>(entity) && characterLayer_ >= 0) {
        Engine::RaycastHit behind;
        if (Engine::Physics::Raycast(Ray(hit.point, ray.direction), behind, VehiclePierceRange, 1 << characterLayer_)) {
            Engine::GameObject* seated = behind.GetGameObject();
            if (HitEntity* driver = seated ? seated->GetComponent<HitEntity>() : nullptr) {
                r.HitPosition = behind.point;
                r.HitEntity = driver;
            }
        }
    }
    return r;
}

// InvokeRepeating in Start asks for SlowUpdate by this name, so the two strings must stay the
// same.
ENGINE_REGISTER(TargetManager, {
    t.methods["SlowUpdate"] = ENGINE_METHOD(TargetManager, SlowUpdate);
    t.methods["ChangeAutoAim"] = ENGINE_METHOD(TargetManager, ChangeAutoAim);
});
