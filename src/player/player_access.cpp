/*
 * Keeps track of the hero's current body and its components, and swaps that body for another while
 * the game runs. The hero found in the scene is remembered as the default: a switch only hides it,
 * while bodies made from templates are destroyed when they are replaced. SwitchPlayer and
 * ResetPlayer follow the same path: leave the old body, put the new one in place, exchange the
 * ragdoll, set up managers and UI, initialise the body, then reset the camera. The remaining
 * methods answer questions about the current body, such as what to aim at or whether it can be
 * seen.
 */
#include "camera/camera_collision.h"
#include "camera/camera_manager.h"
#include "combat/weapon_controller.h"
#include "combat/weapon_manager.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "player/animation_controller.h"
#include "player/player.h"
#include "player/player_initializer.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "player/player_setuper.h"
#include "player/ragdoll_status.h"
#include "player/super_kick.h"
#include "player/surface_sensor.h"
#include "quests/game_event_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/transformer.h"

#include <stdexcept>

namespace {

// A manager of a scene that is still being created: its object is active but
// not yet reached by the activation, so the scene-wide search passes it over.
template <class T>
T* FindBeingCreated() {
    // The argument true brings in inactive objects too, so each candidate has to show that it is
    // enabled and that it and all its ancestors are switched on.
    for (T* candidate : Engine::FindObjectsOfType<T>(true)) {
        if (!candidate->Enabled()) continue;
        bool active = true;
        // The walk reads each object's own flag up to the root, because the state of the whole
        // hierarchy is not settled yet. One parent that is switched off rules the candidate out,
        // even if its own flag is on.
        for (const Engine::Transform* t = &candidate->transform(); t && active; t = t->Parent())
            active = t->GetGameObject()->ActiveSelf();
        if (active) return candidate;
    }
    return nullptr;
}

}  // namespace

// The normal lookup comes first. A manager found by the second search is made the instance at
// once, so it may be returned before its own Awake has run. The result is null when neither search
// finds one.
PlayerManager* PlayerManager::Instance() {
    if (PlayerManager* found = InstanceOrFind()) return found;
    PlayerManager* pending = FindBeingCreated<PlayerManager>();
    if (pending) ForceInstance(pending);
    return pending;
}

// Same two-stage lookup as for PlayerManager, so callers such as LeaveBody have to allow for null.
PlayerInteractionsManager* PlayerInteractionsManager::Instance() {
    if (PlayerInteractionsManager* found = InstanceOrFind()) return found;
    PlayerInteractionsManager* pending = FindBeingCreated<PlayerInteractionsManager>();
    if (pending) ForceInstance(pending);
    return pending;
}

// ---------------------------------------------------------------- set-up

void PlayerInitializer::Fields(Engine::FieldVisitor& v) {
    v.Field("PlayerAm", PlayerAm);
    v.Field("PlayerWc", PlayerWc);
    v.Field("PlayerStatus", PlayerStatus);
    v.Field("WaterSensor", WaterSensor);
}

// Only empty references are filled, so those set beforehand win. Nothing is initialised here; that
// waits for Initialaize.
void PlayerInitializer::Awake() {
    if (!PlayerAm) PlayerAm = GetComponent<AnimationController>();
    if (!PlayerWc) PlayerWc = GetComponent<Game::Weapons::WeaponController>();
    if (!PlayerStatus) PlayerStatus = GetComponent<Player>();
}

