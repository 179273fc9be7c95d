/*
 * Runs the reward calendar and the tiles of the bonuses panel. Start loads the progress, moves the
 * day on when 24 hours have passed, then builds one view per day; a view's button leads through
 * DayUI to ClaimReward, which pays, saves and switches that view off. The calendar keeps its
 * progress in the preferences and writes the bonus index and time to the profile, where
 * DailyBonusesManager picks them up. The extra gems take a separate path: a RewardedGrant request,
 * paid when the completion event returns.
 */
#include "ui/daily_reward_system.h"

#include "core/base_profile.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "services/files_ads_manager.h"
#include "services/rewarded_grant.h"
#include "ui/daily_bonuses_manager.h"
#include "ui/game_item.h"
#include "ui/player_info_manager.h"
#include "ui/shop_manager.h"

using Engine::DateTime;
using Engine::Preferences;
using Game::GlobalComponent::BaseProfile;

ENGINE_REGISTER(DailyRewardSystem, {
    t.methods["AddExtraGemButton"] = ENGINE_METHOD(DailyRewardSystem, AddExtraGemButton);
    t.methods["CloseGemRewardObj"] = ENGINE_METHOD(DailyRewardSystem, CloseGemRewardObj);
});
ENGINE_REGISTER(DailyRewardWindow);
ENGINE_REGISTER(DailyRewardReset);
ENGINE_REGISTER(DayUI, { t.methods["ClaimButtonClicked"] = ENGINE_METHOD(DayUI, ClaimButtonClicked); });

namespace {

constexpr const char* kCurrentDay = "CurrentDay";
constexpr const char* kLastClaimedDate = "LastClaimedDate";

// The index counts from zero while days count from one: day 1 is kept under "claimed0", day 7
// under "claimed6".
std::string ClaimedKey(int index) { return "claimed" + std::to_string(index); }

// The saved text keeps whole seconds; the live value is cut the same way so a
// run and a restart read the same moment.
DateTime ToTheSecond(DateTime t) {
    // The remainder of the ticks is the part below one second: 10:15:30.7 becomes 10:15:30. The
    // kind is passed on so the moment keeps its meaning.
    return DateTime(t.Ticks() - t.Ticks() % Engine::TimeSpan::TicksPerSecond, t.Kind());
}

}  // namespace

// Handed out by reference, so SetDayInfo raises it by plain assignment.
bool& DailyRewardSystem::DailyRewardAvailable() {
    static bool available = false;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { available = false; }), true);
    (void)resetRegistered;
    return available;
}

void DailyBonus::Fields(Engine::FieldVisitor& v) {
    v.Field("Icon", Icon);
    v.Field("ReceivedIcon", ReceivedIcon);
    v.Field("Money", Money);
    v.Field("Gems", Gems);
    v.Field("Item", Item);
    v.Field("ItemReward", ItemReward);
}

// ---------------------------------------------------------------- a day view

void DayUI::Fields(Engine::FieldVisitor& v) {
    v.Field("dayButtonText", dayButtonText);
    v.Field("claimButton", claimButton);
    v.Field("dayNumber", dayNumber);
    v.Field("DayImage", DayImage);
}

void DayUI::SetDayInfo(int day, bool isClaimable, DailyRewardSystem* system) {
    dayNumber = day;
    rewardSystem = system;
    if (dayButtonText) dayButtonText->SetText("Day " + std::to_string(day));
    // Day 1 takes sprite 0. A day beyond the end of the sprite list leaves the prefab's own
    // picture in place.
    if (DayImage && system && day >= 1 && static_cast<size_t>(day) <= system->DaysSprites.size()) {
        DayImage->SetSprite(system->DaysSprites[static_cast<size_t>(day - 1)].Get());
        DayImage->SetNativeSize();
    }
    Engine::Button* button = claimButton.Get();
    if (isClaimable) {
        Engine::Debug::Log("True");
        if (button) {
            button->SetInteractable(true);
            button->gameObject().SetActive(true);
            // Each call with a claimable day adds one more listener, so this branch expects a new
            // view or one whose listeners were removed. The reference is checked at the click
            // because the view may have been destroyed by a rebuild.
            button->onClick.AddListener([self = Engine::Ref<DayUI>(this)] {
                if (DayUI* live = self.Get()) live->ClaimButtonClicked();
            });
        }
        if (system && system->DailyRewardPanel) system->DailyRewardPanel->SetActive(true);
        DailyRewardSystem::DailyRewardAvailable() = true;
    } else {
        Engine::Debug::Log("False");
        if (button) {
            button->SetInteractable(false);
            button->gameObject().SetActive(false);
            button->onClick.RemoveAllListeners();
        }
    }
}

void DayUI::ClaimButtonClicked() {
    if (DailyRewardSystem* system = rewardSystem.Get()) system->ClaimReward(dayNumber);
}

