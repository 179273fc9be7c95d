/*
 * Holds the player's values in memory, clamps each change, saves a value once it has grown enough
 * and then tells its listeners. Changes and direct sets both end in CallChangeEvents, which does
 * the saving and the telling. InitInfoDictionary has to load the values before SaveAllInfoValues
 * will write them. In the game and menu scenes, listeners on gems and money feed the running
 * totals. LevelManager works on the same values, turning experience into levels and upgrade
 * points.
 */
#include "ui/player_info_manager.h"

#include "core/base_profile.h"
#include "core/game_manager.h"
#include "quests/game_event_manager.h"
#include "quests/qwest_profile.h"
#include "ui/ui_game.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Game::Character {

using GlobalComponent::BaseProfile;

ENGINE_REGISTER(PlayerInfoManager);

namespace {
// Indexed by the enum's value, so the order must match PlayerInfoType. The names also form the
// saved keys; renaming one loses its stored value.
constexpr const char* kTypeNames[PlayerInfoTypeCount] = {
    "Money",           "Gems",           "Experience",      "LvL",
    "VipLvL",          "UpgradePoints",  "AllReceivedGems", "TotalReceivedMoney",
    "TotalSpentMoney", "TotalTimeInGame"};

constexpr PlayerInfoType AllTypes(int i) { return static_cast<PlayerInfoType>(i); }

bool IsGameOrMenu(const std::string& name) { return name == "Game" || name == "Menu"; }
}  // namespace

const char* NameOf(PlayerInfoType type) { return kTypeNames[static_cast<int>(type)]; }

// ---------------------------------------------------------------- InfoItem

long long PlayerInfoManager::InfoItem::ClampToInt(long long v) { return std::clamp<long long>(v, INT_MIN, INT_MAX); }

// With multiplier 10, VIP level 3 and amount 250, the bonus is 10 x 3 x 250 / 100 = 75 and the
// result 325. Clamping in double keeps the cast to int defined for huge results.
int PlayerInfoManager::InfoItem::VipAmount(int amount, float vipMultipler, int vipLevel) {
    float bonus = vipMultipler * static_cast<float>(vipLevel);
    bonus = bonus * static_cast<float>(amount);
    bonus = bonus / 100.0f;
    float result = bonus + static_cast<float>(amount);
    return static_cast<int>(std::clamp(std::trunc(static_cast<double>(result)), double(INT_MIN), double(INT_MAX)));
}

void PlayerInfoManager::InfoItem::Change(int amount, bool useVip, int vipLevel) {
    if (useVip) amount = VipAmount(amount, vipMultipler, vipLevel);
    // This is the amount asked for, after any VIP bonus but before the bounds apply. Gems at
    // 999990 plus 50 stop at 1000000, yet 50 is recorded here.
    lastValueChange = amount;
    // In 64 bits: money near its maximum plus a large reward must not wrap.
    long long next = static_cast<long long>(currentValue) + amount;
    currentValue = static_cast<int>(std::clamp<long long>(next, minValue, maxValue));
}

// ---------------------------------------------------------------- defaults

PlayerInfoManager::InfoItem PlayerInfoManager::DefaultItem(PlayerInfoType type) {
    switch (type) {
    // The last argument is the growth needed before a change is saved: 1000 for money, against 1
    // for gems.
    case PlayerInfoType::Money: return InfoItem(0, 0, MoneyMaxValue, MoneyVipMultipler, 1000);
    case PlayerInfoType::Gems: return InfoItem(0, 0, UniversalMaxValue, 1, 1);
    case PlayerInfoType::Experience: return InfoItem(0, 0, UniversalMaxValue, ExpVipMultipler, 1000);
    case PlayerInfoType::LvL: return InfoItem(1, 1, LevelMaxValue, 1, 1);
    case PlayerInfoType::VipLvL: return InfoItem(0, 0, VipLvLmaxValue, 1, 1);
    case PlayerInfoType::UpgradePoints: return InfoItem(0, 0, UniversalMaxValue, 1, 1);
    case PlayerInfoType::AllReceivedGems: return InfoItem(0, 0, UniversalMaxValue, 1, 1);
    case PlayerInfoType::TotalReceivedMoney: return InfoItem(0, 0, UniversalMaxValue, 1, 1);
    // The negative minimum lets this total fall below zero.
    case PlayerInfoType::TotalSpentMoney: return InfoItem(0, -UniversalMaxValue, UniversalMaxValue, 0, 1000);
    case PlayerInfoType::TotalTimeInGame: return InfoItem(0, 0, UniversalMaxValue, 1, 1);
    }
    return InfoItem();
}

