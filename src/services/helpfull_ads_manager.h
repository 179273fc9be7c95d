// The rewarded-help manager: its instance and the cooldown after an answer.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

class HelpfullAdsManager : public Engine::Component, public Game::GlobalComponent::Singleton<HelpfullAdsManager> {
public:
    // Seconds after an answer before the next offer.
    float HelpTimerLength = 0;

    // Logs "HelpfullAdsManager is not initialized" and gives null when there is none.
    static HelpfullAdsManager* Instance();

    void Awake() override { ForceInstance(this); }
    void Fields(Engine::FieldVisitor& v) override { v.Field("HelpTimerLength", HelpTimerLength); }
};
