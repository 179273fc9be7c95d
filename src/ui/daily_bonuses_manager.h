// The daily bonuses panel's manager as far as the calendar's day tiles read
// it: the index of the next bonus to pay and the moment of the last payment,
// shared with the calendar through the profile.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <cstdint>

class DailyBonusesManager : public Engine::Component, public Game::GlobalComponent::Singleton<DailyBonusesManager> {
public:
    static constexpr const char* bonusReceivingTimeKey = "BonusReceiving";
    static constexpr const char* currentBonusIndexKey = "BonusIndex";

    int currentBonusIndex = 0;
    int todayBonusIndex = 0;
    int64_t bonusReceivingTime = 0;
    bool inited = false;

    // Found by a scene search when none is recorded.
    static DailyBonusesManager* instance() { return InstanceOrFind(); }

    void Awake() override { Init(); }
    // Reads the saved index and time, only in the scene of build index 1 (the
    // menu); elsewhere the manager stays uninitialised and the index reads 0.
    void Init();
};
