// The player economy: one bounded integer per PlayerInfoType, each saved in
// the typed profile store and each with listeners told every new value; and
// the experience-to-level progression.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Game::Character {

enum class PlayerInfoType {
    Money = 0,
    Gems = 1,
    Experience = 2,
    LvL = 3,
    VipLvL = 4,
    UpgradePoints = 5,
    AllReceivedGems = 6,
    TotalReceivedMoney = 7,
    TotalSpentMoney = 8,
    TotalTimeInGame = 9
};
inline constexpr int PlayerInfoTypeCount = 10;
const char* NameOf(PlayerInfoType type);

class PlayerInfoManager : public Engine::Component, public GlobalComponent::Singleton<PlayerInfoManager> {
public:
    class InfoItem {
    public:
        int minValue = 0;
        int maxValue = 1000000;
        float vipMultipler = 1.0f;
        int changeToSave = 1;
        int currentValue = 0;
        int lastSavedValue = 0;
        int lastValueChange = 0;

        InfoItem() = default;
        InfoItem(int start, int min, int max, float vipPercent, int saveThreshold)
            : minValue(min),
              maxValue(max),
              vipMultipler(vipPercent),
              changeToSave(saveThreshold),
              currentValue(start),
              lastSavedValue(start) {}
        // Copies the value, bounds, VIP percent and threshold; the copy counts
        // its current value as saved.
        InfoItem(const InfoItem& o)
            : minValue(o.minValue),
              maxValue(o.maxValue),
              vipMultipler(o.vipMultipler),
              changeToSave(o.changeToSave),
              currentValue(o.currentValue),
              lastSavedValue(o.currentValue) {}
        InfoItem& operator=(const InfoItem&) = default;

        // With the VIP flag the amount grows by vipMultipler x vipLevel percent,
        // computed in single precision in the order of the shop's formula and
        // truncated toward zero. The value stays within its bounds.
        void Change(int amount, bool useVip, int vipLevel);
        void Set(int value) {
            Change(static_cast<int>(ClampToInt(static_cast<long long>(value) - currentValue)), false, 0);
        }
        static int VipAmount(int amount, float vipMultipler, int vipLevel);

    private:
        static long long ClampToInt(long long v);
    };

    static constexpr int UniversalMaxValue = 1000000;
    static constexpr int MoneyMaxValue = 2147000000;
    static constexpr int VipLvLmaxValue = 10;
    static constexpr int LevelMaxValue = 50;
    static constexpr const char* SavedInfoSubstring = "PlayerInfo";
    static constexpr int MoneyVipMultipler = 10;
    static constexpr int ExpVipMultipler = 20;
    static constexpr std::array<PlayerInfoType, 4> NotClearedInfo = {
        PlayerInfoType::AllReceivedGems, PlayerInfoType::TotalReceivedMoney, PlayerInfoType::TotalSpentMoney,
        PlayerInfoType::TotalTimeInGame};
    // The start value, bounds, VIP percent and save threshold of each type.
    static InfoItem DefaultItem(PlayerInfoType type);
    // The profile name of a type's value: the type's name + "PlayerInfo".
    static std::string KeyOf(PlayerInfoType type);

    // The live economy; NotInitializedError ("PlayerInfoManager is not initialized") when none exists.
    static PlayerInfoManager& Instance() { return RequireInstance("PlayerInfoManager is not initialized"); }

