/*
 * Turns each call into a journal row and sends nothing itself. Enum values become text on the way
 * in, and the one piece of state beside the journal is the initialised flag.
 */
#include "platform/game_analytics.h"

#include "platform/services/shared.h"

namespace Engine {

const char* ToString(GameAnalyticsAdAction action) {
    switch (action) {
    case GameAnalyticsAdAction::Clicked: return "clicked";
    case GameAnalyticsAdAction::Show: return "show";
    case GameAnalyticsAdAction::FailedShow: return "failedShow";
    case GameAnalyticsAdAction::RewardReceived: return "rewardReceived";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // case, a compiler can still warn when a new enumerator lacks a name.
    return "?";
}

const char* ToString(GameAnalyticsAdType type) {
    switch (type) {
    case GameAnalyticsAdType::Video: return "video";
    case GameAnalyticsAdType::RewardedVideo: return "rewardedVideo";
    case GameAnalyticsAdType::Playable: return "playable";
    case GameAnalyticsAdType::Interstitial: return "interstitial";
    case GameAnalyticsAdType::OfferWall: return "offerWall";
    case GameAnalyticsAdType::Banner: return "banner";
    }
    return "?";
}

GameAnalytics& GameAnalytics::Shared() { return Services::SharedInstance<GameAnalytics>(); }

void GameAnalytics::Initialize() {
    journal_.Add({{"call", "Initialize"}});
    initialized_ = true;
}

void GameAnalytics::AddAdEvent(GameAnalyticsAdAction action, GameAnalyticsAdType type, const std::string& adSdkName,
                               const std::string& placement) {
    // The flag is recorded, not enforced: an event added before Initialize still gets its row,
    // with `initialized` false.
    journal_.Add({{"call", "AddAdEvent"},
                  {"action", ToString(action)},
                  {"adType", ToString(type)},
                  {"adSdkName", adSdkName},
                  {"placement", placement},
                  {"initialized", initialized_}});
}

void GameAnalytics::RequestTrackingAuthorization(const TrackingAuthorizationListeners&) {
    journal_.Add({{"call", "RequestTrackingAuthorization"}, {"answered", false}});
}

}  // namespace Engine