std::string PlayerInfoManager::KeyOf(PlayerInfoType type) { return std::string(NameOf(type)) + SavedInfoSubstring; }

// ---------------------------------------------------------------- values

void PlayerInfoManager::SetInfoValue(PlayerInfoType type, int value) {
    InfoItem& item = MutableItem(type);
    // Set works through Change, so lastValueChange becomes the difference: setting gems from 5 to
    // 8 looks like a gain of 3 to the listeners.
    item.Set(value);
    Engine::Debug::Log(std::to_string(value));
    Engine::Debug::Log(std::to_string(item.currentValue));
    CallChangeEvents(type);
}

void PlayerInfoManager::AddMoney(int value) { ChangeInfoValue(PlayerInfoType::Money, value, false); }
void PlayerInfoManager::AddGems(int value) { ChangeInfoValue(PlayerInfoType::Gems, value, false); }

void PlayerInfoManager::ChangeInfoValue(PlayerInfoType type, int amount, bool useVipMultipler) {
    MutableItem(type).Change(amount, useVipMultipler, GetInfoValue(PlayerInfoType::VipLvL));
    CallChangeEvents(type);
}

// The bonus in percent, not a factor: money at VIP level 3 gives 30.
float PlayerInfoManager::GetVipMult(PlayerInfoType type) const {
    return Item(type).vipMultipler * static_cast<float>(GetInfoValue(PlayerInfoType::VipLvL));
}

void PlayerInfoManager::AddOnValueChangedEvent(PlayerInfoType type, std::function<void(int)> listener) {
    if (listener) infoEvents_[static_cast<size_t>(type)].Add(std::move(listener));
}

void PlayerInfoManager::AddOnValueChangedEvent(PlayerInfoType type, const Engine::Object* owner,
                                               std::function<void(int)> listener) {
    if (listener) infoEvents_[static_cast<size_t>(type)].AddFor(owner, std::move(listener));
}

void PlayerInfoManager::AddSpendMoney(int money) {
    // In 64 bits, capped: spending INT_MIN must not wrap.
    long long total = static_cast<long long>(TotalSpentMoney()) + money;
    SetTotalSpentMoney(static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX)));
}

void PlayerInfoManager::SaveItemInfoValue(PlayerInfoType type) {
    InfoItem& item = MutableItem(type);
    // With money last saved at 5000, 5999 is not written and 6000 is.
    if (static_cast<long long>(item.currentValue) - item.lastSavedValue >= item.changeToSave) {
        BaseProfile::StoreValue<int32_t>(item.currentValue, KeyOf(type));
        item.lastSavedValue = item.currentValue;
    }
}

void PlayerInfoManager::StoreInfoValue(PlayerInfoType type) {
    InfoItem& item = MutableItem(type);
    BaseProfile::StoreValue<int32_t>(item.currentValue, KeyOf(type));
    // Moving the mark makes the next threshold count from the value just stored.
    item.lastSavedValue = item.currentValue;
}

void PlayerInfoManager::CallChangeEvents(PlayerInfoType type) {
    // Saving comes before the listeners run, and they receive the value after clamping.
    SaveItemInfoValue(type);
    infoEvents_[static_cast<size_t>(type)].Raise(GetInfoValue(type));
}