// Repeats the lookups of Awake because it can be called first, for example from
// PlayerManager::Awake through SetDefualtPlayer. It also runs again on the original hero after
// ResetPlayer, so everything called here must bear being repeated.
void PlayerInitializer::Initialaize() {
    if (!PlayerAm) PlayerAm = GetComponent<AnimationController>();
    if (!PlayerWc) PlayerWc = GetComponent<Game::Weapons::WeaponController>();
    if (!PlayerStatus) PlayerStatus = GetComponent<Player>();
    if (!WaterSensor) WaterSensor = GetComponentInChildren<SurfaceSensor>(true);
    // The two controllers are initialised before the player and the water sensor comes last; a
    // missing part is passed over. The player is called with true, which asks for its health to be
    // set up as well.
    if (AnimationController* controller = PlayerAm.Get()) controller->Initialization();
    if (Game::Weapons::WeaponController* holder = PlayerWc.Get()) holder->Initialization();
    if (Player* player = PlayerStatus.Get()) player->Initialization(true);
    if (SurfaceSensor* sensor = WaterSensor.Get()) sensor->Init();
}

void PlayerSetuperHelper::Fields(Engine::FieldVisitor& v) {
    v.Field("PlayerScript", PlayerScript);
    v.Field("WeaponController", WeaponController);
    v.Field("AnimationController", AnimationController);
    v.Field("Initializer", Initializer);
    v.Field("CameraModeType", CameraModeType);
    v.Field("CollisionConfigName", CollisionConfigName);
    v.Field("Rope", Rope);
    v.Field("SuperFly", SuperFly);
    v.Field("SuperKick", SuperKick);
    v.Field("TransformationControlsPanels", TransformationControlsPanels);
}

// ---------------------------------------------------------------- the player holder

Game::Weapons::WeaponController* PlayerManager::WeaponController() const { return weaponController.Get(); }
Game::Weapons::WeaponController* PlayerManager::DefaultWeaponController() const {
    return defaultWeaponController.Get();
}

void PlayerManager::Awake() {
    ClaimInstance(this, false, Duplicate::Keep);
    // Filling in the hero from CharacterObj first makes SetDefualtPlayer use that one; the scene
    // is searched only when this yields no player.
    if (Engine::GameObject* hero = CharacterObj.Get()) LookUpOn(hero);
    SetDefualtPlayer();
}

void PlayerManager::Fields(Engine::FieldVisitor& v) {
    // Only these three are visited. The current and default bodies are worked out at run time.
    v.Field("PlayerSignlineMask", PlayerSignlineMask);
    v.Field("PlayerSignlineRadius", PlayerSignlineRadius);
    v.Field("CharacterObj", CharacterObj);
}

void PlayerManager::LookUpOn(Engine::GameObject* hero) {
    player = hero->GetComponent<::Player>();
    weaponController = hero->GetComponent<Game::Weapons::WeaponController>();
    animationController = hero->GetComponent<::AnimationController>();
}

// Records the hero as both current and default. It can run more than once, since GetDefaultHelper
// calls it whenever no default helper is recorded. Without a hero it changes nothing, and a later
// call tries again.
void PlayerManager::SetDefualtPlayer() {
    ::Player* hero = player.Get();
    if (!hero) hero = Engine::FindObjectOfType<::Player>();
    if (!hero) return;
    LookUpOn(&hero->gameObject());
    defaulPlayer = hero;
    defaultWeaponController = weaponController;
    defaultAnimationController = animationController;
    defaultPlayerInstance = &hero->gameObject();
    currPlayerInstance = &hero->gameObject();
    // The check keeps a repeated call from making a second ragdoll. The new one stays inactive
    // until it is needed, and is noted as the default so that a switch hides it instead of
    // destroying it.
    if (!playerRagdollInstance)
        if (Engine::GameObject* ragdollTemplate = hero->Ragdoll.Get()) {
            Engine::GameObject* made = Engine::Instantiate(ragdollTemplate);
            made->SetActive(false);
            defaultRagdollInstance = made;
            playerRagdollInstance = made;
        }
    defaultHelper = hero->GetComponent<PlayerSetuperHelper>();
    // The initialiser named by the helper is preferred, then one on the hero itself. A hero
    // without a helper is not initialised here.
    if (PlayerSetuperHelper* helper = defaultHelper.Get()) {
        PlayerInitializer* initializer = helper->Initializer.Get();
        if (!initializer) initializer = hero->GetComponent<PlayerInitializer>();
        if (initializer) initializer->Initialaize();
    }
    // Kept so that ResetPlayer can put the start mode back after a switch has replaced it.
    if (auto* cameras = Game::Character::CameraManager::Instance()) defaulCameraMode = cameras->ActivateModeOnStart;
}

