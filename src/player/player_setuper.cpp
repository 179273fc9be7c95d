/*
 * Moves the game's outside links from one hero body to another. SetUpManagers points the camera,
 * the map and the upgrade panels at the body a PlayerSetuperHelper describes; SetUpUI hands that
 * body the on-screen elements the default hero already uses, then shows or hides buttons by the
 * helper's abilities. The two model functions swap the visible model under the same parent and
 * rewrite the player's links to it. PlayerSetuper keeps no state of its own, and a part that is
 * not found is skipped while the rest is still bound.
 */
#include "player/player_setuper.h"

#include "camera/camera_manager.h"
#include "combat/weapon_controller.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "player/animation_controller.h"
#include "player/character_stat_display.h"
#include "player/control_panels.h"
#include "player/player.h"
#include "player/player_initializer.h"
#include "player/player_manager.h"
#include "player/super_kick.h"
#include "ui/ui_game.h"
#include "ui/upgrade_manager.h"
#include "vehicles/transformer.h"
#include "world/mini_map.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* TransformationPath = "Canvas/Game/Controls/Character/OnGroundControls/Transformation";
constexpr const char* GetInButtonPath = "Canvas/Game/Controls/Character/OnGroundControls/GetInButton";

// Tries the caller's object, then the recorded interface, then a search by type. The result can
// still be null, and both callers go on without a root.
Engine::GameObject* UIRoot(Engine::GameObject* uiRoot) {
    if (uiRoot) return uiRoot;
    Game::UI::UIGame* hud = Game::UI::UIGame::Instance();
    if (!hud) hud = Engine::FindObjectOfType<Game::UI::UIGame>();
    return hud ? &hud->gameObject() : nullptr;
}

// A scene built without one of the interface's parts keeps the rest working.
void Show(Engine::Transform* under, const char* path, bool shown) {
    Engine::Transform* found = under ? under->Find(path) : nullptr;
    // A null parent ends here like a missing child, with a warning and no change, so callers may
    // pass on a panel or root they did not find.
    if (!found) {
        Engine::Debug::LogWarning(std::string("PlayerSetuper: no '") + path + "' under " +
                                  (under ? under->GetGameObject()->Name() : std::string("the interface")));
        return;
    }
    found->GetGameObject()->SetActive(shown);
}

void ShowAll(const std::vector<Engine::Ref<Engine::GameObject>>& objects, bool shown) {
    for (const auto& o : objects)
        if (Engine::GameObject* go = o.Get()) go->SetActive(shown);
}

// A helper's list, or the component on its own object where the list leaves one out.
Player* PlayerOf(const PlayerSetuperHelper& h) {
    return h.PlayerScript ? h.PlayerScript.Get() : h.GetComponent<Player>();
}
Game::Weapons::WeaponController* HolderOf(const PlayerSetuperHelper& h) {
    return h.WeaponController ? h.WeaponController.Get() : h.GetComponent<Game::Weapons::WeaponController>();
}
AnimationController* ControllerOf(const PlayerSetuperHelper& h) {
    return h.AnimationController ? h.AnimationController.Get() : h.GetComponent<AnimationController>();
}

}  // namespace

void PlayerSetuper::SetUpManagers(PlayerSetuperHelper* setuper, Engine::GameObject* uiRoot) {
    if (!setuper) return;
    // Without a player the camera and the map keep their old targets, while the upgrade panels are
    // still handed over below.
    Player* player = PlayerOf(*setuper);
    if (auto* cameras = Game::Character::CameraManager::Instance(); cameras && player)
        cameras->SetCameraTarget(&player->transform());
    if (MiniMap* map = MiniMap::Instance(); map && player) map->Target = &player->gameObject();
    Engine::GameObject* root = UIRoot(uiRoot);
    if (auto* helper = root ? root->GetComponent<Game::UI::UISetUpHelper>() : nullptr)
        if (auto* upgrades = Game::UI::UpgradeManager::Instance()) upgrades->Panels = helper->Panels;
}

