// The HUD root and the menu root: winning and losing once, the level records,
// leaving for the menu through the yes/no panel, the menu's launch count, its
// background, its cover after a game, a new game and quitting.
#include "ui/ui_game.h"

#include "core/base_profile.h"
#include "core/constants.h"
#include "core/gameplay_utils.h"
#include "core/load_scene_controller.h"
#include "platform/analytics.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "support/game_fixture.h"
#include "ui/levels_profile.h"
#include "ui/menu_panel_manager.h"
#include "ui/ui_menu.h"
#include "ui/universal_yes_no_panel.h"
#include "ui/winner_stars_controller.h"

#include <functional>
#include <string>
#include <vector>

using Game::GlobalComponent::BaseProfile;
using Game::GlobalComponent::PersistantData;
using Game::UI::LevelInfo;
using Game::UI::LevelsProfile;
using Game::UI::MenuPanelManager;
using Game::UI::UIGame;
using Game::UI::UniversalYesNoPanel;

namespace {

// The controller has one default state and no transition on Open, so switching the flag changes no
// state. The tests therefore judge a panel by its active flag and its jingle.
const char* kPanel = R"({
  "parameters": [ {"name": "Open", "type": "bool"} ],
  "clips": { "Shown": {"length": 1} },
  "layers": [ {"name": "Base", "default": "Shown", "states": [ {"name": "Shown", "clip": "Shown"} ]} ]
})";

// Runs a function inside the next frame's Update, as a button press does.
struct RunInUpdate : Engine::Component {
    // The callable is moved into a local and the member cleared before the call, so it runs in one
    // Update only. The local also keeps it alive while it runs, and the function may set fn again
    // for a following frame.
    std::function<void()> fn;
    void Update() override {
        if (!fn) return;
        auto f = std::move(fn);
        fn = nullptr;
        f();
    }
};

// Fixture with a complete HUD: three animated panels with a jingle each, three stars and a yes/no
// panel. The tests drive the HUD directly or load the Menu scene over it. Level, pause and menu
// state are static, so each test sets the values it depends on.
class HudTest : public TestSupport::GameTest {
protected:
    Engine::RuntimeSettings Settings() const override { return TestContentSettings(); }
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        auto controller = Engine::AnimatorController::FromJson(Engine::Json::Parse(kPanel), "Panel");
        Engine::GameObject* root = Make("Hud");
        // The root stays inactive while the references are filled in and is switched on at the
        // end, so the HUD starts with its panels in place.
        root->SetActive(false);
        hud = root->AddComponent<UIGame>();
        panels = Make("Panels", &root->transform())->AddComponent<MenuPanelManager>();
        hud->PanelManager = panels;
        // The name picks the slot through a chain of conditionals that yields the member itself,
        // which is then assigned. Any name but Game and Win lands in LoosePanel, so a fourth name
        // would overwrite it. Wrapping the literals in std::string compares text and not pointers.
        for (const char* name : {"Game", "Win", "Loose"}) {
            Engine::GameObject* go = Make(name, &panels->transform());
            go->SetActive(false);
            auto* a = go->AddComponent<Engine::Animator>();
            a->SetController(controller);
            go->AddComponent<Engine::AudioSource>()->SetClip(
                Engine::AudioClip::Create(std::string(name) + "Jingle", 1));
            (name == std::string("Game")  ? hud->GamePanel
             : name == std::string("Win") ? hud->WinPanel
                                          : hud->LoosePanel) = a;
        }
        panels->FirstOpen = hud->GamePanel;
        stars = hud->WinPanel->gameObject().AddComponent<Game::UI::WinnerStarsController>();
        // The index is the star's rank: two stars light entries 0 and 1 and leave 2 dark.
        for (int i = 0; i < 3; ++i) stars->Stars.push_back(Make("Star", &hud->WinPanel->transform()));

