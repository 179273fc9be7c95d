/*
 * Checks that static calls show the danger banner with its first message and hide it again.
 */
#include "ui/danger_indicator.h"

#include "platform/ui.h"
#include "support/engine_fixture.h"

namespace {

class DangerIndicatorTest : public TestSupport::EngineTest {};

// The banner keeps the first warning until the danger passes.
TEST_F(DangerIndicatorTest, DangerIndicatorKeepsItsFirstMessage) {
    Engine::GameObject* hud = Make("Danger");
    // The indicator is wired while inactive, because activation makes it hide its panel. Without
    // Panel set by then, the banner could not start out hidden.
    hud->SetActive(false);
    auto* danger = hud->AddComponent<Game::UI::DangerIndicator>();
    Engine::GameObject* panel = Make("Panel", hud->GetTransform());
    danger->Panel = panel;
    danger->MessageText = panel->AddComponent<Engine::Text>();
    hud->SetActive(true);
    EXPECT_FALSE(panel->ActiveSelf());
    Game::UI::DangerIndicator::Activate("A");
    Game::UI::DangerIndicator::Activate("B");
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(danger->MessageText->GetText(), "A");
    Game::UI::DangerIndicator::Deactivate();
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FALSE(Game::UI::DangerIndicator::IsActive());
}

}  // namespace
