// Small components that tell a body where it is: inside water volumes (the
// triggers on the "Water" layer), above ground or above water (a ray straight
// down), and the player's trigger that others recognise it by.
#pragma once

#include "platform/engine.h"
#include "platform/physics.h"

#include <array>

class Player;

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

// The player's sensor; while the hero sits in a vehicle it runs his drowning check.
class PlayerSurfaceSensor : public SurfaceSensor {
public:
    Engine::Ref<::Player> player;

    void Fields(Engine::FieldVisitor& v) override;
    void FixedUpdate() override;
};
