// The fighter's senses: the sight trigger whose visitors become candidate
// targets, and the three small triggers that tell which way is blocked.
#pragma once

#include "ai/smart_humanoid_controller.h"
#include "platform/engine.h"
#include "platform/physics.h"

class NPCSensor : public Engine::Component {
public:
    bool DebugLog = false;
    Engine::Ref<SmartHumanoidController> SmartNpcController;

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;
    bool WantsTriggerStay() const override { return false; }

private:
    int ambiantSoundLayer = -1;
};

class SmartHumanoidCollisionTrigger : public Engine::Component {
public:
    HumanoidSensorType SensorType = HumanoidSensorType::Front;
    Engine::Ref<SmartHumanoidController> HumanoidController;

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;
    void OnTriggerStay(Engine::Collider& other) override;
    uint32_t TriggerStayLayers() const override { return LayersButAmbiantSound(ambiantSoundLayer); }

private:
    int ambiantSoundLayer = -1;
};
