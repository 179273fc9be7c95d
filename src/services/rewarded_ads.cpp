/*
 * A click asks for a rewarded video; a result arriving after the button is gone is ignored.
 */
#include "services/rewarded_ads.h"

ENGINE_REGISTER(RewardedAds, { t.methods["Click"] = ENGINE_METHOD(RewardedAds, Click); });

void RewardedAds::Click() {
    AdsManager::ShowRewardAd([self = Engine::Ref<RewardedAds>(this)](AdsResult result) {
        if (RewardedAds* live = self.Get()) live->Callback(result);
    });
}
