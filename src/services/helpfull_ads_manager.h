// What the game needs of the rewarded-help manager so far: its instance and
// the cooldown after an answer. The adverts issue completes it in place.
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
