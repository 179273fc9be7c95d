#include "combat/weapon_controller.h"
#include "platform/physics.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "quests/game_event_manager.h"
#include "vehicles/drivable_vehicle.h"

void PlayerManager::Awake() {
    ClaimInstance(this, false, Duplicate::Keep);
    if (CharacterObj) {
        player = CharacterObj->GetComponent<::Player>();
        weaponController = CharacterObj->GetComponent<Game::Weapons::WeaponController>();
    }
    defaultPlayer = player;
    defaultWeaponController = weaponController;
}

Game::Weapons::WeaponController* PlayerManager::WeaponController() const { return weaponController.Get(); }
Game::Weapons::WeaponController* PlayerManager::DefaultWeaponController() const {
    return defaultWeaponController.Get();
}

void PlayerManager::SetCurrentPlayer(::Player* body) {
    player = body;
    weaponController = body ? body->GetComponent<Game::Weapons::WeaponController>() : nullptr;
}

void PlayerManager::Fields(Engine::FieldVisitor& v) {
    v.Field("PlayerSignlineMask", PlayerSignlineMask);
    v.Field("PlayerSignlineRadius", PlayerSignlineRadius);
    v.Field("CharacterObj", CharacterObj);
}

bool PlayerManager::OnPlayerSignline(const Engine::Transform& target) const {
    const ::Player* hero = player.Get();
    if (!hero) return false;
    return !Engine::Physics::Linecast(hero->transform().Position(), target.Position(), PlayerSignlineMask);
}

bool PlayerManager::OnPlayerSignline(const HitEntity* entity, float maxDistance) const {
    const ::Player* hero = player.Get();
    if (!hero || !entity) return false;
    Engine::Vector3 from = hero->transform().Position();
    Engine::Vector3 towards = entity->transform().Position() - from;
    float distance = towards.Magnitude();
    if (distance <= 0) return true;
    float length = distance < maxDistance ? distance : maxDistance;
    return !Engine::Physics::Raycast(from, towards / distance, length, PlayerSignlineMask);
}

void PlayerInteractionsManager::Awake() { ClaimInstance(this, false, Duplicate::Keep); }

::Player* PlayerInteractionsManager::Player() const {
    PlayerManager* manager = PlayerManager::Instance();
    return manager ? manager->Player() : nullptr;
}

bool PlayerInteractionsManager::IsDrivingAVehicle() const {
    const Game::Vehicle::DrivableVehicle* vehicle = LastDrivableVehicle.Get();
    return vehicle && vehicle->controller;
}

bool PlayerInteractionsManager::InteractionsAllowed() const {
    using Game::GlobalComponent::Qwest::GameEventManager;
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    return !(hub && hub->MassacreTaskActive);
}

bool PlayerInteractionsManager::TeleportPlayerToPosition(Engine::Vector3 position, Engine::Quaternion rotation) {
    if (!Player()) return false;
    if (teleport) StopRoutine(teleport);
    teleport = StartRoutine(Teleport(position, rotation));
    return true;
}

Engine::Routine PlayerInteractionsManager::Teleport(Engine::Vector3 position, Engine::Quaternion rotation) {
    while (inVehicle) co_await Engine::WaitForSeconds(0.25f);
    if (::Player* hero = Player()) {
        Engine::GameObject& body = hero->gameObject();
        body.SetActive(false);
        body.transform().SetPositionAndRotation(position, rotation);
        body.SetActive(true);
    }
    co_await Engine::NextFrame();
}

ENGINE_REGISTER(Player, {});
ENGINE_REGISTER(PlayerManager, {});
ENGINE_REGISTER(PlayerInteractionsManager, {});