// ---------------------------------------------------------------- the calendar

void DailyRewardSystem::Fields(Engine::FieldVisitor& v) {
    v.Field("totalDays", totalDays);
    v.Field("dayPrefab", dayPrefab);
    v.Field("daysParent", daysParent);
    v.Field("Bonuses", Bonuses);
    v.Field("DaysSprites", DaysSprites);
    v.Field("DayTexts", DayTexts);
    v.Field("DailyRewardPanel", DailyRewardPanel);
    v.Field("GemsRewardObj", GemsRewardObj);
}

// The order matters: the day check compares against the loaded date, and the views depend on the
// day it settles on. A duplicate calendar stops at the first line, so it neither advances nor
// saves the shared progress.
void DailyRewardSystem::Start() {
    if (!IsInstance(this)) return;
    LoadProgress();
    CheckForNewDay();
    BuildDayViews();
}

void DailyRewardSystem::OnEnable() {
    // Keeps one subscription at a time; a second one would overwrite listener_ and leave the first
    // impossible to remove.
    if (listening_) return;
    listener_ = FilesAdsManager::onRewardedAdCompleted().AddFor(this, [this] { OnRewardedDone(); });
    listening_ = true;
}

void DailyRewardSystem::OnDisable() {
    if (!listening_) return;
    FilesAdsManager::onRewardedAdCompleted().Remove(listener_);
    listening_ = false;
}

void DailyRewardSystem::LoadProgress() {
    if (Preferences::HasKey(kCurrentDay)) currentDay = Preferences::GetInt(kCurrentDay, 1);
    // An unparseable date becomes the earliest one, so the check that follows in Start moves one
    // day on and saves a readable date.
    if (Preferences::HasKey(kLastClaimedDate))
        lastClaimedDate = DateTime::TryParseInvariant(Preferences::GetString(kLastClaimedDate)).value_or(DateTime());
    else
        lastClaimedDate = ToTheSecond(DateTime::Now());
}

void DailyRewardSystem::SaveProgress() {
    Preferences::SetInt(kCurrentDay, currentDay);
    Preferences::SetString(kLastClaimedDate, lastClaimedDate.ToInvariantString());
    Preferences::Save();
}

// Moves at most one day per call, however long the gap: after 23:59:59 nothing changes, after 72
// hours day 3 becomes day 4 and not day 6. The 24 hours then count again from now.
void DailyRewardSystem::CheckForNewDay() {
    DateTime now = ToTheSecond(DateTime::Now());
    if ((now - lastClaimedDate).TotalHours() < 24) return;
    ++currentDay;
    // With seven days, day 7 becomes 8 and the cycle restarts at 1. This comes before SaveProgress
    // so that the saved day is never the one past the end.
    if (currentDay > totalDays) ResetCycle();
    lastClaimedDate = now;
    SaveProgress();
}

void DailyRewardSystem::ResetCycle() {
    for (int i = 0; i < totalDays; ++i) Preferences::DeleteKey(ClaimedKey(i));
    currentDay = 1;
    Engine::Debug::Log("Reward cycle reset!");
    // Rebuilt after the claim marks are deleted and the day is back at 1, because the build reads
    // both.
    BuildDayViews();
}

void DailyRewardSystem::BuildDayViews() {
    claimedDays.assign(static_cast<size_t>(std::max(totalDays, 0)), false);
    // The old views live on until the end of the frame; forgetting them now keeps ViewOf from
    // returning one of them.
    views_.clear();
    if (Engine::Transform* parent = daysParent.Get()) {
        std::vector<Engine::Transform*> children = parent->Children();
        for (Engine::Transform* child : children) Engine::Destroy(child->GetGameObject());
    }
    // Filled before the prefab is looked at, so the claim marks are right even when no views can
    // be built.
    for (int i = 0; i < totalDays; ++i)
        claimedDays[static_cast<size_t>(i)] = Preferences::GetInt(ClaimedKey(i), 0) == 1;
    Engine::GameObject* prefab = dayPrefab.Get();
    if (!prefab) return;
    for (int day = 1; day <= totalDays; ++day) {
        Engine::GameObject* view = Engine::Instantiate(prefab, daysParent.Get());
        if (DayUI* ui = view->GetComponent<DayUI>()) {
            views_.emplace_back(ui);
            ui->SetDayInfo(day, currentDay >= day && !claimedDays[static_cast<size_t>(day - 1)], this);
        }
    }
}

// Null when the prefab carries no DayUI or the view has been destroyed; the caller must check.
DayUI* DailyRewardSystem::ViewOf(int day) const {
    for (const auto& view : views_)
        if (DayUI* ui = view.Get(); ui && ui->dayNumber == day) return ui;
    return nullptr;
}

