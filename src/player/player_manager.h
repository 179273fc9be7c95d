// The scene's holder of the current player.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

class HitEntity;
class Player;

class PlayerManager : public Engine::Component, public Game::GlobalComponent::Singleton<PlayerManager> {
public:
    // Layers that block the player's line of sight, and the default range of its test.
    int PlayerSignlineMask = 0;
    float PlayerSignlineRadius = 0;
    Engine::Ref<Engine::GameObject> CharacterObj;
    // The current body is the default character.
    bool PlayerIsDefault = true;

    // The recorded manager, or the first found in the open scenes.
    static PlayerManager* Instance() { return InstanceOrFind(); }

    ::Player* Player() const { return player.Get(); }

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
};
