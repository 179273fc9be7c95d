// The rewarded help offers of a game scene: the helps placed under the
// manager, the help of the current offer, whether the player accepted it, and
// the cooldown after an answer.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <functional>
#include <memory>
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

// The help kinds the scenes place under the manager.
class HealingAds : public HelpfulAds {
public:
    float HealProcent = 0.25f;
    void Fields(Engine::FieldVisitor& v) override;
    HelpfullAdsType HelpType() const override { return HelpfullAdsType::Heal; }
    // A player below 0 health is set to 1 first; then it gains the share of
    // its maximum health, and the log shows the whole percentage.
    void HelpAccepted() override;
};

class TimeAds : public HelpfulAds {
public:
    float ProcentTime = 0.25f;
    void Fields(Engine::FieldVisitor& v) override;
    HelpfullAdsType HelpType() const override { return HelpfullAdsType::Time; }
    void HelpAccepted() override;
};

class SecondBreathAds : public HelpfulAds {
public:
    float RecoveryProcent = 0.5f;
    void Fields(Engine::FieldVisitor& v) override;
    HelpfullAdsType HelpType() const override { return HelpfullAdsType::Stamina; }
    void HelpAccepted() override;
};

// The player's last vehicle gains the share of its maximum health.
class RepairAds : public HelpfulAds {
public:
    float RepairProcent = 0.5f;
    void Fields(Engine::FieldVisitor& v) override;
    HelpfullAdsType HelpType() const override { return HelpfullAdsType::VehicleRepair; }
    void HelpAccepted() override;
};

// Money or gems; set to FreeMoney or FreeGems it serves the rewarded-money
// buttons (the free gems themselves are paid by the advert manager).
class MoneyAds : public HelpfulAds {
public:
    HelpfullAdsType AdsType = HelpfullAdsType::Money;
    int AddedMoney = 300;
    bool ByGems = false;
    void Fields(Engine::FieldVisitor& v) override;
    HelpfullAdsType HelpType() const override { return AdsType; }
    void HelpAccepted() override;
};

class AmmoAds : public HelpfulAds {
public:
    HelpfullAdsType HelpType() const override { return HelpfullAdsType::Ammo; }
    // A round of the current ranged weapon's ammunition.
    void HelpAccepted() override;
};

// The caller resurrects the player on the positive answer.
class RessurectAds : public HelpfulAds {
public:
    HelpfullAdsType HelpType() const override { return HelpfullAdsType::Ressurect; }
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
    // The outcome callback of the current offer's caller.
    std::function<void(bool)> lastCallback;

    // Logs "HelpfullAdsManager is not initialized" and gives null when there is none.
    static HelpfullAdsManager* Instance();

    void Awake() override;
    void OnDestroy() override;
    void Fields(Engine::FieldVisitor& v) override { v.Field("HelpTimerLength", HelpTimerLength); }

    // The cooldown is over and a rewarded video can be asked for.
    bool IsReady() const;
    void ResetHelp() { lastHelpfulAds.Reset(); }
    HelpfulAds* GetAdsByType(HelpfullAdsType helpType) const;
    // Offers the help of that kind in the yes/no panel; the callback, when
    // given, learns whether it was granted. A kind the scene has no help of
    // throws "HelpfullAds for <kind> type not found!".
    void OfferAssistance(HelpfullAdsType kind, const std::function<void(bool)>& result = {});
    // The panel's answer: the cooldown starts either way; yes plays a video.
    void SelectionChoosed(bool accepted);
    // The library's reward: grants the accepted help and reports true.
    void CallbackResolver();

private:
    // The accepted help's video ended without a reward or never played.
    void HelpFailed();
    void Report(bool granted);

    // The kind accepted, kept for the free gems the advert manager pays and
    // clears from lastHelpfulAds.
    HelpfullAdsType acceptedKind_ = HelpfullAdsType::None;
    std::vector<std::function<void()>> unsubscribe_;
};