void PlayerSetuper::SetUpUI(PlayerSetuperHelper* setuper, PlayerSetuperHelper* defaultSetuper,
                            Engine::GameObject* uiRoot) {
    if (!setuper || !defaultSetuper) return;
    // Zero offered panels means a hero who does not transform. This count decides below between
    // the transformation button and the get-in and get-out buttons.
    const size_t n = setuper->TransformationControlsPanels.size();

    Game::Weapons::WeaponController* holder = HolderOf(*setuper);
    Game::Weapons::WeaponController* defaultHolder = HolderOf(*defaultSetuper);
    // When the default hero is bound to himself both sides are one object and there is nothing to
    // copy. The kick, the locomotion and the stat displays are guarded the same way.
    if (holder && defaultHolder && holder != defaultHolder) {
        holder->AmmoText = defaultHolder->AmmoText;
        holder->WeaponImage = defaultHolder->WeaponImage;
    }

    Player* player = PlayerOf(*setuper);
    Player* defaultPlayer = PlayerOf(*defaultSetuper);
    SuperKick* kick = player ? player->GetComponentInChildren<SuperKick>(true) : nullptr;
    SuperKick* defaultKick = defaultPlayer ? defaultPlayer->GetComponentInChildren<SuperKick>(true) : nullptr;
    if (kick && defaultKick && kick != defaultKick) kick->SuperKickButton = defaultKick->SuperKickButton;

    AnimationController* controller = ControllerOf(*setuper);
    AnimationController* defaultController = ControllerOf(*defaultSetuper);
    if (controller && defaultController && controller != defaultController) {
        controller->sprintButton = defaultController->sprintButton;
        controller->shootRopeButtons = defaultController->shootRopeButtons;
        controller->flyInputs = defaultController->flyInputs;
    }
    // Runs after the copy above, so the buttons switched here are the ones shared with the default
    // hero. It also runs for the default hero himself, which undoes what an earlier character
    // showed or hid.
    if (controller) {
        ShowAll(controller->shootRopeButtons, setuper->Rope);
        ShowAll(controller->flyInputs, setuper->SuperFly);
    }

    if (player && defaultPlayer && player != defaultPlayer) {
        // The new body draws into the default hero's displays. The health and stamina values
        // themselves are not carried over here.
        player->Health.StatDisplay = defaultPlayer->Health.StatDisplay;
        player->stats.stamina.StatDisplay = defaultPlayer->stats.stamina.StatDisplay;
    }

    Engine::GameObject* root = UIRoot(uiRoot);
    Engine::Transform* rootTransform = root ? &root->transform() : nullptr;
    ControlsPanelManager* panels = ControlsPanelManager::Instance();
    for (ControlsType type : allControlsPanels) {
        Engine::Transform* panel = panels ? panels->GetControlPanel(type) : nullptr;
        if (!panel) {
            Engine::Debug::LogWarning("PlayerSetuper: no control panel for kind " +
                                      std::to_string(static_cast<int>(type)));
        } else {
            // With only Car offered, the car panel shows its transformation button, the tank panel
            // hides it, and neither shows a get-out button. With nothing offered, both hide the
            // transformation button and show the get-out button.
            const auto& offered = setuper->TransformationControlsPanels;
            bool listed = std::find(offered.begin(), offered.end(), type) != offered.end();
            Show(panel, "Transformation", n >= 1 && listed);
            // Transformers leave a vehicle by folding back: they get no get-out button.
            Show(panel, "GetOutButton", n < 1);
        }
    }
    Show(rootTransform, TransformationPath, n > 0);
    Show(rootTransform, GetInButtonPath, n < 1);
}

