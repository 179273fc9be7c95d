/*
 * Holds one rewarded offer and takes it from question to grant. OfferAssistance picks the help and
 * stores the caller's callback, the panel's answer goes to SelectionChoosed, and a yes with a
 * video ready sets helpAccepted and plays it. The reward then reaches CallbackResolver, which lets
 * the help pay and reports true, while a closed or failed video reaches HelpFailed, which reports
 * false. Both act only while helpAccepted is set and clear it first, so one video is settled once.
 * The helps look up the player, vehicle, timer or economy at the moment they pay and grant nothing
 * if it is absent.
 */
#include "services/helpfull_ads_manager.h"

#include "combat/weapon.h"
#include "combat/weapon_controller.h"
#include "platform/ads.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "quests/qwest_hud.h"
#include "services/ads_manager.h"
#include "ui/in_game_log_manager.h"
#include "ui/player_info_manager.h"
#include "ui/shop_manager.h"
#include "ui/universal_yes_no_panel.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/vehicle_status.h"

#include <stdexcept>

using Engine::Ads;
using Game::Character::PlayerInfoManager;

ENGINE_REGISTER(HelpfullAdsManager, {});
ENGINE_REGISTER(HealingAds);
ENGINE_REGISTER(TimeAds);
ENGINE_REGISTER(SecondBreathAds);
ENGINE_REGISTER(RepairAds);
ENGINE_REGISTER(MoneyAds);
ENGINE_REGISTER(AmmoAds);
ENGINE_REGISTER(RessurectAds);

// Used for the text of the exception in OfferAssistance. The switch has no default, so a compiler
// with switch warnings can point out a new kind that has no name; a number outside the enum reads
// "None".
const char* NameOf(HelpfullAdsType type) {
    switch (type) {
    case HelpfullAdsType::None: return "None";
    case HelpfullAdsType::Heal: return "Heal";
    case HelpfullAdsType::Time: return "Time";
    case HelpfullAdsType::Stamina: return "Stamina";
    case HelpfullAdsType::VehicleRepair: return "VehicleRepair";
    case HelpfullAdsType::Money: return "Money";
    case HelpfullAdsType::Ammo: return "Ammo";
    case HelpfullAdsType::FreeMoney: return "FreeMoney";
    case HelpfullAdsType::FreeGems: return "FreeGems";
    case HelpfullAdsType::Ressurect: return "Ressurect";
    }
    return "None";
}

namespace {

void ZarpoLog(const std::string& text) { Engine::Debug::Log(text); }

Player* CurrentPlayer() {
    PlayerManager* players = PlayerManager::Instance();
    return players ? players->Player() : nullptr;
}

void LogMessage(Game::GlobalComponent::MessageType type, const std::string& text) {
    if (auto* log = Game::GlobalComponent::InGameLogManager::InstanceOrNull()) log->RegisterNewMessage(type, text);
}

void SaveEconomy() {
    if (auto* economy = PlayerInfoManager::InstanceOrNull()) economy->SaveAllInfoValues();
}

}  // namespace

// ---------------------------------------------------------------- the helps

void HealingAds::Fields(Engine::FieldVisitor& v) {
    // This override replaces the base one, so without this call the visitor would not be given
    // Message, the offer text.
    HelpfulAds::Fields(v);
    v.Field("HealProcent", HealProcent);
}

void HealingAds::HelpAccepted() {
    Player* player = CurrentPlayer();
    if (!player) return;
    if (player->Health.Current < 0) player->Health.Current = 1;
    // The share is of the maximum, not of the missing health: with Max 200 and 0.25 the player
    // gains 50. The log line cuts the percentage to a whole number, here "25% ".
    player->AddHealth(player->Health.Max * HealProcent);
    LogMessage(Game::GlobalComponent::MessageType::HealthPack,
               std::to_string(static_cast<int>(HealProcent * 100)) + "% ");
}

void TimeAds::Fields(Engine::FieldVisitor& v) {
    HelpfulAds::Fields(v);
    v.Field("ProcentTime", ProcentTime);
}

// Hands on the fraction itself, 0.25 by default, and leaves the amount of time to the timer
// manager; with no timer manager nothing is added.
void TimeAds::HelpAccepted() {
    if (auto* timer = Game::GlobalComponent::Qwest::QwestTimerManager::InstanceOrNull())
        timer->AddAdditionalTimeOfProcentMaxTime(ProcentTime);
}

