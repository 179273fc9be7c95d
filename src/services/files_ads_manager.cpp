#include "services/files_ads_manager.h"

#include "platform/ads.h"

void FilesAdsManager::hideBannerAd() { Engine::Ads::Shared().HideBanner(); }

ENGINE_REGISTER(FilesAdsManager, {});
