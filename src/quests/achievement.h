// Achievements: data assets listed in the hub's AchievementData. Each kind
// listens to the hub's event lists from the creation of a game scene, counts
// what it cares about, and on reaching its target shows the HUD's popup,
// plays a sound, pays its reward and shows the completion panel. Progress is
// saved in the typed profile store under the achievement's name; the tier a
// tiered kind has reached is kept in the platform's preferences. The assets
// live for the whole run, so their fields carry over from one game scene to
// the next.
#pragma once

#include "core/zarpo_serializier.h"
#include "platform/engine.h"
#include "quests/universal_reward.h"
#include "ui/game_item_fwd.h"
#include "vehicles/drivable_vehicle.h"
#include "world/collection_pick_ups_manager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {
class Sprite;
}

namespace Game::GlobalComponent::Qwest {

class GameEventManager;

class Achievement : public Engine::Asset {
public:
    // The progress, saved whole as one value.
    struct SaveLoadAchievmentStruct {
        static constexpr const char* ZarpoTypeName = "Game.GlobalComponent.Qwest.Achievement+SaveLoadAchievmentStruct";
        bool isDone = false;
        int32_t achiveCounter = 0;
        int32_t achiveTarget = 0;

        SaveLoadAchievmentStruct() = default;
        SaveLoadAchievmentStruct(bool done, int32_t counter, int32_t target)
            : isDone(done), achiveCounter(counter), achiveTarget(target) {}
        template <class F>
        void ZarpoMembers(F& f) {
            f.Field("isDone", isDone);
            f.Field("achiveCounter", achiveCounter);
            f.Field("achiveTarget", achiveTarget);
        }
        void Fields(Engine::FieldVisitor& v) { ZarpoMembers(v); }
        bool operator==(const SaveLoadAchievmentStruct&) const = default;
    };

    // The header of the completion panel.
    static constexpr const char* UnlockedHeader = "Achievment unlocked";

    std::string achievementName = "NoNameAchievment";
    std::string achievementDiscription;
    Engine::Ref<Engine::Sprite> achievementPicture;
    SaveLoadAchievmentStruct achiveParams;
    UniversalReward Rewards;

    void Fields(Engine::FieldVisitor& v) override;

    // The hub calls Init when the game scene is created (it subscribes the
    // kind to the hub's lists), LoadAchiev when the hub starts and SaveAchiev
    // whenever it saves.
    virtual void Init();
    virtual void SaveAchiev();
    virtual void LoadAchiev();
    // Marks it done and saves, shows the popup, plays the sound, pays the
    // reward and shows the completion panel; an absent HUD part is skipped
    // with a warning, the reward is always paid.
    virtual void AchievComplite();
    virtual void BuyItemEvent(GameItem*) {}

protected:
    // The listeners of the kind, added only by Init.
    virtual void Subscribe() {}
    // The progress Init starts from; also the load's fallback, which must
    // not subscribe a second time.
    virtual void InitProgress();
    // The saved record, with the current one as default. False when reading
    // failed: the initial progress is then restored and saved.
    bool LoadRecord();
    static GameEventManager& Hub();
};

// The kinds that climb tiers of targets: the counter is a running total, a
// tier's target is the total to reach, and each tier pays its own money.
class TieredAchievement : public Achievement {
public:
    std::vector<int32_t> killtarget;
    std::vector<int32_t> rewardvalue;
    // The tier in progress.
    int32_t num = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void LoadAchiev() override;

    // The key of the tier in the platform's preferences.
    virtual const char* PreferenceKey() const = 0;

protected:
    void InitProgress() override;
    // One thing counted: completes the tier at its target and moves on to the next.
    void CountStep();
    // The tier the loaded record stands in: the first whose target the
    // counter has not reached, else the last. The tier and the record are
    // written at different moments (the record when a tier completes, the
    // tier at once, the record again when the hub saves), so the tier is
    // taken from the record rather than trusted.
    void SyncTierWithRecord();
    int32_t RewardAt(int32_t tier) const;
    int32_t StoredTier() const;
    void StoreTier(int32_t tier) const;
    // Content without targets or rewards cannot be tiered.
    bool HasTables() const;
};

class KillAchievement : public TieredAchievement {
public:
    const char* PreferenceKey() const override { return "value"; }

protected:
    void Subscribe() override;
};

class DieAchievment : public TieredAchievement {
public:
    const char* PreferenceKey() const override { return "dievalue"; }

protected:
    void Subscribe() override;
};

class GetLevellAchievement : public TieredAchievement {
public:
    const char* PreferenceKey() const override { return "levelvalue"; }

protected:
    void Subscribe() override;
};

class GetStoreAchievement : public TieredAchievement {
public:
    const char* PreferenceKey() const override { return "buyvalue"; }

protected:
    void Subscribe() override;
};

// Stealing each car of a list once.
class CarThiefAchievement : public TieredAchievement {
public:
    std::vector<Game::Vehicle::VehicleList> vehicleList;
    // The cars still to steal.
    std::vector<Game::Vehicle::VehicleList> carsYouNeed;