void SecondBreathAds::Fields(Engine::FieldVisitor& v) {
    HelpfulAds::Fields(v);
    v.Field("RecoveryProcent", RecoveryProcent);
}

void SecondBreathAds::HelpAccepted() {
    if (Player* player = CurrentPlayer()) player->stats.stamina.Change(player->stats.stamina.Max * RecoveryProcent);
}

void RepairAds::Fields(Engine::FieldVisitor& v) {
    HelpfulAds::Fields(v);
    v.Field("RepairProcent", RepairProcent);
}

// The player need not be in the vehicle. A missing manager, vehicle or status ends the chain with
// null and repairs nothing. With Max 400 and 0.5 the repair is 200, whatever the damage.
void RepairAds::HelpAccepted() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::InstanceOrNull();
    Game::Vehicle::DrivableVehicle* vehicle = access ? access->LastDrivableVehicle.Get() : nullptr;
    if (Game::Vehicle::VehicleStatus* status = vehicle ? vehicle->GetVehicleStatus() : nullptr)
        status->Repair(status->Health.Max * RepairProcent);
}

void MoneyAds::Fields(Engine::FieldVisitor& v) {
    HelpfulAds::Fields(v);
    v.Field("AdsType", AdsType);
    v.Field("AddedMoney", AddedMoney);
    v.Field("ByGems", ByGems);
}

void MoneyAds::HelpAccepted() {
    PlayerInfoManager* economy = PlayerInfoManager::InstanceOrNull();
    if (!economy) return;
    // AddedMoney is the amount in either currency; only money is announced in the game log.
    if (ByGems) {
        economy->AddGems(AddedMoney);
    } else {
        economy->AddMoney(AddedMoney);
        LogMessage(Game::GlobalComponent::MessageType::Money, std::to_string(AddedMoney));
    }
    if (ShopManager* shop = ShopManager::Instance()) shop->UpdateInfo();
}

void AmmoAds::HelpAccepted() {
    Engine::Debug::Log("zarpo-log ammo given !");
    PlayerManager* players = PlayerManager::Instance();
    if (::Player* player = players ? players->Player() : nullptr) player->AddAmmoForCurrentWeapon();
}

// ---------------------------------------------------------------- the manager

HelpfullAdsManager* HelpfullAdsManager::Instance() {
    HelpfullAdsManager* live = InstanceOrNull();
    if (!live) Engine::Debug::Log("HelpfullAdsManager is not initialized");
    return live;
}

void HelpfullAdsManager::Awake() {
    ForceInstance(this);
    helps.clear();
    for (HelpfulAds* help : GetComponentsInChildren<HelpfulAds>(true)) helps.emplace_back(help);
    // A help is ready at once.
    lastHelpTime = Engine::Time::TimeSinceStart() - HelpTimerLength;

    // The reward reaches CallbackResolver from the advert manager's own reward
    // handler, after it, whichever was created first. A video that closes or
    // fails to show is heard here.
    Ads& ads = Ads::Shared();
    // The advert service is shared and calls back later, so the handlers hold a Ref and test it
    // instead of keeping a bare pointer. The removers stored below are run by OnDestroy.
    auto self = Engine::Ref<HelpfullAdsManager>(this);
    auto closed = ads.onRewardedVideoClosed.Add([self] {
        if (HelpfullAdsManager* live = self.Get()) live->HelpFailed();
    });
    auto failed = ads.onRewardedVideoShowFailed.Add([self](const Engine::AdError&) {
        if (HelpfullAdsManager* live = self.Get()) live->HelpFailed();
    });
    unsubscribe_.push_back([closed] { Ads::Shared().onRewardedVideoClosed.Remove(closed); });
    unsubscribe_.push_back([failed] { Ads::Shared().onRewardedVideoShowFailed.Remove(failed); });
}

void HelpfullAdsManager::OnDestroy() {
    for (auto& leave : unsubscribe_) leave();
    unsubscribe_.clear();
}

bool HelpfullAdsManager::IsReady() const {
    // The comparison is strict: with a cooldown of 60 and an answer at 100, a help is ready only
    // after 160. A video must be ready as well, so the end of the cooldown alone is not enough.
    return Engine::Time::TimeSinceStart() > lastHelpTime + HelpTimerLength && AdsManager::IsRewardReady();
}