    static int Money() { return Instance().GetInfoValue(PlayerInfoType::Money); }
    static void SetMoney(int v) { Instance().SetInfoValue(PlayerInfoType::Money, v); }
    static int Gems() { return Instance().GetInfoValue(PlayerInfoType::Gems); }
    static void SetGems(int v) { Instance().SetInfoValue(PlayerInfoType::Gems, v); }
    static int AllRecievedGems() { return Instance().GetInfoValue(PlayerInfoType::AllReceivedGems); }
    static void SetAllRecievedGems(int v) { Instance().SetInfoValue(PlayerInfoType::AllReceivedGems, v); }
    static int Experience() { return Instance().GetInfoValue(PlayerInfoType::Experience); }
    static void SetExperience(int v) { Instance().SetInfoValue(PlayerInfoType::Experience, v); }
    static int Level() { return Instance().GetInfoValue(PlayerInfoType::LvL); }
    static void SetLevel(int v) { Instance().SetInfoValue(PlayerInfoType::LvL, v); }
    static int VipLevel() { return Instance().GetInfoValue(PlayerInfoType::VipLvL); }
    static void SetVipLevel(int v) { Instance().SetInfoValue(PlayerInfoType::VipLvL, v); }
    static int UpgradePoints() { return Instance().GetInfoValue(PlayerInfoType::UpgradePoints); }
    static void SetUpgradePoints(int v) { Instance().SetInfoValue(PlayerInfoType::UpgradePoints, v); }
    static int TotalReceivedMoney() { return Instance().GetInfoValue(PlayerInfoType::TotalReceivedMoney); }
    static void SetTotalReceivedMoney(int v) { Instance().SetInfoValue(PlayerInfoType::TotalReceivedMoney, v); }
    static int TotalSpentMoney() { return Instance().GetInfoValue(PlayerInfoType::TotalSpentMoney); }
    static void SetTotalSpentMoney(int v) { Instance().SetInfoValue(PlayerInfoType::TotalSpentMoney, v); }
    static int TotalTimeInGame() { return Instance().GetInfoValue(PlayerInfoType::TotalTimeInGame); }
    static void SetTotalTimeInGame(int v) { Instance().SetInfoValue(PlayerInfoType::TotalTimeInGame, v); }

    int GetInfoValue(PlayerInfoType type) const { return Item(type).currentValue; }
    void SetInfoValue(PlayerInfoType type, int value);
    void AddMoney(int value);
    void AddGems(int value);
    // The earning path: the change with or without the VIP bonus, then the events.
    void ChangeInfoValue(PlayerInfoType type, int amount, bool useVipMultipler);
    float GetVipMult(PlayerInfoType type) const;
    int GetMaxValue(PlayerInfoType type) const { return Item(type).maxValue; }
    const InfoItem& Item(PlayerInfoType type) const { return items_[static_cast<size_t>(type)]; }

    // Appends a listener (the same one may be added twice). A listener with an
    // owner is no longer called once its owner is destroyed, since the lists
    // have no removal and are only emptied when the game or menu scene unloads.
    void AddOnValueChangedEvent(PlayerInfoType type, std::function<void(int)> listener);
    void AddOnValueChangedEvent(PlayerInfoType type, const Engine::Object* owner, std::function<void(int)> listener);
    size_t ListenerCount(PlayerInfoType type) const { return infoEvents_[static_cast<size_t>(type)].ListenerCount(); }

    static void AddSpendMoney(int money);
    static void ClearPlayerInfo();

    void InitInfoDictionary();
    void SaveAllInfoValues();
    void SaveItemInfoValue(PlayerInfoType type);
    // Stores the value now whatever its change: the price of a purchase must
    // reach the save file with the item, and a fall never passes the threshold.
    void StoreInfoValue(PlayerInfoType type);
    void CallChangeEvents(PlayerInfoType type);

    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    void OnSceneLoaded(Engine::Scene scene);
    void OnSceneUnloaded(Engine::Scene scene);
    InfoItem& MutableItem(PlayerInfoType type) { return items_[static_cast<size_t>(type)]; }

    std::array<InfoItem, PlayerInfoTypeCount> items_;
    std::array<Engine::Event<int>, PlayerInfoTypeCount> infoEvents_;
    // Until every value was read, saving them all would write defaults over
    // the player's stored progress.
    bool infoLoaded_ = false;
};

}  // namespace Game::Character

namespace Game::Character::Stats {

class LevelManager : public Engine::Component, public GlobalComponent::Singleton<LevelManager> {
public:
    int ExpForFirstLevel = 1000;
    float PercenOfExpForNextLevel = 0.1f;
    int ExpForNextLevel = 0;
    Engine::Event<> OnLevelUpAction;

    static LevelManager& Instance() { return RequireInstance("LevelManager is not initialized"); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;

    void AddExperience(int exp, bool useVIPmult);
    void LevelUp();
    // exp grown lvl times by the percentage, truncated at each step, in single precision.
    int CalculateExpForLvl(int lvl, int exp) const;
};

}  // namespace Game::Character::Stats