// Leaves the old model in the scene, unlike SwitchTransformationModel, so removing it is up to the
// caller. Holders moved to the new hands no longer go with it, but a holder whose hand is not
// found in the new model stays under the old one.
Engine::GameObject* PlayerSetuper::SwitchModel(PlayerSetuperHelper* setuper, Engine::GameObject* newModel,
                                               Engine::GameObject* oldModel) {
    if (!setuper || !newModel || !oldModel) return nullptr;
    Engine::Transform& old = oldModel->transform();
    Engine::Transform* weapons = old.Find("WeaponsPlaceholder");
    Engine::Transform* hook = old.Find("HookPlaceholder");
    Engine::Transform* leftWeapons = old.Find("LeftWeaponsPlaceholder");
    Engine::GameObject* made = Engine::Instantiate(newModel, old.Position(), old.Rotation(), old.Parent());
    Engine::Transform& model = made->transform();
    auto moveTo = [&model](Engine::Transform* holder, const char* hand) {
        Engine::Transform* target = model.Find(hand);
        if (!holder || !target) return;
        // The local offset is read before the change of parent and written back after it, so a
        // holder sits relative to the hand exactly as it sat relative to its former parent.
        Engine::Vector3 p = holder->LocalPosition();
        Engine::Quaternion r = holder->LocalRotation();
        holder->SetParent(target, false);
        holder->SetLocalPosition(p);
        holder->SetLocalRotation(r);
    };
    moveTo(weapons, "metarig/hips/spine/chest/shoulder.R/upper_arm.R/forearm.R/hand.R");
    moveTo(hook, "metarig/hips/spine/chest/shoulder.R/upper_arm.R/forearm.R/hand.R");
    moveTo(leftWeapons, "metarig/hips/spine/chest/shoulder.L/upper_arm.L/forearm.L/hand.L");
    for (Engine::SkinnedMeshRenderer* mesh : made->GetComponentsInChildren<Engine::SkinnedMeshRenderer>(true)) {
        mesh->SetShadowCasting(true);
        mesh->motionVectors = false;
        mesh->useLightProbes = false;
    }
    if (AnimationController* controller = ControllerOf(*setuper)) controller->characterModel = made;
    if (Player* player = PlayerOf(*setuper)) {
        Engine::Animator* animator = player->GetComponent<Engine::Animator>();
        Engine::Animator* modelAnimator = made->GetComponentInChildren<Engine::Animator>(true);
        // The animator stays on the player while the bones under it are new, so it needs the
        // avatar that belongs to the new rig.
        if (animator && modelAnimator) animator->SetAvatar(modelAnimator->Avatar());
        // A Transformer is looked for only on characters that offer panels, and it must learn of
        // the new model or it would go on switching the old one.
        if (!setuper->TransformationControlsPanels.empty())
            if (Transformer* transformer = player->GetComponent<Transformer>()) transformer->robotModel = made;
    }
    return made;
}

void PlayerSetuper::SwitchTransformationModel(PlayerSetuperHelper* setuper, Engine::GameObject* newModel,
                                              Engine::GameObject* oldModel) {
    if (!setuper || !newModel || !oldModel) return;
    Engine::Transform& old = oldModel->transform();
    Engine::GameObject* made = Engine::Instantiate(newModel, old.Position(), old.Rotation(), old.Parent());
    for (Engine::SkinnedMeshRenderer* mesh : made->GetComponentsInChildren<Engine::SkinnedMeshRenderer>(true)) {
        mesh->SetShadowCasting(true);
        mesh->motionVectors = false;
        mesh->useLightProbes = false;
    }
    // The replacement starts hidden, whatever the template's own state is.
    made->SetActive(false);
    if (Player* player = PlayerOf(*setuper))
        if (Transformer* transformer = player->GetComponent<Transformer>()) transformer->transformationModel = made;
    // Nothing is moved out of the old model, so it can go with all its children. The Transformer's
    // link is replaced first, so that it does not keep pointing at a destroyed object.
    Engine::Destroy(oldModel);
}

void PlayerSwitchTest::Fields(Engine::FieldVisitor& v) {
    v.Field("NewPlayerPref", NewPlayerPref);
    v.Field("testStart", testStart);
    v.Field("testStop", testStop);
}

void PlayerSwitchTest::StartTest() {
    if (PlayerManager* players = PlayerManager::Instance()) players->SwitchPlayer(NewPlayerPref.Get());
}

void PlayerSwitchTest::StopTest() {
    if (PlayerManager* players = PlayerManager::Instance()) players->ResetPlayer();
}

// Listing the two methods by name lets the engine find and call them by that name.
ENGINE_REGISTER(PlayerSwitchTest, {
    t.methods["StartTest"] = ENGINE_METHOD(PlayerSwitchTest, StartTest);
    t.methods["StopTest"] = ENGINE_METHOD(PlayerSwitchTest, StopTest);
});
