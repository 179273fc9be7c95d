/*
 * Works out whether a body is in water, above water or above ground, and at what height the
 * surface lies. Enter and exit calls on the water layer keep a count of volumes, which
 * CheckSurface turns into the in-water flag; the surface sensor adds a downward ray for what lies
 * below. The player's sensor passes the water height to the underwater effect, while the
 * character's sensor runs a slower watch that drowns its entity. Awake has to come first, because
 * triggers are ignored until the water layer is known. A separate spray object emits particles at
 * a given point.
 */
#include "player/surface_sensor.h"

#include "camera/underwater_effect.h"
#include "core/game_manager.h"
#include "player/hit_entity.h"
#include "player/player.h"
#include "player/player_die_manager.h"
#include "player/player_interactions_manager.h"

#include <string>

// Shared by all sensors. A negative number means the layer is not known, and both trigger methods
// then do nothing.
int WaterSensor::WaterLayerNumber = -1;
Engine::Ref<WaterSpraySFX> WaterSpraySFX::instance_;

namespace {
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] {
                                         WaterSensor::WaterLayerNumber = -1;
                                         WaterSpraySFX::ResetInstance();
                                     }),
                                     true);
}

void WaterSensor::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("sensorCollider", sensorCollider);
}

void WaterSensor::Awake() {
    // A collider set in the content is kept; the sensor's own is only the fallback.
    if (!sensorCollider) sensorCollider = GetComponent<Engine::Collider>();
    WaterLayerNumber = Engine::LayerMask::NameToLayer("Water");
}

void WaterSensor::Start() { gameIsStarted = true; }

void WaterSensor::OnEnable() {
    if (DebugLog && Game::GlobalComponent::GameManager::ShowDebugs) Engine::Debug::Log("Сенсор воды проснулся.");
}

void WaterSensor::Init() { CheckSurface(); }

void WaterSensor::Reset() {
    waterTriggersCount = 0;
    waterHeight = defaultSurfaceHeight;
    lastEnteredTrigger = nullptr;
    currSurfaceStatePack.SetTypePack(false, false, false);
}

void WaterSensor::FixedUpdate() { CheckSurface(); }

// A count is used and not a flag because volumes can overlap: after entering two and leaving one,
// the count is 1 and the body is still in water.
void WaterSensor::CheckSurface() { currSurfaceStatePack.InWater = waterTriggersCount > 0; }

void WaterSensor::OnTriggerEnter(Engine::Collider& other) {
    if (WaterLayerNumber < 0 || other.gameObject().Layer() != WaterLayerNumber) return;
    // A repeated enter from the latest volume must not be counted twice.
    if (lastEnteredTrigger.Get() == &other) return;
    // The surface is taken to be at the height of the volume's own position, and the volume
    // entered last decides.
    waterHeight = other.transform().Position().y;
    lastEnteredTrigger = &other;
    ++waterTriggersCount;
    if (DebugLog)
        Engine::Debug::Log("Вошел в триггер: " + std::to_string(waterTriggersCount) + " " + other.gameObject().Name());
}

void WaterSensor::OnTriggerExit(Engine::Collider& other) {
    if (WaterLayerNumber < 0 || other.gameObject().Layer() != WaterLayerNumber) return;
    if (lastEnteredTrigger.Get() == &other) lastEnteredTrigger = nullptr;
    // After Reset an exit can arrive for a volume that is no longer counted; the test keeps the
    // count from going below zero.
    if (waterTriggersCount > 0) --waterTriggersCount;
    if (DebugLog && Game::GlobalComponent::GameManager::ShowDebugs)
        Engine::Debug::Log("Вышел из триггера: " + std::to_string(waterTriggersCount));
}

// ---------------------------------------------------------------- the surface ray

void SurfaceSensor::Fields(Engine::FieldVisitor& v) {
    WaterSensor::Fields(v);
    v.Field("SurfaceLayerMask", SurfaceLayerMask);
    v.Field("TransformPositionOffset", TransformPositionOffset);
    v.Field("CheckingRayLenght", CheckingRayLenght);
}

void SurfaceSensor::CheckSurface() {
    // Must come first, since the loop and the last step below depend on an up-to-date InWater.
    WaterSensor::CheckSurface();
    Engine::Vector3 origin = transform().Position() + TransformPositionOffset;
    // Triggers are included so that water volumes can be hit. Only the first count entries of
    // currentHits belong to this cast; the rest may be left from earlier ones.
    int count = Engine::Physics::RaycastNonAlloc(origin, Engine::Vector3::Down(), currentHits, CheckingRayLenght,
                                                 SurfaceLayerMask, Engine::QueryTriggerInteraction::Collide);
    SurfaceStatePack& pack = currSurfaceStatePack;
    pack.AboveGround = false;
    pack.AboveWater = false;
    bool waterSeen = false, groundSeen = false;
    for (int i = 0; i < count; ++i) {
        const Engine::RaycastHit& hit = currentHits[static_cast<size_t>(i)];
        const Engine::Collider* collider = hit.collider.Get();
        if (!collider) continue;
        if (collider->gameObject().Layer() == WaterLayerNumber) {
            if (!pack.InWater) {
                // The first water hit replaces the height of the previous step and later hits can
                // only raise it, so hits at 3 and 5 give 5 even if the old height was 9. Inside
                // water the height set by the trigger is kept.
                if (!waterSeen || hit.point.y > waterHeight) waterHeight = hit.point.y;
                waterSeen = true;
            }
            pack.AboveWater = true;
        } else {
            // Works as for water: the highest ground hit wins. With no hit the old height stays,
            // so AboveGround has to be checked before it is used.
            if (!groundSeen || hit.point.y > groundHeight) groundHeight = hit.point.y;
            groundSeen = true;
            pack.AboveGround = true;
        }
    }
    // In water is not above water.
    if (pack.InWater) pack.AboveWater = false;
}

