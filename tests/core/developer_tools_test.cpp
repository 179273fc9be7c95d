/*
 * Exercises the developer aids: the cheat panel, the frame-rate overlay, a component that damages
 * or knocks down a target, and a transform copier. The cheats and the target component work on
 * shared managers and the current player, so those are built before the tool. Where a tool or
 * manager reads its fields on activation, the object is made inactive, filled in and then switched
 * on. Tests call the tool's methods directly, or by name as a button would, and check game state,
 * log lines or recorded draw commands.
 */
#include "core/developer_components.h"
#include "core/game_manager.h"
#include "core/persistant_data.h"
#include "platform/debug_gui.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "quests/game_event_manager.h"
#include "quests/qwest.h"
#include "services/helpfull_ads_manager.h"
#include "support/engine_fixture.h"
#include "ui/in_game_log_manager.h"
#include "ui/player_info_manager.h"
#include "world/mini_map.h"

using namespace Game::GlobalComponent;
using Engine::Vector3;
using Game::Character::PlayerInfoManager;
using Game::Character::Stats::LevelManager;

namespace {

// The cheats change money, gems and experience through the managers made here, so these exist
// before any panel does. The economy and the levels are made after the save store.
class CheatPanelTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Make("Store")->AddComponent<PersistantData>();
        Make("Economy")->AddComponent<PlayerInfoManager>();
        Make("Levels")->AddComponent<LevelManager>();
    }
    // A player object and its manager, then the panel.
    CheatManager* Panel() {
        auto* hero = Make("Hero");
        player = hero->AddComponent<Player>();
        auto* managerObject = Make("Players");
        managerObject->SetActive(false);
        managerObject->AddComponent<PlayerManager>()->CharacterObj = hero;
        managerObject->SetActive(true);
        auto* cheats = Make("Cheats")->AddComponent<CheatManager>();
        Frame();  // Start
        return cheats;
    }
    Player* player = nullptr;
};

TEST_F(CheatPanelTest, PanelShowsOnlyInADevelopmentBuild) {
    for (bool development : {true, false}) {
        // The flag is set before the owner is activated, because visibility is decided then and
        // checked without running a frame. The panel object starts active, so in the release case
        // the manager has to switch it off.
        Engine::Application::flags().developmentBuild = development;
        auto* panel = Make("CheatPanel");
        auto* owner = Make("Cheats");
        owner->SetActive(false);
        owner->AddComponent<CheatManager>()->cheatPanel = panel;
        owner->SetActive(true);
        EXPECT_EQ(panel->ActiveSelf(), development);
    }
}

TEST_F(CheatPanelTest, ReleaseBuildButtonsStillWork) {
    Engine::Application::flags().developmentBuild = false;
    CheatManager* cheats = Panel();
    // A high VIP level is set to show that it leaves the cheat's amount alone: 100 in, 100 out.
    PlayerInfoManager::SetVipLevel(10);
    cheats->expForAdd = 100;
    cheats->AddExperience();
    EXPECT_EQ(PlayerInfoManager::Experience(), 100);  // no VIP bonus
    // The panel's buttons reach them by name.
    EXPECT_TRUE(cheats->CallMethod("AddMoney"));
    EXPECT_TRUE(cheats->CallMethod("GetWeapon"));
    // The money is read after both AddMoney and GetWeapon, so the 2000000 covers the two calls
    // together. A change to either amount shows up here.
    EXPECT_EQ(PlayerInfoManager::Money(), 2000000);
    EXPECT_TRUE(cheats->CallMethod("AddGems"));
    EXPECT_EQ(PlayerInfoManager::Gems(), 10000);

    cheats->AddHealth();
    EXPECT_EQ(player->Health.Max, 1000000);
    EXPECT_EQ(player->Health.Current, 1000000);
    // Stamina starts at 3 out of 50, so a reset that did nothing would be noticed.
    player->stats.stamina.Setup(3, 50);
    cheats->ResetStamina();
    EXPECT_EQ(player->stats.stamina.Current, 50);
}

TEST_F(CheatPanelTest, MoneyNearTheTopSaturatesInsteadOfOverflowing) {
    CheatManager* cheats = Panel();
    // There is room for just 10 more, far less than the button adds. The sum has to be clamped at
    // the maximum, not stored as it is.
    PlayerInfoManager::SetMoney(PlayerInfoManager::MoneyMaxValue - 10);
    cheats->AddMoney();
    EXPECT_EQ(PlayerInfoManager::Money(), PlayerInfoManager::MoneyMaxValue);
}

