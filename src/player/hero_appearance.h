// Small components on the hero's model: the cloak's cloth restarted after the
// model is enabled, parts hidden while he sits in a vehicle, and the
// level-up effect.
#pragma once

#include "platform/animation.h"
#include "platform/engine.h"

#include <vector>

class CloakResetter : public Engine::Component {
public:
    // Found on the same object when not set.
    Engine::Ref<Engine::Cloth> cloak;
    int Frames = 1;
    bool DebugLog = false;
    bool reseted = false;
    int framesToWait = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

class HideMe : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::GameObject>> Models;
    bool isHiden = false;

    void Fields(Engine::FieldVisitor& v) override;
    void Update() override;
};

class OnLevelUpEffectEnabler : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> Effect;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;
    // Shown unless the hero is in a vehicle.
    void Activate();

private:
    bool subscribed_ = false;
};