        // The question sits outside the HUD tree and its root stays active. Only the Content child
        // is off, so the panel component is live while nothing shows. NoButton and the sprites
        // stay unset here.
        Engine::GameObject* question = Make("YesNo");
        yesNo = question->AddComponent<UniversalYesNoPanel>();
        Engine::GameObject* content = Make("Content", &question->transform());
        content->SetActive(false);
        yesNo->Content = content;
        yesNo->HeaderContent = Make("Header", &content->transform());
        yesNo->HeaderText = Make("HeaderText", &content->transform())->AddComponent<Engine::Text>();
        yesNo->MessageText = Make("Message", &content->transform())->AddComponent<Engine::Text>();
        yesNo->YesButton = Make("Yes", &content->transform())->AddComponent<Engine::Button>();
        root->SetActive(true);
        Frame();
    }
    // Reads the panel's own flag, so an inactive parent makes no difference.
    bool Shown(Engine::Animator* a) { return a->gameObject().ActiveSelf(); }

    UIGame* hud = nullptr;
    MenuPanelManager* panels = nullptr;
    Game::UI::WinnerStarsController* stars = nullptr;
    UniversalYesNoPanel* yesNo = nullptr;
};

// Level 4 starts with a stored 3 and is won with 2. The record keeps the larger, 3, while the
// panel shows the 2 just earned. Level 5 becomes available with 0 stars.
TEST_F(HudTest, AWinThenALossShowsOnlyTheWinKeepsTheBestStarsAndOpensTheNextLevel) {
    MApplication::CurrentLevel() = 4;
    LevelsProfile::SetLevelInfo(4, {3, true});
    EXPECT_FALSE(UIGame::IsCompleted());
    hud->Win();  // two stars
    // The level is already completed, so this call must change nothing: no panel switch, no jingle
    // and no change to the records.
    hud->Loose();
    EXPECT_TRUE(UIGame::IsCompleted());
    EXPECT_EQ(panels->GetCurrentPanel(), hud->WinPanel.Get());
    EXPECT_FALSE(Shown(hud->LoosePanel.Get()));
    EXPECT_FALSE(hud->LoosePanel->GetComponent<Engine::AudioSource>()->IsPlaying());
    EXPECT_TRUE(hud->WinPanel->GetComponent<Engine::AudioSource>()->IsPlaying());
    EXPECT_TRUE(Game::GlobalComponent::GameplayUtils::OnPause());
    EXPECT_TRUE(stars->Stars[1]->ActiveSelf());
    EXPECT_FALSE(stars->Stars[2]->ActiveSelf());
    EXPECT_EQ(LevelsProfile::GetLevelInfo(4).StarsCount, 3);
    LevelInfo next = LevelsProfile::GetLevelInfo(5);
    EXPECT_TRUE(next.IsAvailable);
    EXPECT_EQ(next.StarsCount, 0);
}

TEST_F(HudTest, ALossWritesNoRecordAndAWinRaisesFewerStoredStars) {
    MApplication::CurrentLevel() = 2;
    hud->Loose();
    EXPECT_EQ(panels->GetCurrentPanel(), hud->LoosePanel.Get());
    // HasKey tells a record that was never written from one that holds zero or false. Level 3 is
    // the one a win on level 2 would open.
    EXPECT_FALSE(BaseProfile::HasKey(LevelsProfile::StarsKey(3)));
    EXPECT_FALSE(BaseProfile::HasKey(LevelsProfile::AvailableKey(3)));

    RestartRuntime();  // a new game scene: the HUD is created again
    MakeSaveStore();
    // The fixture's pointers belong to the runtime before the restart, so the rest of the test
    // goes through this HUD. Creating it brings the static completed flag back to false; otherwise
    // Complete would be ignored like a second result.
    auto* again = Make("Hud")->AddComponent<UIGame>();
    EXPECT_FALSE(UIGame::IsCompleted());
    LevelsProfile::SetLevelInfo(2, {1, true});
    MApplication::CurrentLevel() = 2;
    // The stored 1 is below the new 3, so the record rises to 3.
    again->Complete(true, 3);  // without panels or stars: only the records
    EXPECT_EQ(LevelsProfile::GetLevelInfo(2).StarsCount, 3);
    EXPECT_TRUE(LevelsProfile::GetLevelInfo(3).IsAvailable);
}

