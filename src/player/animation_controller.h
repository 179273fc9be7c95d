// The player's animation driver, as far as the ability items switch it: which
// superpowers the locomotion may use, and immunity during flight.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

class AnimationController : public Engine::Component, public Game::GlobalComponent::Singleton<AnimationController> {
public:
    bool useSuperFly = false;
    bool useRope = false;
    bool useRopeWhileFlying = false;
    bool enableClimbWalls = false;
    bool useSuperheroLandings = false;

    // The player's controller; null when there is no player.
    static AnimationController* Instance() { return InstanceOrNull(); }
    void Awake() override { ForceInstance(this); }

    void SetExplosionInvulStatus(bool on) { explosionInvulnerableInFlight_ = on; }
    void SetCollisionInvulStatus(bool on) { collisionInvulnerableInFlight_ = on; }
    bool ExplosionInvulStatus() const { return explosionInvulnerableInFlight_; }
    bool CollisionInvulStatus() const { return collisionInvulnerableInFlight_; }

private:
    bool explosionInvulnerableInFlight_ = false;
    bool collisionInvulnerableInFlight_ = false;
};
