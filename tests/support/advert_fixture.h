// The advert container as the menu holds it: the prefab controller with the
// advert controller and the files-ads manager under it, woken once set up.
#pragma once

#include "services/ads_controller.h"
#include "services/files_ads_manager.h"
#include "support/engine_fixture.h"

#include <string>

namespace TestSupport {

inline Engine::GameObject* MakeAdvertContainer(EngineTest& test, const std::string& adsKey = "") {
    Engine::GameObject* root = test.Make("Ads");
    root->SetActive(false);
    root->AddComponent<AdsPrefabController>();
    test.Make("AdsController", &root->transform())->AddComponent<AdsController>();
    test.Make("FilesAdsManager", &root->transform())->AddComponent<FilesAdsManager>()->AdsKey = adsKey;
    root->SetActive(true);
    return root;
}

}  // namespace TestSupport