// The order under test is: the answer sets FromGame, hides the panel and restores the time scale,
// the frame finishes, the exit event fires, the sleep is requested and the Menu scene loads.
TEST_F(HudTest, ExitInMenuAsksThenLeavesAtTheEndOfTheFrameWithTheCoverShown) {
    std::vector<std::string> order;
    // The listener notes the sleeps and the active scene at the moment it fires. Zero sleeps and
    // the unnamed scene prove that the event comes before both the wait and the load.
    hud->OnExitInMenu.Add([&] {
        order.push_back("exit event, " + std::to_string(Engine::Sleeper::Requested().size()) + " sleeps, scene \"" +
                        Engine::SceneManager::GetActiveScene().Name() + "\"");
    });
    hud->ExitInMenu();
    EXPECT_TRUE(yesNo->Shown());
    EXPECT_EQ(yesNo->HeaderText->GetText(), "Exit game");
    EXPECT_EQ(yesNo->MessageText->GetText(), "Are you sure?");
    // No callback is stored for No, so refusing just closes the question and the game goes on.
    EXPECT_FALSE(yesNo->currentNoAction);
    EXPECT_EQ(Engine::Time::TimeScale(), 0);

    // The answer has to come from inside an Update. Called from the test body, it could not show
    // that the load is held back until the frame is over.
    auto* press = Make("Press")->AddComponent<RunInUpdate>();
    press->fn = [&] {
        // The fixture does not connect the button to the panel, so the click is wired here before
        // it is invoked.
        yesNo->YesButton->onClick.AddListener([&] { yesNo->YesClick(); });
        yesNo->YesButton->onClick.Invoke();
        // The yes callback ran and the panel hid in this frame; the load waits for its end.
        order.push_back("after the answer: FromGame " + std::to_string(Constants::FromGame()) + ", panel shown " +
                        std::to_string(yesNo->Shown()) + ", scale " + std::to_string(Engine::Time::TimeScale()));
    };
    // This one frame covers both the answer and the scene change.
    Frame();
    // Exactly two entries means the exit event fired once. The assertion also guards the indexing
    // below.
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], "exit event, 0 sleeps, scene \"\"");
    EXPECT_EQ(order[1], "after the answer: FromGame 1, panel shown 0, scale 1.000000");
    EXPECT_EQ(Engine::Sleeper::Requested(), std::vector<int>{500});
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "Menu");
    // The menu saw FromGame when it was enabled: its cover shows, then hides 1 s later.
    Engine::Transform* coverByPath = Engine::GameObject::Find("MenuRoot")->transform().Find("LoadBack");
    ASSERT_TRUE(coverByPath);
    EXPECT_TRUE(coverByPath->GetGameObject()->ActiveSelf());
    // The menu uses the flag up when it starts, so a later menu start does not show the cover
    // again.
    EXPECT_FALSE(Constants::FromGame());
    Frames(35);
    EXPECT_FALSE(coverByPath->GetGameObject()->ActiveSelf());
}

// Each Single load starts a fresh menu, and the count must carry over from one to the next: 1, 2,
// 3. The background flag is set just before the third load, because the menu picks its background
// when it starts.
TEST_F(HudTest, TheMenuCountsItsStartsAndPicksTheRemoteBackground) {
    for (int start = 1; start <= 3; ++start) {
        if (start == 3)
            Engine::Analytics::Shared().SetDefaults(
                Engine::Json::Parse(R"({"TVX512_NewMainMenu_background_flag": true})"), nullptr);
        Rt().LoadSceneNow("Menu", Engine::LoadSceneMode::Single);
        Frame();
        EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "App Launch Count: " + std::to_string(start)));
    }
    EXPECT_EQ(Engine::FindObjectOfType<Game::UI::UIMenu>()->appLaunchCount, 3);
    // Reading the file proves that the count reached the disk and not just memory. A missing file
    // becomes an empty text, so the check fails and prints it.
    std::string saved = Engine::Storage::ReadAllText(DataFolder() + "/AppPreferences.json").value_or("");
    EXPECT_NE(saved.find("\"appLaunchCount\": 3"), std::string::npos) << saved;
    Engine::Transform* root = &Engine::GameObject::Find("MenuRoot")->transform();
    EXPECT_TRUE(root->Find("Back2")->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(root->Find("Back1")->GetGameObject()->ActiveSelf());
    // Not back from a game: no cover.
    EXPECT_FALSE(root->Find("LoadBack")->GetGameObject()->ActiveSelf());
}