void PlayerInfoManager::InitInfoDictionary() {
    infoLoaded_ = false;
    for (int i = 0; i < PlayerInfoTypeCount; ++i) {
        PlayerInfoType type = AllTypes(i);
        InfoItem defaults = DefaultItem(type);
        items_[static_cast<size_t>(i)] = InfoItem(defaults);
        int saved = BaseProfile::ResolveValue<int32_t>(KeyOf(type), defaults.currentValue);
        // Set brings a saved value back within its bounds and raises no event. It leaves
        // lastSavedValue at the start value, so loaded money of 5000 already exceeds the threshold
        // and the next gain is written.
        items_[static_cast<size_t>(i)].Set(saved);
    }
    infoLoaded_ = true;
}

void PlayerInfoManager::SaveAllInfoValues() {
    // A component that is not the live instance must not write its own values over the real ones.
    if (!IsInstance(this) || !infoLoaded_) return;
    for (int i = 0; i < PlayerInfoTypeCount; ++i)
        BaseProfile::StoreValue<int32_t>(items_[static_cast<size_t>(i)].currentValue, KeyOf(AllTypes(i)));
}

void PlayerInfoManager::ClearPlayerInfo() {
    for (int i = 0; i < PlayerInfoTypeCount; ++i) {
        PlayerInfoType type = AllTypes(i);
        if (std::find(NotClearedInfo.begin(), NotClearedInfo.end(), type) == NotClearedInfo.end())
            BaseProfile::ClearValue(KeyOf(type));
    }
    // The gem total is among the kept values, so a reset gives back all gems counted in it: with
    // 120 received and 15 left, the player restarts with 120.
    int allGems = BaseProfile::ResolveValue<int32_t>(KeyOf(PlayerInfoType::AllReceivedGems), 0);
    BaseProfile::StoreValue<int32_t>(allGems, KeyOf(PlayerInfoType::Gems));
    // Without the reload, the live object would keep the old values and its next full save would
    // undo the reset.
    if (PlayerInfoManager* live = InstanceOrNull()) live->InitInfoDictionary();
}

// ---------------------------------------------------------------- lifecycle

void PlayerInfoManager::Awake() {
    // A component that fails to claim the instance subscribes to nothing and loads nothing.
    if (!ClaimInstance(this, true)) return;
    Engine::SceneManager::sceneLoaded().AddFor(this,
                                               [this](Engine::Scene s, Engine::LoadSceneMode) { OnSceneLoaded(s); });
    Engine::SceneManager::sceneUnloaded().AddFor(this, [this](Engine::Scene s) { OnSceneUnloaded(s); });
    InitInfoDictionary();
}

void PlayerInfoManager::OnSceneLoaded(Engine::Scene scene) {
    std::string name = scene.Name();
    if (!IsGameOrMenu(name)) return;
    // OnSceneUnloaded empties these lists; otherwise a later load would add a second copy and
    // count each gain twice.
    AddOnValueChangedEvent(PlayerInfoType::Gems, this, [this](int) {
        int change = Item(PlayerInfoType::Gems).lastValueChange;
        // Spending gives a negative change and leaves the total of received gems alone.
        if (change >= 1) SetAllRecievedGems(AllRecievedGems() + change);
    });
    AddOnValueChangedEvent(PlayerInfoType::Money, this, [this](int) {
        int change = Item(PlayerInfoType::Money).lastValueChange;
        if (change >= 0) SetTotalReceivedMoney(TotalReceivedMoney() + change);
    });
    if (name == "Game")
        if (Game::UI::UIGame* hud = Game::UI::UIGame::Instance())
            hud->OnPausePanelOpen.AddFor(this, [this] { SaveAllInfoValues(); });
}