// Counts the calls a quest makes on its tasks, so a task that is started or finished twice is
// caught as well as one that is missed.
struct CountingTask : Qwest::BaseTask {
    int started = 0, finished = 0;
    void TaskStart() override { ++started; }
    void Finished() override { ++finished; }
};

TEST_F(CheatPanelTest, CompleteTaskMovesTheMarkedQuestOn) {
    auto* hub = Make("Hub")->AddComponent<Qwest::GameEventManager>();
    Make("Log")->AddComponent<InGameLogManager>();  // completing a quest announces it
    CheatManager* cheats = Panel();
    for (bool showDebugs : {false, true}) {
        GameManager::ShowDebugs = showDebugs;
        // The log is cleared in each round, so a line from an earlier step cannot pass for a new
        // one. The hint appears only when ShowDebugs is on.
        Log().Clear();
        cheats->CompleteTask();
        EXPECT_EQ(Log().Contains(Engine::LogLevel::Info, "no marked qwest"), showDebugs);
    }
    CountingTask first, second;
    // The link tells the quest where to go next. The second task has no successor, which makes it
    // the last one. Both tasks are declared before the quest that receives their addresses, so
    // they are destroyed after it.
    first.NextTask = &second;
    Qwest::Qwest quest({&first, &second});
    hub->MarkedQwest = &quest;
    cheats->CompleteTask();
    EXPECT_EQ(quest.GetCurrentTask(), &second);
    EXPECT_EQ(first.finished, 1);
    EXPECT_EQ(second.started, 1);
    cheats->CompleteTask();  // the last task: the quest completes and keeps it
    EXPECT_EQ(quest.GetCurrentTask(), &second);
    EXPECT_EQ(second.finished, 1);
}

TEST_F(CheatPanelTest, TeleportDropsOntoStaticGroundBelowTheUserMark) {
    auto* ground = Make("Ground");
    // The box is 2 high and centred at y = -1, so its top is at y = 0. It spans 0 to 20 in x and
    // z, which puts the mark at (12, 8) above it.
    ground->transform().SetPosition({10, -1, 10});
    ground->AddComponent<Engine::BoxCollider>()->SetSize({20, 2, 20});
    auto* mark = Make("UserMark");
    mark->transform().SetPosition({12, 300, 8});
    auto* mapObject = Make("MiniMap");
    mapObject->SetActive(false);
    mapObject->AddComponent<MiniMap>()->UserMark = mark;
    mapObject->SetActive(true);
    CheatManager* cheats = Panel();
    player->transform().SetPosition({0, 5, 0});

    // A mask of 1 << 3 covers only layer 3, while the ground is on layer 0, which the later mask
    // of 1 covers. When no ground is found the player is not moved at all, rather than left at the
    // mark's height of 300.
    cheats->m_StaticMask = 1 << 3;  // the ground is not on it: the player stays
    cheats->Teleport();
    EXPECT_EQ(player->transform().Position(), Vector3(0, 5, 0));
    cheats->m_StaticMask = 1;
    cheats->Teleport();
    Vector3 p = player->transform().Position();
    EXPECT_NEAR(p.x, 12, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-3);
    EXPECT_NEAR(p.z, 8, 1e-4);
}

// ---------------------------------------------------------------- frame-rate overlay

class OverlayTest : public TestSupport::EngineTest {};

TEST_F(OverlayTest, CountsUnscaledFramesOverMoreThanASecond) {
    auto* overlay = Make("Debug")->AddComponent<DebugController>();
    overlay->DebugMode = true;
    Engine::Time::SetTimeScale(0);  // the overlay runs on unscaled time
    Frames(4, 0.25);
    EXPECT_EQ(overlay->_fps, 0);  // exactly 1 s is not more than 1 s
    Frame(0.25);
    // The fifth frame takes the total to 1.25 s, and 5 frames in 1.25 s make 4 per second. The
    // counter then starts again from 0.
    EXPECT_EQ(overlay->_fps, 4);
    EXPECT_EQ(overlay->_framesCount, 0);
    // The label is looked up by its text, so finding "4" also shows that the plain mode prints the
    // number and nothing more.
    const Engine::GuiCommand* label = Engine::DebugGuiScript::Find("4");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kind, Engine::GuiCommandKind::Label);
    EXPECT_EQ(label->style.fontSize, 45);
    EXPECT_EQ(label->style.textColor, Engine::Color::Green());
    // The label is as wide as the screen and 2 % of its height: 1080 x 2 / 100 = 21.6. The float
    // divisor matters, as integer division would give 21.
    EXPECT_EQ(label->rect, Engine::Rect(0, 0, 1920, 1080 * 2 / 100.0f));
}

