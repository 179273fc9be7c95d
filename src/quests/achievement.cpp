/*
 * Drives achievements from hub events to payout: the listener each kind adds in Subscribe filters
 * an event, changes the kind's progress and, at the goal, calls AchievComplite. That call saves
 * through the virtual SaveAchiev, so a kind's extra lists or derived counter are written along
 * with the record. Tiered kinds keep a second value, the tier in the preferences, which is brought
 * into line with the record after each load. Init sets starting values that LoadAchiev then
 * replaces, so loading has to come after it.
 */
#include "quests/achievement.h"

#include "core/base_profile.h"
#include "core/game_manager.h"
#include "core/point_sound_manager.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "quests/game_event_manager.h"
#include "quests/qwest_hud.h"
#include "ui/ui_game.h"
#include "vehicles/drivable_tank.h"
#include "vehicles/vehicle_list_names.h"
#include "vehicles/vehicle_status.h"

#include <algorithm>
#include <cmath>

namespace Game::GlobalComponent::Qwest {

using Game::Vehicle::DrivableVehicle;
using Game::Vehicle::VehicleList;

namespace {

const char* CarName(VehicleList car) { return Game::Vehicle::VehicleListName(car); }

// These names are compared with the text that PickUpCollectionEvent carries, so a changed spelling
// here would stop a finished set from being recognised.
const char* CollectionName(CollectionPickUpsManager::CollectionTypes type) {
    switch (type) {
    case CollectionPickUpsManager::CollectionTypes::Biceps: return "Biceps";
    case CollectionPickUpsManager::CollectionTypes::Rope: return "Rope";
    case CollectionPickUpsManager::CollectionTypes::Hook: return "Hook";
    }
    return "?";
}

// Gives None both for no vehicle and for one without a specific part, so a caller that must tell
// them apart has to test the pointer as well.
VehicleList NameOf(const DrivableVehicle* vehicle) {
    if (!vehicle) return VehicleList::None;
    const Game::Vehicle::VehicleSpecific* part = vehicle->VehicleSpecificPrefab.Get();
    return part ? part->Name : VehicleList::None;
}

void Warn(const Achievement& a, const char* what) {
    Engine::Debug::LogWarning("Achievement \"" + a.achievementName + "\" completed without " + what);
}

}  // namespace

// ---------------------------------------------------------------- the base

void Achievement::Fields(Engine::FieldVisitor& v) {
    v.Field("achievementName", achievementName);
    v.Field("achievementDiscription", achievementDiscription);
    v.Field("achievementPicture", achievementPicture);
    v.Field("achiveParams", achiveParams);
    v.Field("Rewards", Rewards);
}

GameEventManager& Achievement::Hub() { return GameEventManager::Instance(); }

void Achievement::Init() {
    Subscribe();
    InitProgress();
}

void Achievement::InitProgress() { achiveParams = SaveLoadAchievmentStruct(false, 0, 0); }

void Achievement::SaveAchiev() { BaseProfile::StoreValue(achiveParams, achievementName); }

// Returns whether the record could be read, which lets the kinds with more to load log the failure
// and still go on.
bool Achievement::LoadRecord() {
    try {
        achiveParams = BaseProfile::ResolveValue(achievementName, achiveParams);
        return true;
    } catch (const NotInitializedError&) {
        // A store that is not ready says nothing about the saved record. Falling through to the
        // handler below would replace real progress with the initial one, so this error goes to
        // the caller.
        throw;
    } catch (const std::exception&) {
        // Both calls are virtual: the kind resets its own state first, then saves it with its
        // lists. In the other order the failed state would be written back.
        InitProgress();
        SaveAchiev();
        return false;
    }
}

void Achievement::LoadAchiev() { LoadRecord(); }

void Achievement::AchievComplite() {
    // Set before the save, so the stored record already says done when the reward is paid further
    // down.
    achiveParams.isDone = true;
    SaveAchiev();

    Game::UI::UIGame* hud = Game::UI::UIGame::Instance();
    if (Engine::GameObject* popup = hud ? hud->achievmentUI.Get() : nullptr) {
        popup->SetActive(true);
        if (Engine::Transform* picture = popup->transform().Find("Picture")) {
            if (Engine::Sprite* sprite = achievementPicture.Get()) {
                if (auto* image = picture->GetGameObject()->GetComponent<Engine::Image>()) image->SetSprite(sprite);
            } else {
                // Without a sprite the picture object is hidden, so the popup does not show an
                // image that belongs to something else.
                picture->GetGameObject()->SetActive(false);
            }
        }
        if (Engine::Transform* name = popup->transform().Find("AchevmentNameText"))
            if (auto* text = name->GetGameObject()->GetComponent<Engine::Text>()) text->SetText(achievementName);
    } else {
        Warn(*this, "the HUD's achievement popup");
    }

    if (PointSoundManager* sounds = PointSoundManager::Instance()) {
        PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
        ::Player* player = access ? access->Player() : nullptr;
        // With no player to be found the sound plays at the world's origin.
        sounds->PlaySoundAtPoint(player ? player->transform().Position() : Engine::Vector3(),
                                 TypeOfSound::GetAchievment);
    } else {
        Warn(*this, "the positional sounds");
    }

    Rewards.GiveReward();

    if (QwestCompletePanel* panel = QwestCompletePanel::InstanceOrNull()) {
        // The completion belongs to no mission, so the panel's mission is cleared before it is
        // shown.
        panel->SetMission(nullptr);
        panel->ShowCompletedQwestInfo(UnlockedHeader, Rewards);
    } else {
        Warn(*this, "the completion panel");
    }
}

// ---------------------------------------------------------------- tiered kinds

void TieredAchievement::Fields(Engine::FieldVisitor& v) {
    Achievement::Fields(v);
    v.Field("killtarget", killtarget);
    v.Field("rewardvalue", rewardvalue);
    v.Field("num", num);
}

bool TieredAchievement::HasTables() const {
    if (!killtarget.empty() && !rewardvalue.empty()) return true;
    Engine::Debug::LogWarning("Achievement \"" + achievementName + "\" has no targets or rewards");
    return false;
}

int32_t TieredAchievement::StoredTier() const { return Engine::Preferences::GetInt(PreferenceKey(), 0); }
void TieredAchievement::StoreTier(int32_t tier) const { Engine::Preferences::SetInt(PreferenceKey(), tier); }

// Holds the tier inside the table, so a tier past the end pays the last reward: tier 7 with three
// rewards reads index 2. The table must not be empty, which the callers check with HasTables
// first.
int32_t TieredAchievement::RewardAt(int32_t tier) const {
    auto last = static_cast<int32_t>(rewardvalue.size()) - 1;
    return rewardvalue[static_cast<size_t>(std::clamp(tier, 0, last))];
}

// Works on the record already in memory, since the asset outlives a scene. A tier still in
// progress keeps its counter and target, and only the reward is set again.
void TieredAchievement::InitProgress() {
    if (!HasTables()) return;
    num = std::max(StoredTier(), 0);
    auto rewards = static_cast<int32_t>(rewardvalue.size());
    auto targets = static_cast<int32_t>(killtarget.size());
    // A stored tier can lie beyond the rewards, for instance 5 with three of them. It is pulled
    // back to 2 and stored again, so that the preference and num agree.
    if (num >= rewards) {
        num = rewards - 1;
        StoreTier(num);
    }
    Rewards.MoneyReward = RewardAt(num);
    if (achiveParams.achiveCounter < achiveParams.achiveTarget) return;  // a tier in progress
    if (num >= targets - 1) return;                                      // the last tier is reached
    num += 1;
    StoreTier(num);
    achiveParams.achiveTarget = killtarget[static_cast<size_t>(std::min(num, targets - 1))];
    Rewards.MoneyReward = RewardAt(num);
    // The new target was put into achiveParams just above and is read here before the whole record
    // is replaced. The counter starts from zero.
    achiveParams = SaveLoadAchievmentStruct(false, 0, achiveParams.achiveTarget);
}

// The order matters: InitProgress may have moved num on, and only the loaded counter tells the
// real tier. With targets 10 and 50, a 0/0 record takes Init to tier 1, and a loaded counter of 0
// brings it back to tier 0 and target 10.
void TieredAchievement::LoadAchiev() {
    LoadRecord();
    SyncTierWithRecord();
}

// With targets 10, 50 and 100, a counter of 50 passes the first two and stands in tier 2 with
// target 100. A counter of 100 stays in tier 2 as well, because the search stops at the last tier.
// The target and the reward are taken from the tables again, so changed tables apply to old
// records too.
void TieredAchievement::SyncTierWithRecord() {
    if (!HasTables()) return;
    int32_t tier = 0;
    auto last = static_cast<int32_t>(killtarget.size()) - 1;
    while (tier < last && achiveParams.achiveCounter >= killtarget[static_cast<size_t>(tier)]) ++tier;
    num = tier;
    if (StoredTier() != tier) StoreTier(tier);
    achiveParams.achiveTarget = killtarget[static_cast<size_t>(tier)];
    Rewards.MoneyReward = RewardAt(tier);
}

void TieredAchievement::CountStep() {
    // After the last tier the counter stays at its target, so this test ends the counting and the
    // last reward is not paid again. A target of zero counts nothing either.
    if (achiveParams.achiveCounter >= achiveParams.achiveTarget) return;
    achiveParams.achiveCounter += 1;
    if (achiveParams.achiveCounter < achiveParams.achiveTarget) return;
    // Has to run before the tier moves on, because it pays the reward now in Rewards. With targets
    // 10 and 50, the tenth step pays tier 0, then num becomes 1 and the target 50, while the
    // counter stays at 10.
    AchievComplite();
    if (!HasTables()) return;
    auto last = static_cast<int32_t>(killtarget.size()) - 1;
    if (StoredTier() >= last) return;
    num += 1;
    StoreTier(num);
    achiveParams.achiveTarget = killtarget[static_cast<size_t>(std::clamp(num, 0, last))];
    Rewards.MoneyReward = RewardAt(num);
}

// Counts kills by the player of anything but a vehicle. A null killer fails the cast and is not
// counted.
void KillAchievement::Subscribe() {
    Hub().NpcKilledEvent.AddFor(this, [this](Engine::Vector3, Faction, HitEntity* victim, HitEntity* killer) {
        if (dynamic_cast<Game::Vehicle::VehicleStatus*>(victim)) return;
        if (!dynamic_cast<::Player*>(killer)) return;
        CountStep();
    });
}

// Any cause of death is one step, unlike SuicideAchievment, which looks at the cause.
void DieAchievment::Subscribe() {
    Hub().PlayerDeadEvent.AddFor(this, [this](SuicideAchievment::DethType) { CountStep(); });
}

// One step for each event, whatever level it carries.
void GetLevellAchievement::Subscribe() {
    Hub().GetLevelEvent.AddFor(this, [this](int) { CountStep(); });
}

void GetStoreAchievement::Subscribe() {
    Hub().GetShopEvent.AddFor(this, [this] { CountStep(); });
}

// ---------------------------------------------------------------- car thief

void CarThiefAchievement::Fields(Engine::FieldVisitor& v) {
    TieredAchievement::Fields(v);
    v.Field("vehicleList", vehicleList);
    v.Field("carsYouNeed", carsYouNeed);
}

void CarThiefAchievement::Init() {
    Engine::Debug::Log("InitCalled CarThiefAchievement");
    TieredAchievement::Init();
}

void CarThiefAchievement::Subscribe() {
    Hub().GetIntoVehicle.AddFor(this, [this](DrivableVehicle* vehicle) { OnGetIntoVehicle(vehicle); });
}

void CarThiefAchievement::InitProgress() {
    TieredAchievement::InitProgress();
    vehicleList = carsYouNeed;
}

// The remaining cars have their own key beside the record. AchievComplite reaches this override
// too, so a completed tier stores the list along with the counter.
void CarThiefAchievement::SaveAchiev() {
    TieredAchievement::SaveAchiev();
    BaseProfile::StoreArray(carsYouNeed, achievementName + "CarsList");
}

// Does the base's two steps itself, as the list is read between them and depends on the loaded
// isDone.
void CarThiefAchievement::LoadAchiev() {
    if (!LoadRecord() && GameManager::ShowDebugs) Engine::Debug::Log("Oops achiveParams");
    if (!achiveParams.isDone)
        if (auto stored = BaseProfile::ResolveArray<VehicleList>(achievementName + "CarsList")) carsYouNeed = *stored;
    SyncTierWithRecord();
}

void CarThiefAchievement::OnGetIntoVehicle(DrivableVehicle* vehicle) {
    Engine::Debug::Log("ApnaEventHy");
    VehicleList car = NameOf(vehicle);
    auto it = std::find(carsYouNeed.begin(), carsYouNeed.end(), car);
    // A missing vehicle is named None, which a list could contain, so the pointer is tested too.
    if (!vehicle || it == carsYouNeed.end()) return;
    if (GameManager::ShowDebugs) Engine::Debug::Log(std::string("Dude, You stole my ") + CarName(car));
    // Removed before the step is counted, so that a save made by a completing tier no longer has
    // this car. One entry goes at a time: a car listed twice takes two rides.
    carsYouNeed.erase(it);
    CountStep();
}

// ---------------------------------------------------------------- suicide

const char* SuicideAchievment::NameOf(DethType type) {
    for (const auto& [value, name] : ZarpoEnumInfo<DethType>::Members())
        if (value == type) return name;
    return "?";
}

void SuicideAchievment::Fields(Engine::FieldVisitor& v) {
    Achievement::Fields(v);
    v.Field("DeathList", DeathList);
    v.Field("deathYouNeed", deathYouNeed);
}

void SuicideAchievment::Subscribe() {
    Hub().PlayerDeadEvent.AddFor(this, [this](DethType type) { OnPlayerDead(type); });
}

// The target is the number of causes in the list at this moment: three causes start at 0 of 3.
void SuicideAchievment::InitProgress() {
    DeathList = deathYouNeed;
    achiveParams = SaveLoadAchievmentStruct(false, 0, static_cast<int32_t>(deathYouNeed.size()));
}

void SuicideAchievment::SaveAchiev() {
    Achievement::SaveAchiev();
    BaseProfile::StoreArray(deathYouNeed, achievementName + "deathYouNeed");
}

void SuicideAchievment::LoadAchiev() {
    if (!LoadRecord() && GameManager::ShowDebugs) Engine::Debug::Log("Oops achiveParams");
    if (auto stored = BaseProfile::ResolveArray<DethType>(achievementName + "deathYouNeed")) {
        deathYouNeed = *stored;
        return;
    }
    Engine::Debug::Log("Oops, No dethYouNeed");
    // A list saved empty reads as none: a done achievement has no cause left
    // to suffer, or it would pay again.
    if (achiveParams.isDone) deathYouNeed.clear();
}

// A cause that is not in the list, or was already suffered, is only logged. The matching one is
// removed before AchievComplite, so the save there writes the shortened list. Once the list is
// empty nothing matches any more, and completion cannot come a second time from here.
void SuicideAchievment::OnPlayerDead(DethType type) {
    Engine::Debug::Log(std::string("deth = ") + NameOf(type));
    auto it = std::find(deathYouNeed.begin(), deathYouNeed.end(), type);
    if (it == deathYouNeed.end()) return;
    deathYouNeed.erase(it);
    achiveParams.achiveCounter += 1;
    if (deathYouNeed.empty()) AchievComplite();
}

// ---------------------------------------------------------------- taxi

void TaxiDriverAchievement::Subscribe() {
    GameEventManager& hub = Hub();
    hub.GetIntoVehicle.AddFor(this, [this](DrivableVehicle* vehicle) {
        if (NameOf(vehicle) == VehicleList::Taxi) isTimerOn = true;
    });
    hub.GetOutVehicleEvent.AddFor(this, [this](DrivableVehicle*) { isTimerOn = false; });
    hub.PlayerDeadEvent.AddFor(this, [this](SuicideAchievment::DethType) { isTimerOn = false; });
}

// Also resets timeLeft, because SaveAchiev derives the counter from it: a failed load must save 0
// seconds driven.
void TaxiDriverAchievement::InitProgress() {
    timeLeft = StartTime;
    achiveParams = SaveLoadAchievmentStruct(false, 0, StartTime);
}

void TaxiDriverAchievement::SaveAchiev() {
    // The counter does not follow the timer and is worked out only on saving. With 599.4 seconds
    // left it becomes 600 - 599 = 1, so a second just begun counts as driven, and loading resumes
    // from 599.
    achiveParams.achiveCounter = StartTime - static_cast<int32_t>(std::trunc(timeLeft));
    Achievement::SaveAchiev();
}

void TaxiDriverAchievement::LoadAchiev() {
    if (!LoadRecord() && GameManager::ShowDebugs) Engine::Debug::Log("Oops achiveParams");
    timeLeft = static_cast<float>(StartTime - achiveParams.achiveCounter);
}

void TaxiDriverAchievementHandler::LateUpdate() {
    TaxiDriverAchievement* taxi = taxiAchievement.Get();
    if (!taxi || !taxi->isTimerOn) return;
    taxi->timeLeft -= Engine::Time::DeltaTime();
    if (taxi->timeLeft > 0) return;
    // Switched off before completing, so that the following frames of the same ride do not
    // complete it again.
    taxi->isTimerOn = false;
    taxi->AchievComplite();
}

void TaxiDriverAchievementHandler::OnDestroy() {
    // The asset outlives the scene and this handler. A timer left on would run in the next scene
    // before the hero has entered a taxi.
    if (TaxiDriverAchievement* taxi = taxiAchievement.Get()) taxi->isTimerOn = false;
}

// ---------------------------------------------------------------- collections

void CollectionAchievement::Fields(Engine::FieldVisitor& v) {
    Achievement::Fields(v);
    v.Field("collectionType", collectionType);
}

// The hub's event for the whole set completes the achievement, whereas the manager's events only
// keep the shown counts up to date. The counter reaching its target therefore triggers nothing by
// itself.
void CollectionAchievement::Subscribe() {
    Hub().PickUpCollectionEvent.AddFor(this, [this](const std::string& collection) {
        if (collection == CollectionName(collectionType)) AchievComplite();
    });
    CollectionPickUpsManager* manager = CollectionPickUpsManager::Instance();
    if (!manager) return;  // a scene without collectible sets
    manager->OnManagerInitAction.AddFor(this, [this] {
        // Looks the manager up again when the event comes instead of keeping the pointer from the
        // time of subscribing.
        if (CollectionPickUpsManager* live = CollectionPickUpsManager::Instance()) ReadCounts(*live);
    });
    manager->OnElementTakenEvent.AddFor(this, [this](CollectionPickUpsManager::CollectionTypes type) {
        if (type == collectionType) achiveParams.achiveCounter += 1;
    });
}

void CollectionAchievement::InitProgress() {
    Achievement::InitProgress();
    // A manager that has already started raised its start-up event before we listened.
    if (CollectionPickUpsManager* manager = CollectionPickUpsManager::Instance(); manager && manager->initialized)
        ReadCounts(*manager);
}

// Overwrites both numbers rather than adding to them, so reading twice does no harm. A type
// missing from a table counts as zero.
void CollectionAchievement::ReadCounts(const CollectionPickUpsManager& manager) {
    auto total = manager.totalAmmount.find(collectionType);
    auto count = manager.countAmmount.find(collectionType);
    achiveParams.achiveTarget = total == manager.totalAmmount.end() ? 0 : total->second;
    achiveParams.achiveCounter = count == manager.countAmmount.end() ? 0 : count->second;
}

// ---------------------------------------------------------------- sinking tank

void DrownTankAchievement::Subscribe() {
    Hub().VehicleDrawingEvent.AddFor(this, [this](DrivableVehicle* vehicle) {
        // A vehicle of another kind, or none, fails the cast. There is no counter: one tank is
        // enough.
        if (dynamic_cast<Game::Vehicle::DrivableTank*>(vehicle)) AchievComplite();
    });
}

// TieredAchievement is absent because its PreferenceKey is pure virtual, and CollectionAchievement
// is represented by its three subclasses.
ENGINE_REGISTER(Achievement);
ENGINE_REGISTER(KillAchievement);
ENGINE_REGISTER(DieAchievment);
ENGINE_REGISTER(GetLevellAchievement);
ENGINE_REGISTER(GetStoreAchievement);
ENGINE_REGISTER(CarThiefAchievement);
ENGINE_REGISTER(SuicideAchievment);
ENGINE_REGISTER(TaxiDriverAchievement);
ENGINE_REGISTER(TaxiDriverAchievementHandler);
ENGINE_REGISTER(GetVorlanCollectionAchievement);
ENGINE_REGISTER(GetTalvoroCollectionAchievement);
ENGINE_REGISTER(GetOvalisCollectionAchievement);
ENGINE_REGISTER(DrownTankAchievement);
ENGINE_REGISTER(AchievementData);

}  // namespace Game::GlobalComponent::Qwest
