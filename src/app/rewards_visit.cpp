/*
 * Collects the game's rewards in a fixed order and prints what each one changed. Each step notes
 * the player's balances, triggers the reward through the game's own object, plays enough frames
 * for the video to end, and then prints the difference. A step whose object is missing says so and
 * returns, and the next step still runs. The menu rewards come first, because the help offer loads
 * the city scene.
 */
#include "app/rewards_visit.h"

#include "app/play_until.h"
#include "platform/engine.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "services/free_money.h"
#include "services/helpfull_ads_manager.h"
#include "services/rewarded_grant.h"
#include "ui/daily_reward_system.h"
#include "ui/player_info_manager.h"
#include "ui/ui_game.h"
#include "ui/universal_yes_no_panel.h"

#include <cstdio>
#include <string>

namespace App {
namespace {

using Game::Character::PlayerInfoManager;

// A rewarded video plays for 5 s; the next one loads in 1 s more.
constexpr double VideoSeconds = 6.5;

void Say(const std::string& text) { std::printf("[%8.3f] rewards %s\n", Engine::Time::TimeSinceStart(), text.c_str()); }

// The initialisers read the live balances, so declaring a Wallet takes a snapshot. Granted() makes
// a second one to compare with: 100 money before and 350 now prints "+250 money", and a loss gets
// its minus sign from to_string.
struct Wallet {
    int money = PlayerInfoManager::Money();
    int gems = PlayerInfoManager::Gems();
};

// What changed since `before`, and the stored grant code.
std::string Granted(const Wallet& before) {
    Wallet now;
    std::string text;
    if (now.money != before.money)
        text += (now.money > before.money ? "+" : "") + std::to_string(now.money - before.money) + " money";
    if (now.gems != before.gems)
        text += (text.empty() ? "" : ", ") + std::string(now.gems > before.gems ? "+" : "") +
                std::to_string(now.gems - before.gems) + " gems";
    if (text.empty()) text = "nothing";
    return text + " (\"RewardNo\" " + std::to_string(RewardedGrant::Stored()) + "); the player has " +
           std::to_string(now.money) + " money, " + std::to_string(now.gems) + " gems";
}

void ClaimCalendar(Engine::Runtime& runtime, double dt) {
    DailyRewardSystem* calendar = DailyRewardSystem::instance();
    if (!calendar) return Say("the menu has no daily calendar");
    // The stored keys count from zero, so "claimed0" belongs to day 1. A calendar past day 1, or a
    // claim kept from an earlier run, ends the step without a claim.
    if (calendar->currentDay != 1 || Engine::Preferences::GetInt("claimed0", 0) == 1) {
        Say("the calendar is on day " + std::to_string(calendar->currentDay) + "; day 1 was claimed before");
        return;
    }
    Wallet before;
    calendar->ClaimReward(1);
    // The key is read back after the claim, so the line tells whether the claim was really stored.
    Say(std::string("the player claims day 1 of the calendar") +
        (Engine::Preferences::GetInt("claimed0", 0) == 1 ? " (\"claimed0\" set): " : " (not stored): ") +
        Granted(before));
    // A new snapshot, so that the video's gems are not mixed with the day's own reward.
    before = Wallet();
    calendar->AddExtraGemButton();
    // The half second beyond the 5 s video and 1 s of loading leaves the next video ready for the
    // step that follows.
    Play(runtime, VideoSeconds, dt);
    Say("he watches the day's extra-gems video: " + Granted(before));
}

void WatchFreeGems(Engine::Runtime& runtime, double dt) {
    auto* button = Engine::FindObjectOfType<FreeGems>();
    if (!button) return Say("the menu has no free-gems button");
    Wallet before;
    // The balances are compared only after the frames below, so a grant made at the end of the
    // video is counted.
    button->GiveGems();
    Play(runtime, VideoSeconds, dt);
    Say("he watches a free-gems video: " + Granted(before));
}

void AcceptHelp(Engine::Runtime& runtime, double dt) {
    Say("the player goes to the city");
    runtime.LoadSceneNow("Game", Engine::LoadSceneMode::Single);
    Play(runtime, 1, dt);
    HelpfullAdsManager* helps = HelpfullAdsManager::Instance();
    Game::UI::UniversalYesNoPanel* panel = Game::UI::UniversalYesNoPanel::Instance();
    if (!helps || !panel) return Say("the city has no help offers");
    Wallet before;
    // Starts as "no answer" so that an offer still open can be told from one the callback has
    // granted or refused.
    std::string answer = "no answer";
    helps->OfferAssistance(HelpfullAdsType::FreeMoney,
                           [&answer](bool granted) { answer = granted ? "granted" : "refused"; });
    // Checked straight after the offer, before any frame is played. If the callback has already
    // run, its answer is printed as well.
    if (!panel->Shown()) return Say("the free-money help is not offered (" + answer + ")");
    const Engine::Text* message = panel->MessageText.Get();
    Say("the city offers a help: \"" + (message ? message->GetText() : std::string()) + "\"; the player answers yes");
    // Accepting only starts the help; the outcome is read after the video has had its time.
    panel->YesClick();
    Play(runtime, VideoSeconds, dt);
    Say("after its video the help is " + answer + ": " + Granted(before));
    // Without a HUD the run stays in the city.
    if (Game::UI::UIGame* hud = Game::UI::UIGame::Instance()) {
        Say("the player leaves for the menu");
        hud->ExitInMenuFromShop();
        runtime.Step(dt);
    }
}

}  // namespace

void CollectRewards(Engine::Runtime& runtime, double dt) {
    // Loads the menu only when the run is elsewhere, then gives it a second to settle before its
    // objects are looked up.
    if (Engine::SceneManager::GetActiveScene().Name() != "Menu") {
        runtime.LoadSceneNow("Menu", Engine::LoadSceneMode::Single);
        Play(runtime, 1, dt);
    }
    Say("the player opens the menu's rewards; \"RewardNo\" holds " + std::to_string(RewardedGrant::Stored()));
    ClaimCalendar(runtime, dt);
    WatchFreeGems(runtime, dt);
    AcceptHelp(runtime, dt);
}

}  // namespace App