void PlayerInfoManager::OnSceneUnloaded(Engine::Scene scene) {
    if (!IsGameOrMenu(scene.Name())) return;
    // This drops the listeners of every type, including those added elsewhere, so they must
    // subscribe again after a scene change.
    for (auto& e : infoEvents_) e.Clear();
    SaveAllInfoValues();
}

void PlayerInfoManager::OnApplicationPause(bool paused) {
    if (paused) SaveAllInfoValues();
}

void PlayerInfoManager::OnApplicationQuit() {
    // The player's default weapon controller is released here once the player
    // subsystem exists.
    SaveAllInfoValues();
}

}  // namespace Game::Character

namespace Game::Character::Stats {

ENGINE_REGISTER(LevelManager);

void LevelManager::Fields(Engine::FieldVisitor& v) {
    v.Field("ExpForFirstLevel", ExpForFirstLevel);
    v.Field("PercenOfExpForNextLevel", PercenOfExpForNextLevel);
}

void LevelManager::Awake() {
    ForceInstance(this);
    // Level() needs a live PlayerInfoManager, so that component has to awake before this one.
    ExpForNextLevel = CalculateExpForLvl(PlayerInfoManager::Level(), ExpForFirstLevel);
}

// Starting from 1000 at 0.1, level 1 gives 1100, level 2 gives 1210 and level 3 gives 1331. A
// level of 0 or less returns exp unchanged.
int LevelManager::CalculateExpForLvl(int lvl, int exp) const {
    float x = static_cast<float>(exp);
    for (int k = 0; k < lvl; ++k) x = std::trunc(PercenOfExpForNextLevel * x + x);
    return static_cast<int>(std::clamp(static_cast<double>(x), double(INT_MIN), double(INT_MAX)));
}

void LevelManager::AddExperience(int exp, bool useVIPmult) {
    PlayerInfoManager& economy = PlayerInfoManager::Instance();
    economy.ChangeInfoValue(PlayerInfoType::Experience, exp, useVIPmult);
    // A threshold below 1 would level up forever; such a setting gains no level.
    if (ExpForNextLevel < 1) {
        Engine::Debug::LogWarning("LevelManager: the experience for the next level is " +
                                  std::to_string(ExpForNextLevel) + "; no level-up");
        return;
    }
    // One large reward can pass several levels. At level 1 with 2500 experience, 1100 is used up
    // and 1400 remains; level 2 uses 1210 and leaves 190, below the 1331 needed next.
    while (ExpForNextLevel >= 1 && PlayerInfoManager::Experience() >= ExpForNextLevel) {
        LevelUp();
        // The excess is measured against the old threshold, so it must be taken before the next
        // line replaces it.
        int excess = PlayerInfoManager::Experience() - ExpForNextLevel;
        ExpForNextLevel = CalculateExpForLvl(PlayerInfoManager::Level(), ExpForFirstLevel);
        PlayerInfoManager::SetExperience(0);
        // No VIP bonus here, since the excess already includes the one applied on entry.
        economy.ChangeInfoValue(PlayerInfoType::Experience, excess, false);
    }
}

void LevelManager::LevelUp() {
    PlayerInfoManager::SetUpgradePoints(PlayerInfoManager::UpgradePoints() + 1);
    PlayerInfoManager::SetLevel(PlayerInfoManager::Level() + 1);
    // Read back because the store limits the level to its maximum.
    int level = PlayerInfoManager::Level();
    using GlobalComponent::Qwest::GameEventManager;
    if (GameEventManager::HasInstance()) {
        GameEventManager& hub = GameEventManager::Instance();
        hub.Event().GetLevelEvent(level);
        hub.GetLevelEvent.Raise(level);
    }
    // Listeners see the new level and upgrade points, but when called from AddExperience the
    // experience and ExpForNextLevel are still those of the old level.
    OnLevelUpAction.Raise();
    if (GlobalComponent::GameManager::ShowDebugs) Engine::Debug::Log("new lvl: " + std::to_string(level));
}

}  // namespace Game::Character::Stats