// The first help of the kind wins, in the order they were collected; a second one of the same kind
// is never reached. Entries whose object is gone are skipped.
HelpfulAds* HelpfullAdsManager::GetAdsByType(HelpfullAdsType helpType) const {
    for (const auto& help : helps)
        if (help && help->HelpType() == helpType) return help.Get();
    return nullptr;
}

void HelpfullAdsManager::OfferAssistance(HelpfullAdsType kind, const std::function<void(bool)>& result) {
    // Ammo passes even during the cooldown and without a video ready; SelectionChoosed still
    // checks for the video after a yes. A refusal here leaves the current offer and its callback
    // untouched.
    if (kind != HelpfullAdsType::Ammo && !IsReady()) {
        ZarpoLog("zarpo-log help not ready");
        if (result) result(false);
        return;
    }
    ResetHelp();
    lastHelpfulAds = GetAdsByType(kind);
    // Thrown before the new callback is stored, so the caller gets the exception and no call to
    // result.
    if (!lastHelpfulAds) throw std::runtime_error(std::string("HelpfullAds for ") + NameOf(kind) + " type not found!");
    lastCallback = result;
    Game::UI::UniversalYesNoPanel* panel = Game::UI::UniversalYesNoPanel::Instance();
    if (!panel) {
        // Nobody can answer: the caller must not wait for ever.
        ZarpoLog("zarpo-log no offer panel");
        Report(false);
        return;
    }
    ZarpoLog("zarpo-log Displaying offer ");
    auto self = Engine::Ref<HelpfullAdsManager>(this);
    panel->DisplayOffer(
        std::nullopt, lastHelpfulAds->Message,
        [self] {
            if (HelpfullAdsManager* live = self.Get()) live->SelectionChoosed(true);
        },
        [self] {
            if (HelpfullAdsManager* live = self.Get()) live->SelectionChoosed(false);
        },
        false);
}

void HelpfullAdsManager::SelectionChoosed(bool accepted) {
    ZarpoLog(std::string("zarpo-log choosen: ") + (accepted ? "True" : "False"));
    lastHelpTime = Engine::Time::TimeSinceStart();
    if (!accepted) {
        Report(false);
        return;
    }
    Ads& ads = Ads::Shared();
    // The video may have gone since the offer was made, and ammo offers never checked for one.
    // Loading starts for a later offer; this one ends with false.
    if (!ads.IsRewardedVideoAvailable()) {
        ZarpoLog("zarpo-log loaded Ad ");
        ads.LoadRewardedVideo();
        Report(false);
        return;
    }
    ZarpoLog("zarpo-log Rewarded shown ! ");
    // Set before the video is asked for, because CallbackResolver and HelpFailed ignore events
    // while the flag is false, even one raised from inside the show call.
    helpAccepted = true;
    acceptedKind_ = lastHelpfulAds ? lastHelpfulAds->HelpType() : HelpfullAdsType::None;
    ads.ShowRewardedVideo(Name());
}

void HelpfullAdsManager::CallbackResolver() {
    ZarpoLog("zarpo-log befor accepted check ");
    if (!helpAccepted) return;
    // Cleared before paying, so a second reward event or the close event that follows finds
    // nothing to settle.
    helpAccepted = false;
    ZarpoLog("zarpo-log Help given... ");
    if (HelpfulAds* help = lastHelpfulAds.Get()) {
        help->HelpAccepted();
        // Saved before the caller is told, so the grant is stored before the callback can do
        // anything else.
        SaveEconomy();
        Report(true);
    } else if (acceptedKind_ == HelpfullAdsType::FreeGems) {
        // The advert manager paid the 35 gems and cleared the offer.
        SaveEconomy();
        Report(true);
    }
    acceptedKind_ = HelpfullAdsType::None;
}

void HelpfullAdsManager::HelpFailed() {
    // The close and failure events also come for videos that belong to other features or are
    // already rewarded; the flag tells those apart.
    if (!helpAccepted) return;
    helpAccepted = false;
    acceptedKind_ = HelpfullAdsType::None;
    Report(false);
}

void HelpfullAdsManager::Report(bool granted) {
    // The callback is optional, and calling an empty std::function would throw.
    if (lastCallback) lastCallback(granted);
}