// Pays the current day once. All the refusals come before the first grant, so a refused call
// changes nothing.
void DailyRewardSystem::ClaimReward(int day) {
    if (day != currentDay || day < 1 || day > totalDays) return;
    if (claimedDays.size() == static_cast<size_t>(totalDays) && claimedDays[static_cast<size_t>(day - 1)]) return;
    // The saved mark is asked as well, since claimedDays may not have been filled to totalDays
    // yet.
    if (Preferences::GetInt(ClaimedKey(day - 1), 0) == 1) return;

    // The shop's tables are read and written through its own accessors, so a
    // copy read earlier never overwrites them.
    if (static_cast<size_t>(day) <= Bonuses.size())
        for (const auto& ref : Bonuses[static_cast<size_t>(day - 1)].ItemReward) {
            Game::Items::GameItem* item = ref.Get();
            if (!item) continue;
            int32_t id = item->ID;
            // Adds one stack to the owned amount: 3 owned and a stack of 5 store 8. The amount is
            // read anew for each entry, so an item listed twice is added twice.
            ShopManager::SetBIValue(id, ShopManager::GetBIValue(id, false) + item->ShopVariables.PerStackAmount, false);
        }
    bonusReceivingTime = DateTime::Now().ToFileTime();
    // The index is the claimed day counted from one: claiming day 3 stores 3. DailyBonusesManager
    // reads both values under the same two keys.
    BaseProfile::StoreTogether([&] {
        BaseProfile::StoreValue<int32_t>(currentDay, "BonusIndex");
        BaseProfile::StoreValue<int64_t>(bonusReceivingTime, "BonusReceiving");
    });

    if (DailyRewardPanel) DailyRewardPanel->SetActive(false);
    if (static_cast<size_t>(currentDay) <= DayTexts.size())
        if (Engine::GameObject* text = DayTexts[static_cast<size_t>(currentDay - 1)].Get()) text->SetActive(true);
    if (GemsRewardObj) GemsRewardObj->SetActive(true);
    Engine::Debug::Log("Claimed reward for day " + std::to_string(day));

    if (claimedDays.size() < static_cast<size_t>(totalDays)) claimedDays.resize(static_cast<size_t>(totalDays), false);
    claimedDays[static_cast<size_t>(day - 1)] = true;
    // Only set here; the Save inside SaveProgress writes it out together with the day and the new
    // date.
    Preferences::SetInt(ClaimedKey(day - 1), 1);
    lastClaimedDate = ToTheSecond(DateTime::Now());
    SaveProgress();

    // Hides the button and removes its listeners without rebuilding the other views.
    if (DayUI* view = ViewOf(day)) view->SetDayInfo(day, false, this);
    CheckForNewDay();
}

// The object's name serves as the placement; the code and this component must match again in
// OnRewardedDone.
void DailyRewardSystem::AddExtraGemButton() { RewardedGrant::Request(ExtraGemsCode, *this, Name()); }

void DailyRewardSystem::CloseGemRewardObj() {
    if (GemsRewardObj) GemsRewardObj->SetActive(false);
    RewardPanelShown = true;
}

// Runs on every rewarded completion, including videos other buttons asked for. Pay sorts those
// out, and then the offer stays as it is.
void DailyRewardSystem::OnRewardedDone() {
    bool paid = RewardedGrant::Pay(ExtraGemsCode, *this, [] {
        if (Game::Character::PlayerInfoManager::InstanceOrNull())
            Game::Character::PlayerInfoManager::SetGems(Game::Character::PlayerInfoManager::Gems() + ExtraGems);
    });
    if (!paid) return;
    if (GemsRewardObj) GemsRewardObj->SetActive(false);
    RewardPanelShown = true;
}

// ---------------------------------------------------------------- the bonuses panel's tiles

void DailyRewardWindow::Fields(Engine::FieldVisitor& v) {
    v.Field("checkIcon", checkIcon);
    v.Field("maskPanel", maskPanel);
    v.Field("onSprite", onSprite);
    v.Field("offSprite", offSprite);
    v.Field("backgroundImage", backgroundImage);
    v.Field("windowIndex", windowIndex);
}

void DailyRewardWindow::CheckAvailability() {
    // Without a bonuses panel the index reads 0, as an uninitialised one's does.
    DailyBonusesManager* bonuses = DailyBonusesManager::instance();
    // With a bonus index of 2, the tiles with window index 0, 1 and 2 are lit and tile 3 stays
    // masked. Index 0 still lights a tile whose window index is 0.
    const bool reached = (bonuses ? bonuses->currentBonusIndex : 0) >= windowIndex;
    if (Engine::Image* background = backgroundImage.Get())
        background->SetSprite(reached ? onSprite.Get() : offSprite.Get());
    if (maskPanel) maskPanel->SetActive(!reached);
    if (checkIcon) checkIcon->SetActive(reached);
}

void DailyRewardReset::Start() { BaseProfile::StoreValue<int32_t>(0, "FirstTimeDailyReward"); }
