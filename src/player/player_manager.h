// The scene's holder of the current player: its object, weapon holder and
// locomotion controller, the default hero kept for switching back, the
// player's ragdoll, what enemies aim at and the player's lines of sight.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "player/animation_controller.h"
#include "player/player.h"

namespace Game::Weapons {
class WeaponController;
}

class HitEntity;
class PlayerSetuperHelper;
class CameraMode;

class PlayerManager : public Engine::Component, public Game::GlobalComponent::Singleton<PlayerManager> {
public:
    // Layers that block the player's line of sight, and the default range of its test.
    int PlayerSignlineMask = 0;
    float PlayerSignlineRadius = 0;
    Engine::Ref<Engine::GameObject> CharacterObj;

    // The recorded manager, or the first found in the open scenes (also one
    // whose scene is still being created, before its own creation hook).
    static PlayerManager* Instance();

    ::Player* Player() const { return player.Get(); }
    Game::Weapons::WeaponController* WeaponController() const;
    ::AnimationController* AnimationController() const { return animationController.Get(); }
    // The player placed in the scene, kept when the body is switched.
    ::Player* DefaulPlayer() const { return defaulPlayer.Get(); }
    Game::Weapons::WeaponController* DefaultWeaponController() const;
    ::AnimationController* DefaulAnimationController() const { return defaultAnimationController.Get(); }

    // The scene's player becomes the current and the default one; its ragdoll
    // is made, and its set-up runs.
    void SetDefualtPlayer();
    // The body the hero is now (another character form, or the default one
    // back); its weapon holder and locomotion become the current ones.
    void SetCurrentPlayer(::Player* body);
    PlayerSetuperHelper* GetDefaultHelper();
    // The hero becomes an instance of the template at the same place; its
    // set-up binds it to the scene's managers and controls.
    void SwitchPlayer(Engine::GameObject* playerTemplate);
    // Back to the default hero, at the current one's place; nothing while he is current.
    void ResetPlayer();
    // The current player's ragdoll, made from its template on first use.
    Engine::GameObject* PlayerRagdoll();
    // In a vehicle its driver; knocked down, the ragdoll's status; else the player.
    HitEntity* PlayerAsTarget() const;
    bool PlayerIsDefault() const { return player.Get() == defaulPlayer.Get(); }
    bool IsOriginalPlayer() const { return currPlayerInstance.Get() == defaultPlayerInstance.Get(); }
    bool IsGettingInOrOut() const;
    bool WeaponIsRecharging() const;

    // Nothing on the mask lies on the line from the player to the target.
    bool OnPlayerSignline(const Engine::Transform& target) const;
    // A ray from the player towards the entity, no longer than maxDistance, hits
    // nothing on the mask. False without a player.
    bool OnPlayerSignline(const HitEntity* entity, float maxDistance) const;
    bool OnPlayerSignline(const HitEntity* entity) const { return OnPlayerSignline(entity, PlayerSignlineRadius); }

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

    Engine::Ref<Engine::GameObject> defaultPlayerInstance;
    Engine::Ref<PlayerSetuperHelper> defaultHelper;
    Engine::Ref<Engine::GameObject> defaultRagdollInstance;
    Engine::Ref<CameraMode> defaulCameraMode;
    Engine::Ref<Engine::GameObject> currPlayerInstance;
    Engine::Ref<Engine::GameObject> playerRagdollInstance;

private:
    void LookUpOn(Engine::GameObject* hero);
    // Robot form, on foot, no ragdoll: what a switch needs of the body that goes.
    void LeaveBody();
    void FinishSwitch(PlayerSetuperHelper* helper);
    Engine::Ref<::Player> player;
    Engine::Ref<Game::Weapons::WeaponController> weaponController;
    Engine::Ref<::AnimationController> animationController;
    Engine::Ref<::Player> defaulPlayer;
    Engine::Ref<Game::Weapons::WeaponController> defaultWeaponController;
    Engine::Ref<::AnimationController> defaultAnimationController;
};