// Changes only the current body and its two controllers; the defaults and the ragdoll stay as they
// are. A null body clears all four references.
void PlayerManager::SetCurrentPlayer(::Player* body) {
    player = body;
    weaponController = body ? body->GetComponent<Game::Weapons::WeaponController>() : nullptr;
    animationController = body ? body->GetComponent<::AnimationController>() : nullptr;
    currPlayerInstance = body ? &body->gameObject() : nullptr;
}

// ---------------------------------------------------------------- switching the hero

void PlayerManager::LeaveBody() {
    ::Player* hero = player.Get();
    // Must run while the old body is still the current one, as each step below works on it: back
    // from car form, out of the vehicle, then an end to its ragdoll.
    if (!hero) return;
    if (Transformer* transformer = hero->GetComponent<Transformer>(); transformer && transformer->IsCarForm())
        transformer->ResetToRobotForm();
    if (PlayerInteractionsManager* access = PlayerInteractionsManager::Instance(); access && access->sitInVehicle)
        access->InstantExitVehicle();
    hero->ResetRagdoll();
}

void PlayerManager::SwitchPlayer(Engine::GameObject* playerTemplate) {
    if (!playerTemplate) return;
    // Fetched before the body changes. If no default is recorded yet, SetDefualtPlayer takes
    // whatever player points to, which after the switch would be the new body.
    PlayerSetuperHelper* defaults = GetDefaultHelper();
    auto* cameras = Game::Character::CameraManager::Instance();
    // The camera mode is looked up while the current hero still stands: a
    // template naming a mode the rig lacks keeps the start mode.
    Engine::Ref<CameraMode> startMode = cameras ? cameras->ActivateModeOnStart : Engine::Ref<CameraMode>();
    if (const auto* wanted = playerTemplate->GetComponent<PlayerSetuperHelper>(); wanted && cameras) {
        CameraMode* current = startMode.Get();
        if (!current || current->Type() != wanted->CameraModeType) {
            try {
                startMode = cameras->GetCameraModeByType(wanted->CameraModeType);
            } catch (const std::out_of_range& e) {
                Engine::Debug::LogError(e.what());
            }
        }
    }

    LeaveBody();
    Engine::GameObject* current = currPlayerInstance.Get();
    // Copied before the old body is destroyed, so the new one stands in the same place. Without a
    // current body it starts at the origin, unrotated.
    Engine::Vector3 position = current ? current->transform().Position() : Engine::Vector3();
    Engine::Quaternion rotation = current ? current->transform().Rotation() : Engine::Quaternion::Identity();
    // Going from the default hero to A hides the hero; going on from A to B destroys A. The
    // shooting effects are reset before a body is destroyed.
    if (current && current != defaultPlayerInstance.Get()) {
        if (auto* weapons = Game::Weapons::WeaponManager::Instance()) weapons->ResetShootSFX();
        Engine::Destroy(current);
    } else if (current) {
        current->SetActive(false);
    }

    Engine::GameObject* made = Engine::Instantiate(playerTemplate, position, rotation);
    made->SetActive(true);
    currPlayerInstance = made;
    PlayerSetuperHelper* helper = made->GetComponent<PlayerSetuperHelper>();
    // References set in the helper win, and a component lookup on the new body fills the gaps. The
    // two controllers below follow the same rule.
    player = helper && helper->PlayerScript ? helper->PlayerScript.Get() : made->GetComponent<::Player>();
    weaponController = helper && helper->WeaponController ? helper->WeaponController.Get()
                                                          : made->GetComponent<Game::Weapons::WeaponController>();
    animationController = helper && helper->AnimationController ? helper->AnimationController.Get()
                                                                : made->GetComponent<::AnimationController>();

    // The default ragdoll is only hidden, because ResetPlayer takes it back; one made for a
    // switched body is destroyed.
    if (Engine::GameObject* ragdoll = playerRagdollInstance.Get()) {
        if (ragdoll != defaultRagdollInstance.Get())
            Engine::Destroy(ragdoll);
        else
            ragdoll->SetActive(false);
    }
    // Cleared even if no new ragdoll follows, so a body without a ragdoll template does not keep
    // its predecessor's.
    playerRagdollInstance.Reset();
    if (::Player* hero = player.Get())
        if (Engine::GameObject* ragdollTemplate = hero->Ragdoll.Get()) {
            Engine::GameObject* ragdoll = Engine::Instantiate(ragdollTemplate);
            ragdoll->SetActive(false);
            playerRagdollInstance = ragdoll;
        }

    // Managers and UI are set up before the body is initialised, the same order as in ResetPlayer.
    PlayerSetuper::SetUpManagers(helper, nullptr);
    PlayerSetuper::SetUpUI(helper, defaults, nullptr);
    if (helper && helper->Initializer) helper->Initializer->Initialaize();
    // The start mode chosen above takes effect only here, ahead of the camera reset in
    // FinishSwitch. Without a helper, the start mode and the collision configuration stay
    // unchanged.
    if (cameras && helper) {
        cameras->ActivateModeOnStart = startMode;
        if (auto* collision = Game::Character::CameraCollision::Instance())
            collision->SetCollisionConfig(helper->CollisionConfigName);
    }
    FinishSwitch(helper);
}

