#include "services/ads_manager.h"

#include "platform/log.h"
#include "services/files_ads_manager.h"

void AdsManager::ShowFullscreenAd(const std::string& where) {
    Engine::Debug::Log("Enetr in Show full Screen Ad function");
    FilesAdsManager* ads = FilesAdsManager::instance();
    if (!ads) {
        Engine::Debug::LogWarning("aaaInterstitial null 2");
        return;
    }
    Engine::Debug::LogWarning("aaaInterstitial req 2");
    ads->showInterstitialAd(where);
}
