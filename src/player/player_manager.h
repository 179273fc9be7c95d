// The scene's holder of the current player.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

class HitEntity;
class Player;

namespace Game::Weapons {
class WeaponController;
}

class PlayerManager : public Engine::Component, public Game::GlobalComponent::Singleton<PlayerManager> {
public:
    // Layers that block the player's line of sight, and the default range of its test.
    int PlayerSignlineMask = 0;
    float PlayerSignlineRadius = 0;
    Engine::Ref<Engine::GameObject> CharacterObj;

    // The recorded manager, or the first found in the open scenes.
    static PlayerManager* Instance() { return InstanceOrFind(); }

    ::Player* Player() const { return player.Get(); }
    // The player placed in the scene, kept when the body is switched.
    ::Player* DefaulPlayer() const { return defaultPlayer.Get(); }
    bool PlayerIsDefault() const { return player.Get() && player.Get() == defaultPlayer.Get(); }
    // The body the hero is now (another character form, or the default one
    // back); its weapon holder becomes the current one.
    void SetCurrentPlayer(::Player* body);
    Game::Weapons::WeaponController* WeaponController() const;
    Game::Weapons::WeaponController* DefaultWeaponController() const;

    // Nothing on the mask lies on the line from the player to the target.
    bool OnPlayerSignline(const Engine::Transform& target) const;
    // A ray from the player towards the entity, no longer than maxDistance, hits
    // nothing on the mask. False without a player.
    bool OnPlayerSignline(const HitEntity* entity, float maxDistance) const;
    bool OnPlayerSignline(const HitEntity* entity) const { return OnPlayerSignline(entity, PlayerSignlineRadius); }

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

private:
    Engine::Ref<::Player> player;
    Engine::Ref<::Player> defaultPlayer;
    Engine::Ref<Game::Weapons::WeaponController> weaponController;
    Engine::Ref<Game::Weapons::WeaponController> defaultWeaponController;
};