TEST_F(OverlayTest, TextRoundsPlainToEvenAndAdvancedAwayFromZero) {
    Engine::Storage::SetScreenDpi(326.4f);
    const void* stick = this;
    // Only the horizontal axis is registered and set, so the vertical one prints 0.00. The
    // fixture's address merely identifies the axis's owner and has to be the same in both calls.
    Engine::VirtualInput::RegisterAxis("Horizontal", stick);
    Engine::VirtualInput::SetAxis("Horizontal", 0.5f, stick);
    DebugController overlay;
    struct Case {
        float fps;
        bool advanced;
        const char* text;
    };
    // Exact halves tell the two roundings apart. Plain mode turns 2.5 into 2 and 3.5 into 4, the
    // nearest even number, while advanced mode turns 2.5 into 3. The DPI of 326.4 is printed as
    // 326.
    const Case cases[] = {
        {2.5f, false, "2"},
        {3.5f, false, "4"},
        {59.7f, false, "60"},
        {2.5f, true, "3 fps \n XInput: 0.50 \n YInput: 0.00 \nScreen: 1920x1080 DPI: 326"},
    };
    for (const Case& c : cases) {
        overlay._fps = c.fps;
        overlay.AdvancedMode = c.advanced;
        EXPECT_EQ(overlay.Text(), c.text) << c.fps;
    }
}

TEST_F(OverlayTest, DrawsNothingOutsideDebugMode) {
    auto* overlay = Make("Debug")->AddComponent<DebugController>();
    // This is 2.5 s, long enough for a rate to appear if the overlay were counting. Debug mode is
    // off by default, so nothing is counted or drawn.
    Frames(10, 0.25);
    EXPECT_EQ(overlay->_fps, 0);
    EXPECT_TRUE(Engine::DebugGuiScript::Drawn().empty());
}

// ---------------------------------------------------------------- test component

struct RecordingHuman : Human {
    int hits = 0;
    float lastDamage = -1;
    bool knockedDown = false, wakeUp = false, drowning = true;
    void OnHit(DamageType type, HitEntity* owner, float damage, Vector3 pos, Vector3 dir, float reduction) override {
        ++hits;
        lastDamage = damage;
        EXPECT_EQ(type, DamageType::Instant);
        EXPECT_EQ(owner, nullptr);
        EXPECT_EQ(pos, Vector3());
        EXPECT_EQ(dir, Vector3());
        EXPECT_EQ(reduction, 0);
    }
    void ReplaceOnRagdoll(bool canWakeUp, bool isDrowning) override {
        knockedDown = true;
        wakeUp = canWakeUp;
        drowning = isDrowning;
    }
};

class TestsHelperTest : public TestSupport::EngineTest {};

TEST_F(TestsHelperTest, DamagesAndKnocksDownAHumanoid) {
    auto* target = Make("Dummy")->AddComponent<RecordingHuman>();
    auto* owner = Make("Helper");
    owner->SetActive(false);
    auto* helper = owner->AddComponent<TestsHelper>();
    // The target is set before activation, because a helper that wakes up without one takes the
    // player instead.
    helper->CurrentHitEntity = target;
    owner->SetActive(true);
    helper->dmg = 30;
    helper->SetDamage();
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(target->lastDamage, 30);
    helper->CanWakeUp = true;
    helper->ChangeOnRagdoll();
    EXPECT_TRUE(target->knockedDown);
    EXPECT_TRUE(target->wakeUp);
    EXPECT_FALSE(target->drowning);
}

TEST_F(TestsHelperTest, FallsBackToThePlayer) {
    auto* hero = Make("Hero");
    auto* player = hero->AddComponent<Player>();
    auto* managerObject = Make("Players");
    managerObject->SetActive(false);
    managerObject->AddComponent<PlayerManager>()->CharacterObj = hero;
    managerObject->SetActive(true);
    // The player manager is already active here and no frame follows, so the helper finds the
    // player as soon as it is added.
    auto* helper = Make("Helper")->AddComponent<TestsHelper>();
    EXPECT_EQ(helper->CurrentHitEntity.Get(), player);
}

