// Achievements: data assets listed in the hub's AchievementData, each with its
// progress saved under its name in the typed profile store.
#pragma once

#include "platform/engine.h"
#include "quests/universal_reward.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game::GlobalComponent::Qwest {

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
    };

    std::string achievementName = "NoNameAchievment";
    std::string achievementDiscription;
    SaveLoadAchievmentStruct achiveParams;
    UniversalReward Rewards;

    void Fields(Engine::FieldVisitor& v) override;

    // The hub calls Init when the game scene is created, LoadAchiev when it
    // starts and SaveAchiev whenever it saves.
    virtual void Init();
    virtual void SaveAchiev();
    virtual void LoadAchiev();
};

class SuicideAchievment : public Achievement {
public:
    // The cause of the player's death, raised with the player-dead event.
    enum class DethType : int32_t { None = 0, Drowing = 1, Falling = 2, Explosion = 3, CarAccident = 4, Shooting = 5 };
};

class AchievementData : public Engine::Asset {
public:
    std::vector<Engine::Ref<Achievement>> achievements;

    void Fields(Engine::FieldVisitor& v) override { v.Field("achievements", achievements); }
};

}  // namespace Game::GlobalComponent::Qwest
