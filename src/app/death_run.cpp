/*
 * Plays the hero's death from the kill key to the final report, stepping the runtime and telling
 * each stage. Two listeners record the announcement and the reported kind of death in local
 * variables, while the other stages are found by polling the hero, the message text and the yes/no
 * panel. Most waits have a time limit and the script carries on after a miss, telling what it
 * found.
 */
#include "app/death_run.h"

#include "app/numbers.h"
#include "app/play_until.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "player/player.h"
#include "player/player_die_manager.h"
#include "player/player_manager.h"
#include "quests/game_event_manager.h"
#include "ui/universal_yes_no_panel.h"

#include <cstdio>
#include <optional>
#include <string>

namespace App {
namespace {

using DethType = PlayerDieManager::DethType;

void Say(const std::string& text) { std::printf("[%8.3f] death   %s\n", Engine::Time::TimeSinceStart(), text.c_str()); }

// The manager's place the hero stands at, by name; empty when at none.
std::string PlaceName(const PlayerDieManager& deaths, Engine::Vector3 at) {
    // An unset place never matches, and half a metre of slack allows for a hero who is not exactly
    // on the point.
    auto near = [&](const Engine::Ref<Engine::GameObject>& place) {
        return place && (place->transform().Position() - at).Magnitude() < 0.5f;
    };
    // The first match wins, so the hospital is named before a police station or port at the same
    // spot.
    if (near(deaths.HospitalRessurectPoint)) return "the hospital (" + deaths.HospitalRessurectPoint->Name() + ")";
    if (near(deaths.PoliceRessurectPoint)) return "the police station (" + deaths.PoliceRessurectPoint->Name() + ")";
    for (const auto& port : deaths.Ports)
        if (near(port)) return "the port " + port->Name();
    return "";
}

// What the advert library was asked for since entry `from` of its journal.
std::string AdvertCallsSince(size_t from) {
    // Entries are joined by commas, with the placement in quotes when there is one; a missing call
    // name shows as a question mark.
    std::string calls;
    const auto& entries = Engine::Ads::Shared().Journal().Entries();
    for (size_t i = from; i < entries.size(); ++i) {
        std::string call = entries[i].value("call", std::string("?"));
        std::string placement = entries[i].value("placement", std::string());
        calls += (calls.empty() ? "" : ", ") + call + (placement.empty() ? "" : " \"" + placement + "\"");
    }
    return calls.empty() ? "nothing" : calls;
}

}  // namespace

void PlayDeath(Engine::Runtime& runtime, double dt) {
    // Done before the lookups below, which need the objects of the game scene.
    EnterTheCity(runtime, dt, [] { Say("the player goes to the city"); });
    PlayerDieManager* deaths = PlayerDieManager::Instance();
    auto* killer = Engine::FindObjectOfType<PlayerKiller>();
    PlayerManager* holder = PlayerManager::InstanceOrNull();
    ::Player* hero = holder ? holder->Player() : nullptr;
    using Game::GlobalComponent::Qwest::GameEventManager;
    if (!deaths || !killer || !hero || !GameEventManager::HasInstance()) {
        Say("the game scene has no hero, death manager or kill key");
        return;
    }
    GameEventManager& hub = GameEventManager::Instance();
    // Stays empty until the event comes, so no report can be told apart from every kind of death.
    std::optional<DethType> reported;
    int died = 0;
    // Both listeners hold references to locals of this function, so they must be removed before it
    // returns; no path between here and the removal leaves early.
    Engine::ListenerId reporting = hub.PlayerDeadEvent.Add([&reported](DethType t) { reported = t; });
    Engine::ListenerId dying = deaths->PlayerDiedEvent.Add([&died](float) { ++died; });
    // Copied before the key press, because the hero is moved later and the distance is measured
    // from here.
    const Engine::Vector3 fell = hero->transform().Position();

    Say("the player presses the kill key");
    // The key is held for one whole frame and released for the next, so the game sees a single
    // press.
    Engine::InputScript::PressKey(killer->KillKey);
    runtime.Step(dt);
    Engine::InputScript::ReleaseKey(killer->KillKey);
    runtime.Step(dt);
    Say(std::string("the hero ") + (hero->Dead ? "dies" : "lives on") + "; the death is announced " +
        std::to_string(died) + " time(s)");

    Engine::Text* message = deaths->Links.DeadMessageText.Get();
    // The hero no longer being dead is the sign that he has been put back, so his position is read
    // only after this wait.
    PlayUntil(runtime, 5, dt, [&] { return !hero->Dead; });
    const Engine::Vector3 back = hero->transform().Position();
    std::string place = PlaceName(*deaths, back);
    Say("under the black screen the hero is put back at " + (place.empty() ? std::string("no known place") : place) +
        ", " + Metres((back - fell).Magnitude()) + " from where he fell, health " +
        std::to_string(static_cast<int>(hero->Health.Current)));
    // The whole text has to match, so a half-typed message keeps the wait going.
    if (message && PlayUntil(runtime, 5, dt, [&] { return message->GetText() == deaths->DeadMessage; }))
        Say("the death screen types \"" + deaths->DeadMessage + "\"");

    Game::UI::UniversalYesNoPanel* panel = Game::UI::UniversalYesNoPanel::Instance();
    if (panel && PlayUntil(runtime, 5, dt, [&] { return panel->Shown(); })) {
        Say("once the message is gone the game pauses and asks: \"" +
            (panel->MessageText ? panel->MessageText->GetText() : std::string()) + "\"");
        // The journal length before the answer marks where to start, which leaves out earlier
        // advert calls.
        const size_t asked = Engine::Ads::Shared().Journal().Entries().size();
        Say("the player answers no");
        // Going through the button runs its click listeners as a tap would; the panel is called
        // directly only when no button is set.
        if (Engine::Button* no = panel->NoButton.Get())
            no->onClick.Invoke();
        else
            panel->NoClick();
        Say("asked of the advert library: " + AdvertCallsSince(asked));
    } else {
        Say("no resurrection is offered");
    }

    // The report may have come during an earlier stage; the wait then succeeds at once.
    if (PlayUntil(runtime, 10, dt, [&] { return reported.has_value(); }))
        Say(std::string("the death is reported as \"") +
            Game::GlobalComponent::Qwest::SuicideAchievment::NameOf(*reported) + "\"");
    else
        Say("the death is never reported");
    hub.PlayerDeadEvent.Remove(reporting);
    deaths->PlayerDiedEvent.Remove(dying);
}

}  // namespace App
