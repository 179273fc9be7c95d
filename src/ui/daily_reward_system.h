// The seven-day reward calendar of the menu: one day becomes claimable 24
// hours after the last claim (or day change), a claim adds the day's items to
// the owned items and offers 50 extra gems for a rewarded video, and after the
// last day the cycle starts again. The advert facade waits for it before it
// shows the banner.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/time/calendar.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {
class Button;
class Image;
class Sprite;
class Text;
}  // namespace Engine
namespace Game::Items {
class GameItem;
}

class DailyRewardSystem;

// One day of the calendar and of the daily bonuses panel; the calendar grants
// only ItemReward.
struct DailyBonus {
    Engine::Ref<Engine::Sprite> Icon;
    Engine::Ref<Engine::Sprite> ReceivedIcon;
    int Money = 0;
    int Gems = 0;
    Engine::Ref<Game::Items::GameItem> Item;
    std::vector<Engine::Ref<Game::Items::GameItem>> ItemReward;

    void Fields(Engine::FieldVisitor& v);
};

// The view of one day: its number, picture and claim button.
class DayUI : public Engine::Component {
public:
    Engine::Ref<Engine::Text> dayButtonText;
    Engine::Ref<Engine::Button> claimButton;
    int dayNumber = 0;
    Engine::Ref<Engine::Image> DayImage;
    Engine::Ref<DailyRewardSystem> rewardSystem;

    void Fields(Engine::FieldVisitor& v) override;
    void SetDayInfo(int day, bool isClaimable, DailyRewardSystem* system);
    void ClaimButtonClicked();
};

// A day tile of the daily bonuses panel: lit and ticked once the panel's
// bonus index has reached it, dimmed behind its mask before.
class DailyRewardWindow : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> checkIcon;
    Engine::Ref<Engine::GameObject> maskPanel;
    Engine::Ref<Engine::Sprite> onSprite;
    Engine::Ref<Engine::Sprite> offSprite;
    Engine::Ref<Engine::Image> backgroundImage;
    int windowIndex = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void OnEnable() override { CheckAvailability(); }
    void CheckAvailability();
};

// Lets the daily bonuses panel open by itself again.
class DailyRewardReset : public Engine::Component {
public:
    void Start() override;
};

class DailyRewardSystem : public Engine::Component, public Game::GlobalComponent::Singleton<DailyRewardSystem> {
public:
    static constexpr int ExtraGemsCode = 101;
    static constexpr int ExtraGems = 50;

    // Some day is claimable; set when a claimable day view is built.
    static bool& DailyRewardAvailable();

    int totalDays = 7;
    int currentDay = 1;
    Engine::DateTime lastClaimedDate;
    std::vector<bool> claimedDays;
    int64_t bonusReceivingTime = 0;
    Engine::Ref<Engine::GameObject> dayPrefab;
    Engine::Ref<Engine::Transform> daysParent;
    std::vector<DailyBonus> Bonuses;
    std::vector<Engine::Ref<Engine::Sprite>> DaysSprites;
    std::vector<Engine::Ref<Engine::GameObject>> DayTexts;
    Engine::Ref<Engine::GameObject> DailyRewardPanel;
    Engine::Ref<Engine::GameObject> GemsRewardObj;
    // The player has watched or closed the extra-gems offer.
    bool RewardPanelShown = false;

    static DailyRewardSystem* instance() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    // The surviving calendar; a second copy destroys its object.
    void Awake() override { ClaimInstance(this, true); }
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void ClaimReward(int day);
    void AddExtraGemButton();
    void CloseGemRewardObj();
    const DailyBonus& GetTodayBonus(int day) const { return Bonuses.at(static_cast<size_t>(day - 1)); }

    // The saved progress: "CurrentDay" and "LastClaimedDate" (fixed culture,
    // to the second; unparseable reads as the earliest date, missing as now).
    void LoadProgress();
    void SaveProgress();
    // At least 24 hours since the last claim or day change: one day on.
    void CheckForNewDay();
    void BuildDayViews();

private:
    void ResetCycle();
    void OnRewardedDone();
    DayUI* ViewOf(int day) const;

    // The views of the last build (the old ones are destroyed at the frame's end).
    std::vector<Engine::Ref<DayUI>> views_;
    size_t listener_ = 0;
    bool listening_ = false;
};
