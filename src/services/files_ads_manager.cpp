#include "services/files_ads_manager.h"

#include "platform/ads.h"

void FilesAdsManager::hideBannerAd() { Engine::Ads::Shared().HideBanner(); }

void FilesAdsManager::showInterstitialAd(const std::string& where) {
    Engine::Ads& ads = Engine::Ads::Shared();
    if (ads.IsInterstitialReady())
        ads.ShowInterstitial(where);
    else
        ads.LoadInterstitial();
}

ENGINE_REGISTER(FilesAdsManager, {});
