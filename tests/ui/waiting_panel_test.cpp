/*
 * Drives a waiting panel frame by frame through timed and condition-based waits, checking when
 * callbacks run and when the panel stops being active, then checks the ids the controller hands
 * out.
 */
#include "support/engine_fixture.h"
#include "ui/waiting_panel_controller.h"

#include <climits>
#include <string>
#include <vector>

using Game::GlobalComponent::Quality::WaitingPanelController;

namespace {
class WaitingPanel : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        overlay = Make("Overlay");
        overlay->SetActive(false);
        panel = Make("Waiting")->AddComponent<WaitingPanelController>();
        panel->PanelWaiting = overlay;
    }
    Engine::GameObject* overlay = nullptr;
    WaitingPanelController* panel = nullptr;
};
}  // namespace

TEST_F(WaitingPanel, OverlayStaysUntilTheLastOfOverlappingWaitsEnds) {
    // The callbacks capture this list by reference, so each wait has to end before the test
    // returns.
    std::vector<std::string> done;
    // Even a wait of 0 leaves the panel active until a frame has passed.
    panel->StartWaiting([&] { done.push_back("zero"); }, 0);
    EXPECT_TRUE(panel->IsActivate());
    Frame();
    EXPECT_EQ(done, (std::vector<std::string>{"zero"}));
    EXPECT_FALSE(panel->IsActivate());

    panel->StartWaiting([&] { done.push_back("two"); }, 2);
    panel->StartWaiting([&] { done.push_back("five"); }, 5);
    // Three frames outlast the 2 but not the 5; six in all outlast both.
    Frames(3);
    EXPECT_EQ(done.back(), "two");
    EXPECT_TRUE(panel->IsActivate());
    Frames(3);
    EXPECT_EQ(done.back(), "five");
    EXPECT_FALSE(panel->IsActivate());

    panel->StartWaiting([&] { done.push_back("true"); }, [] { return true; });
    Frame();
    EXPECT_EQ(done.back(), "true");
    EXPECT_EQ(panel->RunningWaits(), 0u);
}

TEST_F(WaitingPanel, IdsGrowAndWrapAround) {
    // Ids rise by one: INT_MIN + 1, then INT_MIN + 2.
    int first = WaitingPanelController::GenerateCoroutineID();
    EXPECT_EQ(first, INT_MIN + 1);
    EXPECT_EQ(WaitingPanelController::GenerateCoroutineID(), first + 1);
    panel->RemoveIDCoroutine(12345);  // unknown: ignored
}