TEST_F(TestsHelperTest, ErrorsWhenThereIsNothingToActOn) {
    auto* helper = Make("Helper")->AddComponent<TestsHelper>();
    // Each expected error is announced before the call that logs it. With no player in the scene
    // the fallback finds nothing, so both actions must report the missing target and return
    // without using it.
    ExpectError("Don't have hit entity for set damage");
    helper->SetDamage();
    ExpectError("Don't have hit entity for change on ragdoll");
    helper->ChangeOnRagdoll();
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Error, "Don't have hit entity for set damage"));
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Error, "Don't have hit entity for change on ragdoll"));

    // A plain HitEntity can take damage but has no ragdoll. The helper has to check the type
    // before the knock-down, and this case has its own message.
    helper->CurrentHitEntity = Make("Crate")->AddComponent<HitEntity>();  // not a humanoid
    ExpectError("Can't change on ragdoll");
    helper->ChangeOnRagdoll();
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Error, "Can't change on ragdoll"));
}

TEST_F(TestsHelperTest, HelpfulAdsZeroesTheHelpCooldown) {
    auto* helper = Make("Helper")->AddComponent<TestsHelper>();
    // Without the manager the call logs a line and returns. Once it exists, the same call cuts its
    // timer from 30 to 0.
    helper->HelpfulAds();
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "HelpfullAdsManager is not initialized"));
    auto* help = Make("Help")->AddComponent<HelpfullAdsManager>();
    help->HelpTimerLength = 30;
    helper->HelpfulAds();
    EXPECT_EQ(help->HelpTimerLength, 0);
}

// ---------------------------------------------------------------- transform copier

class TweakerTest : public TestSupport::EngineTest {};

TEST_F(TweakerTest, WarnsWhenThereIsNothingToCopy) {
    auto* tweaker = Make("Tweaker")->AddComponent<TransformTweaker>();
    tweaker->Tweak();
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Warning, "Not set target transform or changable transform"));
    tweaker->TargetTransform = &Make("A")->transform();
    tweaker->ChangeableTransform = &Make("B")->transform();
    // Both transforms are set now but no value is selected, so the second check answers with a
    // different warning. The transforms are checked first.
    tweaker->Tweak();
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Warning, "At least one option should be selected in 'what to copy'"));
}

TEST_F(TweakerTest, CopiesSelectedValuesDownToTheGivenDepth) {
    auto* target = Make("Target");
    auto* tArm = Make("Arm", &target->transform());
    auto* tHand = Make("Hand", &tArm->transform());
    auto* changeable = Make("Changeable");
    changeable->transform().SetPosition({100, 0, 0});
    auto* cArm = Make("Arm", &changeable->transform());
    auto* cHand = Make("Hand", &cArm->transform());
    target->transform().SetPosition({1, 2, 3});
    tArm->transform().SetLocalPosition({0, 1, 0});
    tHand->transform().SetLocalPosition({0, 0, 1});
    tArm->transform().SetLocalScale({3, 3, 3});

    auto* tweaker = Make("Tweaker")->AddComponent<TransformTweaker>();
    tweaker->TargetTransform = &target->transform();
    tweaker->ChangeableTransform = &changeable->transform();
    tweaker->copyPosition = true;
    tweaker->copyLocalValue = true;
    tweaker->recursive = true;
    // The root is depth 0, the arm 1 and the hand 2, so a limit of 1 copies the arm and leaves the
    // hand alone.
    tweaker->howDeep = 1;
    tweaker->Tweak();
    EXPECT_EQ(changeable->transform().LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(cArm->transform().LocalPosition(), Vector3(0, 1, 0));
    EXPECT_EQ(cArm->transform().LocalScale(), Vector3(1, 1, 1));  // scale not selected
    EXPECT_EQ(cHand->transform().LocalPosition(), Vector3());     // below howDeep

    // World values: the hand lands where the target's hand is, whatever its parents.
    tweaker->copyLocalValue = false;
    // A depth of 2 now includes the hand. The target's arm has scale 3, so its hand is at (1, 2 +
    // 1, 3 + 3 x 1) = (1, 3, 6). The other arm keeps scale 1, where the local value (0, 0, 1)
    // would give z = 4, so matching positions prove that world values were copied.
    tweaker->howDeep = 2;
    cArm->transform().SetLocalPosition({5, 5, 5});
    tweaker->Tweak();
    EXPECT_EQ(cHand->transform().Position(), tHand->transform().Position());
}

}  // namespace
