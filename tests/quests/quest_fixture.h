// A game scene for the quests: the save store, the pool, the economy, the
// HUD log, the quest timer and completion panel, the dialogs, the permission
// panel, the screen marks, and the hub with its marker and point templates.
#pragma once

#include "core/pool_manager.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/character_sensor.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "quests/dialog_manager.h"
#include "quests/game_event_manager.h"
#include "quests/quest_builders.h"
#include "quests/qwest.h"
#include "quests/qwest_hud.h"
#include "quests/qwest_markers.h"
#include "quests/qwest_tasks.h"
#include "support/game_fixture.h"
#include "ui/in_game_log_manager.h"
#include "ui/player_info_manager.h"
#include "world/quest_pick_up.h"
#include "world/ui_mark_manager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QuestTesting {

using namespace Game::GlobalComponent::Qwest;
using Game::GlobalComponent::InGameLogManager;
using Game::GlobalComponent::MessageType;
using Game::GlobalComponent::PoolManager;
using Quest = Game::GlobalComponent::Qwest::Qwest;
using Engine::Vector3;
using Game::Character::PlayerInfoManager;
using Game::Character::Stats::LevelManager;

// A task that records the events it hears and moves its quest when told.
struct Probe : BaseTask {
    std::vector<std::string> heard;
    int started = 0, finished = 0, cancelled = 0;
    void TaskStart() override {
        ++started;
        BaseTask::TaskStart();
    }
    void Finished() override {
        ++finished;
        BaseTask::Finished();
    }
    void Cancel() override {
        ++cancelled;
        BaseTask::Cancel();
    }
    void NpcKilledEvent(Vector3, Faction, HitEntity*, HitEntity*) override { heard.push_back("kill"); }
    void PlayerDeadEvent(SuicideAchievment::DethType) override { heard.push_back("dead"); }
    void GetLevelEvent(int) override { heard.push_back("level"); }
    void GetShopEvent() override { heard.push_back("shop"); }
    void Next() { MoveQuestTo(NextTask); }
};

class QuestTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeScene();
    }

    // The scene's objects and templates; again after RestartRuntime for a new run.
    void MakeScene() {
        MakeSaveStore();
        pool = Make("Pool")->AddComponent<PoolManager>();
        Make("Economy")->AddComponent<PlayerInfoManager>();
        Make("Levels")->AddComponent<LevelManager>();
        log = Make("Log")->AddComponent<InGameLogManager>();
        timer = Make("Timer")->AddComponent<QwestTimerManager>();
        panel = Make("CompletePanel")->AddComponent<QwestCompletePanel>();
        dialogs = Make("Dialogs")->AddComponent<Game::DialogSystem::DialogManager>();
        startTemplate = Template(R"({"name": "QwestStart", "components": {"QwestStart": {},
            "SphereCollider": {"isTrigger": true, "radius": 1}}})");
        pointTemplate = Template(R"({"name": "QwestPoint", "components": {"QwestPoint": {},
            "SphereCollider": {"isTrigger": true, "radius": 1}}})");
        vehiclePointTemplate = Template(R"({"name": "QwestVehiclePoint", "components": {"QwestVehiclePoint": {},
            "SphereCollider": {"isTrigger": true, "radius": 1}}})");
    }

    Engine::GameObject* Template(const char* json) {
        Engine::Json::Value doc = Engine::Json::Parse(json);
        return Rt().RegisterTemplate(doc, doc["name"].get<std::string>());
    }

    // The hub, its fields set by `setup` before its creation hook runs.
    GameEventManager* MakeHub(const std::function<void(GameEventManager&)>& setup = {}) {
        Engine::GameObject* go = Make("Hub");
        go->SetActive(false);
        hub = go->AddComponent<GameEventManager>();
        hub->QwestStartPrefab = startTemplate->GetComponent<QwestStart>();
        hub->QwestPointPrefab = pointTemplate->GetComponent<QwestPoint>();
        hub->QwestVehiclePointPrefab = vehiclePointTemplate->GetComponent<QwestVehiclePoint>();
        if (setup) setup(*hub);
        go->SetActive(true);
        return hub;
    }

    // A quest of the given tasks, owned by the hub and placed on the map.
    Quest* AddQuest(const std::string& name, std::vector<BaseTask*> tasks, float timer = 0) {
        auto quest = std::make_unique<Quest>();
        quest->Name = name;
        quest->QwestTitle = name;
        quest->TimerValue = timer;
        for (size_t i = 0; i < tasks.size(); ++i) {
            quest->TasksList.push_back(tasks[i]);
            if (i > 0) {
                tasks[i]->PrevTask = tasks[i - 1];
                tasks[i - 1]->NextTask = tasks[i];
            }
        }
        Quest* q = hub->AddQwest(std::move(quest));
        hub->PlaceQuestOnMap(q);
        return q;
    }

    // A task that lives as long as the test's scene (the hub releases active
    // tasks when it goes).
    template <class T>
    T& Task() {
        tasks.push_back(std::make_unique<T>());
        return static_cast<T&>(*tasks.back());
    }

    // Every HUD line registered so far, formatted.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& m : log->Queued()) out.push_back(m.text);
        return out;
    }
    bool Logged(const std::string& text) const {
        for (const auto& m : log->Queued())
            if (m.text == text) return true;
        return false;
    }

    // The hero with its sensor collider, found by the player access.
    Player* Hero() {
        Engine::GameObject* body = Make("Hero");
        body->AddComponent<Engine::SphereCollider>();
        body->AddComponent<CharacterSensor>();
        Player* player = body->AddComponent<Player>();
        Engine::GameObject* managers = Make("Players");
        managers->SetActive(false);
        managers->AddComponent<PlayerManager>()->CharacterObj = body;
        managers->AddComponent<PlayerInteractionsManager>();
        managers->SetActive(true);
        return player;
    }

    size_t Markers() const {
        size_t n = 0;
        for (QwestStart* s : Engine::FindObjectsOfType<QwestStart>())
            if (s->Qwest) ++n;
        return n;
    }

    PoolManager* pool = nullptr;
    InGameLogManager* log = nullptr;
    QwestTimerManager* timer = nullptr;
    QwestCompletePanel* panel = nullptr;
    Game::DialogSystem::DialogManager* dialogs = nullptr;
    GameEventManager* hub = nullptr;
    Engine::GameObject* startTemplate = nullptr;
    Engine::GameObject* pointTemplate = nullptr;
    Engine::GameObject* vehiclePointTemplate = nullptr;
    std::vector<std::unique_ptr<BaseTask>> tasks;
};

}  // namespace QuestTesting