TEST_F(HudTest, ANewGameWipesTheProgressButNotDirectKeysAndQuittingAsksFirst) {
    Rt().LoadSceneNow("Menu", Engine::LoadSceneMode::Single);
    Frame();
    auto* menu = Engine::FindObjectOfType<Game::UI::UIMenu>();
    // The menu's references are replaced with objects made here, so the test can watch the loading
    // panel and the loader directly.
    auto* loading = Make("Loading")->AddComponent<Engine::Animator>();
    loading->gameObject().SetActive(false);
    menu->PanelManager = Make("MenuPanels")->AddComponent<MenuPanelManager>();
    menu->LoadingPanel = loading;
    auto* loader = Make("Loader")->AddComponent<Game::GlobalComponent::LoadSceneController>();
    loader->SceneToLoad = Constants::Scenes::Game;
    loader->Delay = 2;
    menu->SceneController = loader;
    // The menu was loaded in Single mode, so the question is built anew and reached through
    // Instance() instead of the fixture's pointer.
    Make("QuestionAgain")->AddComponent<UniversalYesNoPanel>()->Content = Make("QuestionContent");
    UniversalYesNoPanel* question = UniversalYesNoPanel::Instance();

    BaseProfile::StoreValue(true, "SkipTraining");
    BaseProfile::StoreValue(7, "Street Cleaner");  // an achievement's record survives
    menu->StartNewGame();
    EXPECT_TRUE(BaseProfile::HasKey("SkipTraining"));  // nothing before the answer
    // The yes answer does everything at once: it wipes the progress, opens the loading panel,
    // hides the background and starts the loader.
    question->YesClick();
    EXPECT_FALSE(BaseProfile::HasKey("SkipTraining"));
    EXPECT_TRUE(BaseProfile::HasKey("Street Cleaner"));
    // The launch count is kept apart from the progress and still holds the 1 from this menu's
    // start.
    EXPECT_EQ(PersistantData::GetInt("appLaunchCount"), 1);
    EXPECT_EQ(menu->PanelManager->GetCurrentPanel(), loading);
    // With a delay of 2 the load is merely scheduled at this point; the test checks the pending
    // call and does not wait for it.
    EXPECT_TRUE(loader->IsInvoking("DelayLoad"));
    EXPECT_FALSE(Engine::GameObject::Find("MenuRoot")->transform().Find("Back1")->GetGameObject()->ActiveSelf());

    menu->CloseApplication();
    EXPECT_FALSE(Engine::Application::QuitRequested());
    // The same panel now serves a second question. The first answer's callback must be gone, so
    // this yes runs the quit alone.
    question->YesClick();
    EXPECT_TRUE(Engine::Application::QuitRequested());
}

TEST_F(HudTest, TheMenuOpensOnTheLevelListAfterALevel) {
    auto* presetPanels = Make("Menu")->AddComponent<MenuPanelManager>();
    auto* levels = Make("Levels")->AddComponent<Engine::Animator>();
    MApplication::MenuState() = Constants::MenuState::Levels;
    // A level can be left while paused, so the menu has to bring the scale back to 1 itself.
    Engine::Time::SetTimeScale(0);
    Engine::GameObject* go = Make("PreSetter");
    // The pre-setter acts as it is enabled, so its fields are filled in while the object is
    // inactive.
    go->SetActive(false);
    auto* preset = go->AddComponent<Game::UI::MenuPreSetter>();
    preset->MenuPanelManager = presetPanels;
    preset->LevelsPanel = levels;
    go->SetActive(true);
    EXPECT_EQ(presetPanels->FirstOpen.Get(), levels);
    // The state is used once: cleared here, it does not send the next menu start to the level list
    // too.
    EXPECT_EQ(MApplication::MenuState(), Constants::MenuState::None);
    EXPECT_EQ(Engine::Time::TimeScale(), 1);
}

TEST_F(HudTest, ALoaderSwitchesAfterItsDelayAndHandsOnItsMenuState) {
    auto* loader = Make("Loader")->AddComponent<Game::GlobalComponent::LoadSceneController>();
    loader->SceneToLoad = Constants::Scenes::Menu;
    loader->MenuState = Constants::MenuState::Levels;
    loader->Delay = 0.5f;
    Frame();
    EXPECT_EQ(Game::GlobalComponent::LoadSceneController::instance(), loader);
    loader->Load();
    // Ten frames must fall short of the 0.5 s delay and ten more must pass it, so a changed frame
    // step can break these bounds.
    Frames(10);
    EXPECT_NE(Engine::SceneManager::GetActiveScene().Name(), "Menu");
    Frames(10);
    EXPECT_EQ(Engine::SceneManager::GetActiveScene().Name(), "Menu");
    EXPECT_EQ(Engine::Sleeper::Requested(), std::vector<int>{500});
    // The loader's own MenuState has been copied to the static one, where it outlives the scene
    // change.
    EXPECT_EQ(MApplication::MenuState(), Constants::MenuState::Levels);
}

}  // namespace
