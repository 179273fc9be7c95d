// Small components that tell a body where it is: inside water volumes (the
// triggers on the "Water" layer), above ground or above water (a ray straight
// down), and the player's trigger that others recognise it by.
#pragma once

#include "core/slow_update_proc.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <array>
#include <optional>
#include <vector>

class HitEntity;
class Player;
namespace Game::GlobalComponent {
class UnderwaterEffect;
}

struct SurfaceStatePack {
    bool AboveGround = false;
    bool AboveWater = false;
    bool InWater = false;

    SurfaceStatePack() = default;
    SurfaceStatePack(bool aboveGround, bool aboveWater, bool inWater)
        : AboveGround(aboveGround), AboveWater(aboveWater), InWater(inWater) {}
    void SetTypePack(bool aboveGround, bool aboveWater, bool inWater) {
        AboveGround = aboveGround;
        AboveWater = aboveWater;
        InWater = inWater;
    }
};

class WaterSensor : public Engine::Component {
public:
    // No water surface known.
    static constexpr float defaultSurfaceHeight = -1000;
    // The layer "Water", looked up at the first creation.
    static int WaterLayerNumber;

    bool DebugLog = false;
    Engine::Ref<Engine::Collider> sensorCollider;
    float waterHeight = defaultSurfaceHeight;
    SurfaceStatePack currSurfaceStatePack;
    int waterTriggersCount = 0;
    Engine::Ref<Engine::Collider> lastEnteredTrigger;
    bool gameIsStarted = false;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;
    bool WantsTriggerStay() const override { return false; }

    virtual void Init();
    virtual void Reset();
    virtual void CheckSurface();
    void CheckWaterTriggers() {}

    bool InWater() const { return currSurfaceStatePack.InWater; }
    bool AboveWater() const { return currSurfaceStatePack.AboveWater; }
    float CurrWaterSurfaceHeight() const { return waterHeight; }
};

class SurfaceSensor : public WaterSensor {
public:
    static constexpr int MaxHits = 10;

    int SurfaceLayerMask = Engine::Physics::DefaultRaycastLayers;
    Engine::Vector3 TransformPositionOffset;
    float CheckingRayLenght = 3;
    float groundHeight = defaultSurfaceHeight;

    void Fields(Engine::FieldVisitor& v) override;
    void CheckSurface() override;

    bool AboveGround() const { return currSurfaceStatePack.AboveGround; }
    void SetAboveGround(bool value) { currSurfaceStatePack.AboveGround = value; }
    float CurrGroundSurfaceHeight() const { return groundHeight; }
    const SurfaceStatePack& CurrSurfaceStatePack() const { return currSurfaceStatePack; }

private:
    std::array<Engine::RaycastHit, MaxHits> currentHits{};
};

// The player's sensor: while the hero sits in a vehicle it runs his drowning
// check, and it tells the underwater view where the surface is.
class PlayerSurfaceSensor : public SurfaceSensor {
public:
    Engine::Ref<::Player> player;
    Engine::Ref<Game::GlobalComponent::UnderwaterEffect> underwaterEffect;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void FixedUpdate() override;
    void Init() override;
    void OnResurrect(float resurrectionTime);
};

// Drowns the watched entity once it sinks DepthForDrowning below the surface
// of the water it is in.
class CharacterWaterSensor : public WaterSensor {
public:
    static constexpr float slowUpdateTime = 0.25f;

    float DepthForDrowning = 1.6f;
    Engine::Ref<HitEntity> currentHitEntity;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void FixedUpdate() override;

    using WaterSensor::Init;
    // A fresh count and surface, then the entity to watch: a pooled sensor
    // carries no water over from its last body.
    void Init(HitEntity* hitEntity);
    void DrowningWatch();

private:
    std::optional<Game::GlobalComponent::SlowUpdateProc> slowUpdateProc;
};

// The scene-wide water spray: its emitters play once where asked.
class WaterSpraySFX : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::ParticleSystem>> emmiters;

    static WaterSpraySFX* Instance() { return instance_.Get(); }
    static void ResetInstance() { instance_ = nullptr; }

    void Awake() override;
    void Emit(Engine::Vector3 position);

private:
    static Engine::Ref<WaterSpraySFX> instance_;
};
