// The game-analytics library: initialisation and advert events. The
// tracking-authorisation request exists on the iPhone only: off the iPhone
// (always, here) it is journalled and answers nobody.
#pragma once

#include "platform/services/recorder.h"

#include <functional>
#include <string>

namespace Engine {

enum class GameAnalyticsAdAction { Clicked, Show, FailedShow, RewardReceived };
enum class GameAnalyticsAdType { Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };

struct TrackingAuthorizationListeners {
    std::function<void()> notDetermined;
    std::function<void()> restricted;
    std::function<void()> denied;
    std::function<void()> authorized;
};

class GameAnalytics {
public:
    GameAnalytics() = default;
    GameAnalytics(const GameAnalytics&) = delete;
    GameAnalytics& operator=(const GameAnalytics&) = delete;
    static GameAnalytics& Shared();

    void Initialize();
    void AddAdEvent(GameAnalyticsAdAction action, GameAnalyticsAdType type, const std::string& adSdkName,
                    const std::string& placement);
    void RequestTrackingAuthorization(const TrackingAuthorizationListeners& listeners);
    static bool IsIPhone() { return false; }

    bool Initialized() const { return initialized_; }
    const ServiceJournal& Journal() const { return journal_; }

private:
    bool initialized_ = false;
    ServiceJournal journal_{"game_analytics.jsonl"};
};

const char* ToString(GameAnalyticsAdAction action);
const char* ToString(GameAnalyticsAdType type);

}  // namespace Engine
