// The scene facade of the advert chain: the static entry points that menus,
// HUD and game code use to ask for adverts.
#pragma once

#include <string>

class AdsManager {
public:
    // An interstitial with the placement label (as a rule the asking object's name).
    static void ShowFullscreenAd(const std::string& where);
};
