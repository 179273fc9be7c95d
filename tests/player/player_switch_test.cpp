/*
 * Checks the change from the default hero to another character and back again. Character builds an
 * inactive template with its helper, SwitchPlayer puts a character from it in the hero's place,
 * and ResetPlayer removes that one and brings the hero back. Position, weapon controller and
 * camera target must move along each time, and the HUD must match what the character may do. The
 * fixture runs a few frames first, so that the default hero is fully set up before any switch.
 */
#include "combat/weapon_controller.h"
#include "player/control_panels.h"
#include "player/player_setuper.h"
#include "support/hero_fixture.h"
#include "ui/menu_panel_manager.h"
#include "ui/ui_game.h"
#include "ui/upgrade_manager.h"

namespace {

using Game::Character::Modes::Type;

class PlayerSwitchTest : public TestSupport::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        MakeHero({3, 0, 4});
        Frames(3);
    }
    // Another character: a hero-like body with its own set-up, standing ready as a template.
    Engine::GameObject* Character(const std::string& name, bool rope, bool fly, Type cameraMode = Type::ThirdPerson) {
        Engine::GameObject* go = Make(name);
        // Inactive until the end, so that no component wakes before the helper below points to its
        // parts.
        go->SetActive(false);
        go->SetLayer(9);
        auto* rb = go->AddComponent<Engine::Rigidbody>();
        rb->SetMass(80);
        // Physics would otherwise tip the capsule over.
        rb->SetConstraints(Engine::RigidbodyConstraints::FreezeRotation);
        auto* cap = go->AddComponent<Engine::CapsuleCollider>();
        cap->SetHeight(1.8f);
        cap->SetRadius(0.3f);
        auto* p = go->AddComponent<Player>();
        p->stats.upgradeValues = Rows();
        auto* c = go->AddComponent<AnimationController>();
        go->AddComponent<Engine::Animator>()->SetController(HeroController());
        auto* h = go->AddComponent<Game::Weapons::WeaponController>();
        auto* init = go->AddComponent<PlayerInitializer>();
        // The helper is where a switch finds the character's parts, its camera mode and whether it
        // may use the rope or fly.
        auto* helper = go->AddComponent<PlayerSetuperHelper>();
        helper->PlayerScript = p;
        helper->AnimationController = c;
        helper->WeaponController = h;
        helper->Initializer = init;
        helper->Rope = rope;
        helper->SuperFly = fly;
        helper->CameraModeType = cameraMode;
        return go;
    }
};

TEST_F(PlayerSwitchTest, ASwitchReplacesTheHeroInPlaceAndTheResetBringsHimBack) {
    Engine::GameObject* knight = Character("Knight", false, false);
    // Moved away from the starting point, so that a character left at the start would not pass.
    player->transform().SetPosition({5, 0, 6});
    manager->SwitchPlayer(knight);
    Player* now = manager->Player();
    ASSERT_NE(now, player);
    EXPECT_FALSE(player->gameObject().ActiveSelf());
    EXPECT_TRUE(now->gameObject().ActiveInHierarchy());
    EXPECT_EQ(now->transform().Position(), Engine::Vector3(5, 0, 6));
    EXPECT_EQ(manager->WeaponController(), now->GetComponent<Game::Weapons::WeaponController>());
    EXPECT_EQ(cameras->CameraTarget.Get(), &now->transform());
    EXPECT_FALSE(manager->IsOriginalPlayer());
    Frames(5);

    now->transform().SetPosition({8, 0, 1});
    // A Ref reads as empty once its object is destroyed, which a plain pointer could not tell.
    Engine::Ref<Engine::GameObject> switched(&now->gameObject());
    manager->ResetPlayer();
    // Read before the next frame: the hero takes over the position during the reset, while the
    // switched character is removed only as the frame runs.
    EXPECT_EQ(player->transform().Position(), Engine::Vector3(8, 0, 1));
    Frame();
    EXPECT_FALSE(switched);
    EXPECT_EQ(manager->Player(), player);
    EXPECT_TRUE(player->gameObject().ActiveSelf());
    EXPECT_EQ(cameras->CameraTarget.Get(), &player->transform());
    EXPECT_TRUE(manager->IsOriginalPlayer());
}

// Without a switch before it, the reset would act on the hero himself, so it must neither remove
// nor move him.
TEST_F(PlayerSwitchTest, ResettingTheDefaultHeroDoesNothing) {
    Engine::Vector3 at = player->transform().Position();
    manager->ResetPlayer();
    EXPECT_EQ(manager->Player(), player);
    EXPECT_TRUE(player->gameObject().ActiveSelf());
    EXPECT_EQ(player->transform().Position(), at);
}

TEST_F(PlayerSwitchTest, ASwitchWhileSeatedPutsTheHeroOnFootFirst) {
    Engine::GameObject* car = Make("Car");
    car->transform().SetPosition({10, 0, 10});
    player->transform().SetParent(&car->transform());
    // Half a unit above the car at (10, 0, 10), so his place in the world is (10, 0.5, 10).
    player->transform().SetLocalPosition({0, 0.5f, 0});
    access->inVehicle = access->sitInVehicle = true;
    int exits = 0;
    // The event passes true for getting in and false for getting out, and only the latter is
    // counted.
    player->PlayerGetInOutVehicleEvent.Add([&](bool in) { exits += in ? 0 : 1; });
    manager->SwitchPlayer(Character("Knight", false, false));
    EXPECT_FALSE(access->inVehicle);
    EXPECT_FALSE(access->sitInVehicle);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(player->transform().Parent(), nullptr);
    // The new character must get the world position. The local one, (0, 0.5, 0), would put it near
    // the origin.
    EXPECT_EQ(manager->Player()->transform().Position(), Engine::Vector3(10, 0.5f, 10));
    EXPECT_EQ(manager->Player()->transform().Parent(), nullptr);
}

