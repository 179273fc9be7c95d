// The rewarded help offers of a game scene: the helps placed under the
// manager, the help of the current offer, whether the player accepted it, and
// the cooldown after an answer.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <functional>
#include <string>
#include <vector>

enum class HelpfullAdsType {
    None = 0,
    Heal = 1,
    Time = 2,
    Stamina = 3,
    VehicleRepair = 4,
    Money = 5,
    Ammo = 6,
    FreeMoney = 7,
    FreeGems = 8,
    Ressurect = 15
};
const char* NameOf(HelpfullAdsType type);

// The base of every help: the offer text, its kind and what it grants.
class HelpfulAds : public Engine::Component {
public:
    std::string Message;

    void Fields(Engine::FieldVisitor& v) override { v.Field("Message", Message); }
    virtual HelpfullAdsType HelpType() const { return HelpfullAdsType::None; }
    virtual void HelpAccepted() {}
};

class HelpfullAdsManager : public Engine::Component, public Game::GlobalComponent::Singleton<HelpfullAdsManager> {
public:
    // Seconds after an answer before the next offer.
    float HelpTimerLength = 0;
    // Every help under the manager's object, collected at creation.
    std::vector<Engine::Ref<HelpfulAds>> helps;
    // Game time of the last answer.
    float lastHelpTime = 0;
    // The player said yes and the video is playing.
    bool helpAccepted = false;
    // The help of the current offer.
    Engine::Ref<HelpfulAds> lastHelpfulAds;

    // Logs "HelpfullAdsManager is not initialized" and gives null when there is none.
    static HelpfullAdsManager* Instance();

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override { v.Field("HelpTimerLength", HelpTimerLength); }

    // The cooldown is over and a rewarded video can be asked for.
    bool IsReady() const;
    void ResetHelp() { lastHelpfulAds.Reset(); }
    HelpfulAds* GetAdsByType(HelpfullAdsType helpType) const;
    // Offers the help of that kind; the callback, when given, learns whether
    // it was granted.
    void OfferAssistance(HelpfullAdsType kind, const std::function<void(bool)>& result = {});
};
