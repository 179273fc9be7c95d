/*
 * Drives the run from the menu into the game scene and back, printing each step with the game
 * time. EnterMenu comes first, because VisitGame finds its way into the game through the menu
 * object of the loaded scene. Waits go through PlayUntil, which gets a time limit and a condition;
 * where the next step depends on the outcome, a false result ends the visit with a printed reason.
 */
#include "app/game_visit.h"

#include "app/car_ride.h"
#include "app/npc_account.h"
#include "app/play_until.h"
#include "app/quest_session.h"
#include "app/road_account.h"

#include "core/load_scene_controller.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "quests/achievement.h"
#include "quests/game_event_manager.h"
#include "quests/live_ops_events_manager.h"
#include "services/remote_values.h"
#include "ui/ui_game.h"
#include "ui/ui_menu.h"
#include "ui/universal_yes_no_panel.h"

#include <cstdio>
#include <optional>
#include <string>

namespace App {
namespace {

using namespace Game::GlobalComponent::Qwest;

void Say(const char* who, const std::string& text) {
    std::printf("[%8.3f] %-7s %s\n", Engine::Time::TimeSinceStart(), who, text.c_str());
}

bool InScene(const char* name) { return Engine::SceneManager::GetActiveScene().Name() == name; }

void TellKillAchievement() {
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    AchievementData* data = hub ? hub->achievementData.Get() : nullptr;
    // Without a hub or its achievement data there is nothing to tell, and the visit goes on.
    if (!data) return;
    for (const auto& a : data->achievements) {
        // The list mixes kinds of achievement; the cast gives null for those that do not count
        // kills.
        auto* kills = dynamic_cast<KillAchievement*>(a.Get());
        if (!kills) continue;
        const auto& p = kills->achiveParams;
        Say("achieve", "\"" + kills->achievementName + "\": " + std::to_string(p.achiveCounter) + " of " +
                           std::to_string(p.achiveTarget) + " kills, " + std::to_string(kills->Rewards.MoneyReward) +
                           " money at the target");
    }
}

// The question on the yes/no panel, answered with its own yes button.
bool AnswerYes(Engine::Runtime& runtime, double dt, const char* who) {
    Game::UI::UniversalYesNoPanel* panel = Game::UI::UniversalYesNoPanel::Instance();
    // The panel gets up to a second to appear. False means that no question was seen and nothing
    // was answered.
    if (!panel || !PlayUntil(runtime, 1, dt, [&] { return panel->Shown(); })) return false;
    // The texts are read before the answer, while the question is still on the panel.
    std::string header = panel->HeaderText ? panel->HeaderText->GetText() : std::string();
    std::string message = panel->MessageText ? panel->MessageText->GetText() : std::string();
    Engine::Button* yes = panel->YesButton.Get();
    Say(who, "asked \"" + header + "\": \"" + message + "\", answers yes");
    // Invoking the button runs whatever is wired to it, as a tap would; the direct call serves a
    // panel without a button.
    if (yes)
        yes->onClick.Invoke();
    else
        panel->YesClick();
    return true;
}

}  // namespace

void EnterMenu(Engine::Runtime& runtime, double dt) {
    Say("menu", "the start-up hands over to the menu");
    runtime.LoadSceneNow("Menu", Engine::LoadSceneMode::Single);
    // The result is not needed here: when two seconds pass without a fetch, the line below says
    // "not fetched" and the run goes on.
    PlayUntil(runtime, 2, dt, [] { return RemoteValues::WasFetched(); });
    auto* menu = Engine::FindObjectOfType<Game::UI::UIMenu>();
    Say("menu", "started " + std::to_string(menu ? menu->appLaunchCount : 0) +
                    " time(s) on this device; remote values " +
                    (RemoteValues::WasFetched() ? "fetched" : "not fetched") + ", live event \"" +
                    RemoteValues::GetCurrentLiveOpsEvent() + "\"");
    LiveOpsEventsManager* events = LiveOpsEventsManager::instance();
    // `e` is null when there is no manager or no selected event; an event with an empty
    // Actual_event counts as none too.
    if (const LiveOpsEvent* e = events ? events->SelectedEvent() : nullptr; e && !e->Actual_event.empty())
        Say("menu", "event \"" + e->Actual_event + "\" (\"" + e->Event_title + "\") from " + e->Event_start_date +
                        " to " + e->Event_end_date +
                        (LiveOpsEventsManager::ShouldEventBegine(*e) ? ", running" : ", not running"));
    else
        Say("menu", "no live event is on");
}

void VisitGame(Engine::Runtime& runtime, double dt) {
    auto* menu = Engine::FindObjectOfType<Game::UI::UIMenu>();
    Game::GlobalComponent::LoadSceneController* play = menu ? menu->SceneController.Get() : nullptr;
    if (!play) {
        Say("menu", "the menu has no way into the game");
        return;
    }
    Say("menu", "the player taps Play");
    play->Load();
    // The scene may change some frames after Load, so its name is polled for up to five seconds.
    if (!PlayUntil(runtime, 5, dt, [] { return InScene("Game"); })) {
        Say("menu", "the game scene did not load");
        return;
    }
    QuestSession session;
    NpcAccount npcs;
    // Held in an optional so that the account can be ended by reset() before the car ride, not at
    // the end of the function.
    std::optional<RoadAccount> road(std::in_place);
    // Both accounts look at the scene from inside the condition, so they keep step with the frames
    // until the quest is done or 30 seconds are over.
    PlayUntil(runtime, 30, dt, [&] {
        session.Step();
        npcs.Step();
        return session.Done();
    });
    // The last HUD lines of the quest: they show on their own time.
    PlayUntil(runtime, 1, dt, [&] {
        // Returning false makes the full second pass while the session is still stepped, which a
        // plain Play would not do.
        session.Step();
        return false;
    });
    road.reset();
    TellKillAchievement();
    RideCar(runtime, dt);
    Game::UI::UIGame* hud = Game::UI::UIGame::Instance();
    if (!hud) {
        Say("game", "the game scene has no HUD to leave by");
        return;
    }
    Say("game", "the player taps the menu button");
    hud->ExitInMenu();
    if (!AnswerYes(runtime, dt, "game")) {
        Say("game", "no question was asked before leaving");
        return;
    }
    if (!PlayUntil(runtime, 5, dt, [] { return InScene("Menu"); })) {
        Say("game", "the menu did not load");
        return;
    }
    Play(runtime, 1.5, dt);  // the cover over the menu goes
    // Looked up afresh, since `menu` was found before the game scene took over.
    auto* back = Engine::FindObjectOfType<Game::UI::UIMenu>();
    Say("menu", "back in the menu, started " + std::to_string(back ? back->appLaunchCount : 0) + " time(s)");
}

}  // namespace App