void PlayerManager::ResetPlayer() {
    Engine::GameObject* current = currPlayerInstance.Get();
    Engine::GameObject* original = defaultPlayerInstance.Get();
    // Nothing to do when the original hero is gone or is already the current body.
    if (!original || current == original) return;
    LeaveBody();
    if (current) {
        // The original appears where the other body stood. Its rotation is rebuilt from the
        // forward direction alone, so any roll about that axis is dropped.
        original->transform().SetPosition(current->transform().Position());
        original->transform().SetRotation(Engine::Quaternion::LookRotation(current->transform().Forward()));
    }
    if (auto* weapons = Game::Weapons::WeaponManager::Instance()) weapons->ResetShootSFX();
    if (current) Engine::Destroy(current);
    original->SetActive(true);

    PlayerSetuperHelper* defaults = GetDefaultHelper();
    currPlayerInstance = original;
    // The references stored by SetDefualtPlayer are put back without a new lookup.
    player = defaulPlayer;
    weaponController = defaultWeaponController;
    animationController = defaultAnimationController;
    // Only a ragdoll made for the switched body is destroyed. The default one becomes current
    // again and is hidden until needed.
    if (Engine::GameObject* ragdoll = playerRagdollInstance.Get(); ragdoll && ragdoll != defaultRagdollInstance.Get())
        Engine::Destroy(ragdoll);
    playerRagdollInstance = defaultRagdollInstance;
    if (Engine::GameObject* ragdoll = playerRagdollInstance.Get()) ragdoll->SetActive(false);

    // The default helper serves as both the new and the default set-up, since the two are now the
    // same body.
    PlayerSetuper::SetUpManagers(defaults, nullptr);
    PlayerSetuper::SetUpUI(defaults, defaults, nullptr);
    if (defaults && defaults->Initializer) defaults->Initializer->Initialaize();
    if (auto* cameras = Game::Character::CameraManager::Instance()) {
        cameras->ActivateModeOnStart = defaulCameraMode;
        if (auto* collision = Game::Character::CameraCollision::Instance()) collision->SetCollisionConfig("Default");
    }
    FinishSwitch(defaults);
}

