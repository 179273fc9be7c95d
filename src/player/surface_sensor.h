// Small components that tell a body where it is: inside water volumes (the
// triggers on the "Water" layer) and at which height their surface lies.
#pragma once

#include "platform/engine.h"
#include "platform/physics.h"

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
