// The seven-day reward calendar of the menu, as far as the advert facade
// waits for it: whether a day can be claimed and whether the player has
// finished with the extra-gems offer.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

class DailyRewardSystem : public Engine::Component, public Game::GlobalComponent::Singleton<DailyRewardSystem> {
public:
    // Some day is claimable; set when a claimable day view is built.
    static bool& DailyRewardAvailable();
    // The player has watched or closed the extra-gems offer.
    bool RewardPanelShown = false;

    static DailyRewardSystem* instance() { return InstanceOrNull(); }
    // The surviving calendar; a second copy destroys its object.
    void Awake() override { ClaimInstance(this, true); }
};