// ---------------------------------------------------------------- the player's sensor

void PlayerSurfaceSensor::Fields(Engine::FieldVisitor& v) {
    SurfaceSensor::Fields(v);
    v.Field("player", player);
}

void PlayerSurfaceSensor::Awake() {
    SurfaceSensor::Awake();
    underwaterEffect = Game::GlobalComponent::UnderwaterEffect::Instance();
}

void PlayerSurfaceSensor::Init() {
    SurfaceSensor::Init();
    if (!player) return;
    if (PlayerDieManager* deaths = PlayerDieManager::Instance()) {
        // The sensor is the event's one listener: a new one replaces the last.
        deaths->PlayerResurrectEvent.Clear();
        // The listener holds a reference and not a bare pointer, because the event may fire after
        // this sensor is gone.
        Engine::Ref<PlayerSurfaceSensor> self(this);
        deaths->PlayerResurrectEvent.Add([self](float time) {
            if (PlayerSurfaceSensor* sensor = self.Get()) sensor->OnResurrect(time);
        });
    }
}

void PlayerSurfaceSensor::OnResurrect(float) { CheckWaterTriggers(); }

void PlayerSurfaceSensor::FixedUpdate() {
    CheckSurface();
    PlayerInteractionsManager* access =
        PlayerInteractionsManager::HasInstance() ? PlayerInteractionsManager::Instance() : nullptr;
    // While the hero is in a vehicle the drowning check is driven from here, after the surface has
    // been refreshed.
    if (Player* hero = player.Get(); hero && access && access->inVehicle) hero->CheckDrowning();
    // Away from water the effect keeps the last depth it was given.
    if (AboveWater() || InWater())
        if (Game::GlobalComponent::UnderwaterEffect* effect = underwaterEffect.Get()) effect->depth = waterHeight;
}

// ---------------------------------------------------------------- the drowning watch

void CharacterWaterSensor::Fields(Engine::FieldVisitor& v) {
    WaterSensor::Fields(v);
    v.Field("DepthForDrowning", DepthForDrowning);
}

void CharacterWaterSensor::Awake() {
    WaterSensor::Awake();
    // The watch runs at the interval slowUpdateTime, not on each fixed step; FixedUpdate drives it
    // after the water flag is updated.
    slowUpdateProc.emplace([this] { DrowningWatch(); }, slowUpdateTime);
}

void CharacterWaterSensor::FixedUpdate() {
    WaterSensor::FixedUpdate();
    if (slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
}

void CharacterWaterSensor::Init(HitEntity* hitEntity) {
    // Clearing first means the surface check in Init finds a count of 0, so a reused sensor starts
    // out of the water. A null entity leaves the watch idle.
    Reset();
    WaterSensor::Init();
    currentHitEntity = hitEntity;
}

void CharacterWaterSensor::DrowningWatch() {
    HitEntity* entity = currentHitEntity.Get();
    if (!entity) return;
    // The surface of a volume left long ago is no water: only a body inside
    // one can drown.
    if (!InWater() || entity->transform().Position().y + DepthForDrowning > waterHeight) {
        entity->IsInWater = false;
        return;
    }
    // The height passed on is the drowning line, 8.5 in that example, not the surface.
    entity->Drowning(waterHeight - DepthForDrowning, 1);
}

// ---------------------------------------------------------------- the spray

void WaterSpraySFX::Awake() {
    // The spray that woke last becomes the shared instance.
    instance_ = this;
    emmiters.clear();
    // Passing true includes emitters on inactive children, so those switched on later are already
    // in the list.
    for (Engine::ParticleSystem* emitter : GetComponentsInChildren<Engine::ParticleSystem>(true))
        emmiters.emplace_back(emitter);
}

// Moves the whole object, so emitters placed under it keep their offsets, and each one still alive
// gives off a single particle per call.
void WaterSpraySFX::Emit(Engine::Vector3 position) {
    transform().SetPosition(position);
    for (const auto& ref : emmiters)
        if (Engine::ParticleSystem* emitter = ref.Get()) emitter->Emit(1);
}

ENGINE_REGISTER(WaterSensor);
ENGINE_REGISTER(SurfaceSensor);
ENGINE_REGISTER(PlayerSurfaceSensor);
ENGINE_REGISTER(CharacterWaterSensor);
ENGINE_REGISTER(WaterSpraySFX);