    const char* PreferenceKey() const override { return "carvalue"; }
    void Fields(Engine::FieldVisitor& v) override;
    void Init() override;
    void SaveAchiev() override;
    void LoadAchiev() override;

    void OnGetIntoVehicle(Game::Vehicle::DrivableVehicle* vehicle);

protected:
    void Subscribe() override;
    void InitProgress() override;
};

// Dying of every listed cause at least once, in any order.
class SuicideAchievment : public Achievement {
public:
    // The cause of the player's death, raised with the player-dead event.
    enum class DethType : int32_t { None = 0, Drowing = 1, Falling = 2, Explosion = 3, CarAccident = 4, Shooting = 5 };
    static const char* NameOf(DethType type);

    std::vector<DethType> DeathList;
    // The causes still to suffer.
    std::vector<DethType> deathYouNeed;

    void Fields(Engine::FieldVisitor& v) override;
    void SaveAchiev() override;
    void LoadAchiev() override;

    void OnPlayerDead(DethType type);

protected:
    void Subscribe() override;
    void InitProgress() override;
};

// Ten minutes of taxi driving in total.
class TaxiDriverAchievement : public Achievement {
public:
    static constexpr int StartTime = 600;
    float timeLeft = StartTime;
    bool isTimerOn = false;

    void SaveAchiev() override;
    void LoadAchiev() override;

protected:
    void Subscribe() override;
    void InitProgress() override;
};

// Counts the taxi time down late in every frame.
class TaxiDriverAchievementHandler : public Engine::Component {
public:
    Engine::Ref<TaxiDriverAchievement> taxiAchievement;

    void Fields(Engine::FieldVisitor& v) override { v.Field("taxiAchievement", taxiAchievement); }
    void LateUpdate() override;
    void OnDestroy() override;
};

// Completing one collectible set; shows the collection manager's counts.
class CollectionAchievement : public Achievement {
public:
    CollectionPickUpsManager::CollectionTypes collectionType = CollectionPickUpsManager::CollectionTypes::Biceps;

    void Fields(Engine::FieldVisitor& v) override;

protected:
    void Subscribe() override;
    void InitProgress() override;
    void ReadCounts(const CollectionPickUpsManager& manager);
};

class GetVorlanCollectionAchievement : public CollectionAchievement {
public:
    GetVorlanCollectionAchievement() { collectionType = CollectionPickUpsManager::CollectionTypes::Biceps; }
};

class GetTalvoroCollectionAchievement : public CollectionAchievement {
public:
    GetTalvoroCollectionAchievement() { collectionType = CollectionPickUpsManager::CollectionTypes::Rope; }
};

class GetOvalisCollectionAchievement : public CollectionAchievement {
public:
    GetOvalisCollectionAchievement() { collectionType = CollectionPickUpsManager::CollectionTypes::Hook; }
};

// A tank sinking in water.
class DrownTankAchievement : public Achievement {
protected:
    void Subscribe() override;
};

class AchievementData : public Engine::Asset {
public:
    std::vector<Engine::Ref<Achievement>> achievements;

    void Fields(Engine::FieldVisitor& v) override { v.Field("achievements", achievements); }
};

}  // namespace Game::GlobalComponent::Qwest

ZARPO_ENUM(Game::GlobalComponent::Qwest::SuicideAchievment::DethType, "SuicideAchievment+DethType",
           {Game::GlobalComponent::Qwest::SuicideAchievment::DethType::None, "None"},
           {Game::GlobalComponent::Qwest::SuicideAchievment::DethType::Drowing, "Drowing"},
           {Game::GlobalComponent::Qwest::SuicideAchievment::DethType::Falling, "Falling"},
           {Game::GlobalComponent::Qwest::SuicideAchievment::DethType::Explosion, "Explosion"},
           {Game::GlobalComponent::Qwest::SuicideAchievment::DethType::CarAccident, "CarAccident"},
           {Game::GlobalComponent::Qwest::SuicideAchievment::DethType::Shooting, "Shooting"});
