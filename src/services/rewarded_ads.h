// A button that asks for a rewarded video through the advert facade.
#pragma once

#include "platform/engine.h"
#include "services/ads_manager.h"

class RewardedAds : public Engine::Component {
public:
    void Click();
    // True for a finished video; nothing else follows from it here.
    bool Callback(AdsResult result) { return result == AdsResult::Finished; }
};