TEST_F(PlayerSwitchTest, AModeTheRigLacksKeepsTheStartModeAndTheSwitchFinishes) {
    // The text matches the logged message letter by letter, its spelling included.
    ExpectError("Camera Manager not contains moode");
    CameraMode* start = cameras->ActivateModeOnStart.Get();
    manager->SwitchPlayer(Character("Giant", false, false, Type::ThirdPersonBig));
    EXPECT_NE(manager->Player(), player);
    // A mode that cannot be found must not replace the start mode, and the switch still has to
    // reach its end and move the camera target.
    EXPECT_EQ(cameras->ActivateModeOnStart.Get(), start);
    EXPECT_EQ(cameras->CameraTarget.Get(), &manager->Player()->transform());
}

TEST_F(PlayerSwitchTest, ControlsFollowWhatTheCharacterMayDo) {
    // The default hero's buttons and HUD parts.
    Engine::GameObject* rope = Make("RopeButton");
    Engine::GameObject* flyButton = Make("FlyButton");
    // The buttons and the ammo text are given to the default hero alone; the new character has to
    // receive them through the switch.
    controller->shootRopeButtons = {rope};
    controller->flyInputs = {flyButton};
    holder->AmmoText = Make("Ammo")->AddComponent<Engine::Text>();
    // The game screen: vehicle panels and the on-foot buttons under the interface root.
    Engine::GameObject* ui = Make("UI");
    ui->AddComponent<Game::UI::UIGame>();
    Engine::GameObject* canvas = Make("Canvas", &ui->transform());
    Engine::GameObject* game = Make("Game", &canvas->transform());
    Engine::GameObject* controls = Make("Controls", &game->transform());
    controls->SetActive(false);
    auto* menu = controls->AddComponent<Game::UI::MenuPanelManager>();
    Engine::GameObject* character = Make("Character", &controls->transform());
    character->AddComponent<ControlPanel>()->controlsType = ControlsType::Character;
    Engine::GameObject* onGround = Make("OnGroundControls", &character->transform());
    Engine::GameObject* transformation = Make("Transformation", &onGround->transform());
    Engine::GameObject* getIn = Make("GetInButton", &onGround->transform());
    // Starts hidden while its neighbour starts shown, so both checks at the end need a real
    // change.
    getIn->SetActive(false);
    std::vector<Engine::GameObject*> panelTransform, panelGetOut;
    // The vehicle panels get the same pair of buttons, in the same opposite starting states.
    for (ControlsType type : {ControlsType::Car, ControlsType::Moto}) {
        Engine::GameObject* panel = Make("Panel" + std::to_string(int(type)), &controls->transform());
        panel->AddComponent<ControlPanel>()->controlsType = type;
        panelTransform.push_back(Make("Transformation", &panel->transform()));
        panelGetOut.push_back(Make("GetOutButton", &panel->transform()));
        panelGetOut.back()->SetActive(false);
    }
    menu->FirstOpen = character->GetComponent<ControlPanel>()->GetAnimator();
    controls->AddComponent<ControlsPanelManager>();
    controls->SetActive(true);

    // No rope but flight, so one switch covers both a refused ability and a granted one.
    manager->SwitchPlayer(Character("Runner", false, true));
    Player* runner = manager->Player();
    EXPECT_FALSE(rope->ActiveSelf()) << "no rope for this character";
    EXPECT_TRUE(flyButton->ActiveSelf());
    EXPECT_EQ(runner->GetComponent<Game::Weapons::WeaponController>()->AmmoText.Get(), holder->AmmoText.Get());
    // The rope button is handed over even though this character may not use it; it is merely
    // hidden.
    EXPECT_EQ(runner->GetComponent<AnimationController>()->shootRopeButtons.size(), 1u);
    EXPECT_FALSE(transformation->ActiveSelf());
    EXPECT_TRUE(getIn->ActiveSelf());
    for (size_t i = 0; i < panelTransform.size(); ++i) {
        EXPECT_FALSE(panelTransform[i]->ActiveSelf());
        EXPECT_TRUE(panelGetOut[i]->ActiveSelf());
    }
}

TEST_F(PlayerSwitchTest, SetUpAgainAddsEachListenerOnce) {
    // The count after the first set-up is the measure. The two round trips set the hero up again,
    // and a listener added each time would raise it.
    size_t jumps = controller->JumpEvent.ListenerCount();
    manager->SwitchPlayer(Character("Knight", false, false));
    manager->ResetPlayer();
    manager->SwitchPlayer(Character("Knight2", false, false));
    manager->ResetPlayer();
    EXPECT_EQ(controller->JumpEvent.ListenerCount(), jumps);
}

TEST_F(PlayerSwitchTest, TheUpgradePanelsComeFromTheInterfaceRoot) {
    auto* upgrades = Make("Upgrades")->AddComponent<Game::UI::UpgradeManager>();
    Engine::GameObject* root = Make("UIRoot");
    auto* helper = root->AddComponent<Game::UI::UISetUpHelper>();
    helper->Panels.emplace_back(Make("Strength"));
    // Called directly, without a switch, so the result depends just on the helper found on the
    // given interface root.
    PlayerSetuper::SetUpManagers(manager->GetDefaultHelper(), root);
    ASSERT_EQ(upgrades->Panels.size(), 1u);
    EXPECT_EQ(upgrades->Panels[0].Get(), helper->Panels[0].Get());
}

}  // namespace
