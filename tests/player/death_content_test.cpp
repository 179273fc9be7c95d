// The game scene's death manager: the kill key kills the hero, who is put
// back at the hospital and whose death is reported once.
#include "player/player.h"
#include "player/player_die_manager.h"
#include "player/player_manager.h"
#include "quests/game_event_manager.h"
#include "support/game_fixture.h"
#include "ui/universal_yes_no_panel.h"

#include <vector>

namespace {

class DeathContent : public TestSupport::BundledGameTest {};

TEST_F(DeathContent, TheKillKeyKillsTheHeroWhoIsPutBackAtTheHospital) {
    LoadBundledGame();
    Frames(30, 0.02);
    Player* hero = PlayerManager::Instance()->Player();
    PlayerDieManager* deaths = PlayerDieManager::Instance();
    ASSERT_TRUE(hero && deaths);
    ASSERT_TRUE(deaths->HospitalRessurectPoint);
    EXPECT_EQ(deaths->Ports.size(), 2u);
    std::vector<PlayerDieManager::DethType> reported;
    Game::GlobalComponent::Qwest::GameEventManager::Instance().PlayerDeadEvent.Add(
        [&](PlayerDieManager::DethType t) { reported.push_back(t); });
    int died = 0;
    deaths->PlayerDiedEvent.Add([&](float) { ++died; });

    Engine::InputScript::PressKey(Engine::KeyCode::KeypadMinus);
    Frames(2, 0.02);
    Engine::InputScript::ReleaseKey(Engine::KeyCode::KeypadMinus);
    EXPECT_EQ(died, 1);
    // The offer shows once the message is gone and pauses the game until answered.
    auto* panel = Game::UI::UniversalYesNoPanel::Instance();
    ASSERT_TRUE(panel);
    bool offered = false;
    for (int i = 0; i < 600 && reported.empty(); ++i) {
        Frame(0.02);
        if (!offered && panel->Content && panel->Content->ActiveSelf()) {
            offered = true;
            EXPECT_FALSE(hero->Dead) << "the hero is back before the offer shows";
            panel->NoClick();
        }
    }
    EXPECT_TRUE(offered);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], PlayerDieManager::DethType::None) << "an Instant death";
    EXPECT_FALSE(hero->Dead);
    EXPECT_NEAR((hero->transform().Position() - deaths->HospitalRessurectPoint->transform().Position()).Magnitude(), 0,
                0.05f)
        << "standing on the ground there";
}

}  // namespace