void PlayerManager::FinishSwitch(PlayerSetuperHelper*) {
    // Comes last in both switches because the start mode has to be in place before the camera is
    // reset.
    if (auto* cameras = Game::Character::CameraManager::Instance()) cameras->ResetCameraMode();
    using Game::GlobalComponent::Qwest::GameEventManager;
    if (GameEventManager* hub = GameEventManager::InstanceOrNull()) hub->RefreshQwestArrow();
    if (::Player* hero = defaulPlayer.Get())
        if (SuperKick* kick = hero->GetComponentInChildren<SuperKick>(true)) kick->Reset();
}

// Can still return null after the retry, when there is no hero or the hero has no helper.
PlayerSetuperHelper* PlayerManager::GetDefaultHelper() {
    if (!defaultHelper) SetDefualtPlayer();
    return defaultHelper.Get();
}

Engine::GameObject* PlayerManager::PlayerRagdoll() {
    // Made on first demand and then reused, inactive at first. The result is null without a
    // current player or when that player has no ragdoll template.
    if (!playerRagdollInstance)
        if (::Player* hero = player.Get())
            if (Engine::GameObject* ragdollTemplate = hero->Ragdoll.Get()) {
                Engine::GameObject* made = Engine::Instantiate(ragdollTemplate);
                made->SetActive(false);
                playerRagdollInstance = made;
            }
    return playerRagdollInstance.Get();
}

// While the hero lies as a ragdoll, the ragdoll's status is the target in place of the hidden or
// replaced body. If the ragdoll has no such status, the hero himself is returned.
HitEntity* PlayerManager::PlayerAsTarget() const {
    ::Player* hero = player.Get();
    if (!hero) return nullptr;
    if (Engine::GameObject* ragdoll = hero->CurrentRagdoll())
        if (auto* status = ragdoll->GetComponentInChildren<RagdollStatus>(true)) return status;
    return hero;
}

bool PlayerManager::IsGettingInOrOut() const {
    ::AnimationController* controller = animationController.Get();
    return controller && controller->isGetinOutState;
}

bool PlayerManager::WeaponIsRecharging() const {
    Game::Weapons::WeaponController* holder = weaponController.Get();
    // The cast gives null for empty hands and for a weapon that is not a ranged one, so both count
    // as not recharging.
    auto* gun = holder ? dynamic_cast<Game::Weapons::RangedWeapon*>(holder->CurrentWeapon()) : nullptr;
    return gun && gun->IsRecharging;
}

bool PlayerManager::OnPlayerSignline(const Engine::Transform& target) const {
    const ::Player* hero = player.Get();
    if (!hero) return false;
    // A hit on the masked layers means the view is blocked, hence the negation.
    return !Engine::Physics::Linecast(hero->transform().Position(), target.Position(), PlayerSignlineMask);
}

bool PlayerManager::OnPlayerSignline(const HitEntity* entity, float maxDistance) const {
    const ::Player* hero = player.Get();
    if (!hero || !entity) return false;
    Engine::Vector3 from = hero->transform().Position();
    Engine::Vector3 towards = entity->transform().Position() - from;
    float distance = towards.Magnitude();
    // At the same spot nothing can stand in between, and returning here also avoids dividing by
    // zero below.
    if (distance <= 0) return true;
    // The ray stops at the shorter of the two: an entity beyond the range
    // counts as seen when nothing blocks the first part of the way.
    float length = distance < maxDistance ? distance : maxDistance;
    // Dividing by the distance gives a direction of length one. With maxDistance 20, an entity 30
    // away is checked along the first 20 only, and one 8 away along the full 8.
    return !Engine::Physics::Raycast(from, towards / distance, length, PlayerSignlineMask);
}

ENGINE_REGISTER(PlayerManager, {});
ENGINE_REGISTER(PlayerInitializer, {});
ENGINE_REGISTER(PlayerSetuperHelper, {});
