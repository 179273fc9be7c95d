/*
 * Tests a menu that shows one panel at a time, each panel being an Animator with an Open flag. The
 * fixture builds three hidden panels and lets the screen start, so every test begins with Home
 * shown and its flag on. OpenPanel and SwitchPanel both replace the current panel, but the first
 * turns the flag on and the second leaves it off.
 */
#include "ui/menu_panel_manager.h"

#include "platform/animation.h"
#include "platform/audio.h"
#include "support/engine_fixture.h"

using namespace Engine;
using Game::UI::MenuPanelManager;

namespace {

// A panel's state machine with the one parameter the manager sets.
const char* kPanel = R"({
  "parameters": [ {"name": "Open", "type": "bool"} ],
  "clips": { "Shown": {"length": 1} },
  "layers": [ {"name": "Base", "default": "Shown", "states": [ {"name": "Shown", "clip": "Shown"} ]} ]
})";

class MenuPanelManagerTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The three animators share one controller, yet each keeps its own value of Open.
        auto controller = AnimatorController::FromJson(Json::Parse(kPanel), "Panel");
        screen = Make("Screen");
        screen->SetActive(false);
        manager = screen->AddComponent<MenuPanelManager>();
        for (const char* name : {"Home", "Shop", "Settings"}) {
            GameObject* go = Make(name, &screen->transform());
            go->SetActive(false);
            auto* a = go->AddComponent<Animator>();
            a->SetController(controller);
            panels.push_back(a);
        }
        // Must be set before the screen is activated, because the manager opens this panel as it
        // starts. The frame that follows gives it the time to do so.
        manager->FirstOpen = panels[0];
        screen->SetActive(true);
        Frame();
    }
    static bool Shown(Animator* a) { return a->gameObject().ActiveSelf(); }

    GameObject* screen = nullptr;
    MenuPanelManager* manager = nullptr;
    std::vector<Animator*> panels;
};

}  // namespace

TEST_F(MenuPanelManagerTest, StartOpensTheFirstPanelAndOneIsShownAtATime) {
    EXPECT_EQ(manager->GetCurrentPanel(), panels[0]);
    EXPECT_TRUE(Shown(panels[0]));
    EXPECT_TRUE(panels[0]->GetBool("Open"));
    manager->OpenPanel(panels[1]);
    // The old panel is hidden within the call; no frame is needed for a closing animation.
    EXPECT_FALSE(Shown(panels[0]));
    EXPECT_FALSE(panels[0]->GetBool("Open"));
    EXPECT_TRUE(Shown(panels[1]));
    EXPECT_TRUE(panels[1]->GetBool("Open"));

    manager->OpenPanel(nullptr);  // no panel left
    EXPECT_EQ(manager->GetCurrentPanel(), nullptr);
    EXPECT_FALSE(Shown(panels[1]));
}

TEST_F(MenuPanelManagerTest, OpeningTheCurrentPanelChangesNothingAndMakesNoSound) {
    // Added after the manager has started, so the sound below is heard only if the manager looks
    // for its source at the time of the click.
    auto* click = screen->AddComponent<AudioSource>();
    click->SetClip(AudioClip::Create("Click", 0.2f));
    manager->OpenPanel(panels[0]);
    EXPECT_FALSE(click->IsPlaying());
    manager->OpenPanel(panels[2]);
    EXPECT_TRUE(click->IsPlaying());
}

TEST_F(MenuPanelManagerTest, SwitchingToTheCurrentPanelGoesHomeWithOpenFalse) {
    manager->SwitchPanel(panels[1]);
    EXPECT_EQ(manager->GetCurrentPanel(), panels[1]);
    EXPECT_FALSE(panels[1]->GetBool("Open"));
    // Asking for the panel that is already shown works as a toggle: it closes and FirstOpen comes
    // back. Home's flag was on after the start and is now off.
    manager->SwitchPanel(panels[1]);
    EXPECT_EQ(manager->GetCurrentPanel(), panels[0]);
    EXPECT_TRUE(Shown(panels[0]));
    EXPECT_FALSE(panels[0]->GetBool("Open"));
    EXPECT_FALSE(Shown(panels[1]));
}

TEST_F(MenuPanelManagerTest, SwitchingWithNoPanelShownShowsThePanel) {
    manager->CloseCurrentPanel();
    EXPECT_FALSE(Shown(panels[0]));
    // With no current panel the request counts as a plain switch and does not lead back to Home.
    manager->SwitchPanel(panels[2]);  // nothing to close
    EXPECT_EQ(manager->GetCurrentPanel(), panels[2]);
    EXPECT_TRUE(Shown(panels[2]));
    EXPECT_FALSE(panels[2]->GetBool("Open"));
}

TEST_F(MenuPanelManagerTest, ThePrivacyPolicyOpensItsSetAddress) {
    // Until an address is set, the call opens nothing.
    manager->PrivacyPolicy();
    EXPECT_TRUE(Application::OpenedURLs().empty());
    manager->PrivacyPolicyUrl = "https://overcity.example/privacy";
    manager->PrivacyPolicy();
    EXPECT_EQ(Application::OpenedURLs(), std::vector<std::string>{"https://overcity.example/privacy"});
}
