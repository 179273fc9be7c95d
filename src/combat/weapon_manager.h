// The shot presentation the guns call: the muzzle flash and its timeout, the
// shot effects and tracers, the empty-gun click, the player's shoot trigger,
// the infinite-ammunition switch and the weapon-choice panel.
#pragma once

#include "combat/weapon.h"
#include "core/singleton.h"
#include "platform/engine.h"

#include <string>

namespace Engine {
class Animator;
class Transform;
}  // namespace Engine

namespace Game::Weapons {

class WeaponManager : public Engine::Component, public GlobalComponent::Singleton<WeaponManager> {
public:
    bool m_infinityAmmo = false;
    Engine::Ref<Engine::Animator> m_playerAnimator;
    // Clip name of the empty-gun click.
    std::string EmptyGunShotSound;
    Engine::Ref<Engine::Transform> MuzzleFlash;
    bool DoFlash = true;
    float FlashDuration = 0.1f;
    Engine::Ref<Engine::GameObject> chooseWeaponPanel;
    float flashTimeout = 0;
    bool isFlashing = false;

    // The instance set at creation; no search.
    static WeaponManager* Instance() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override { ForceInstance(this); }
    void Update() override;

    bool InfinityAmmo() const { return m_infinityAmmo; }
    void StartShootSFX(Engine::Transform* muzzle, ShotSFXType type);
    void StopShootSFX();
    // Stops the shot effects and takes them back from the muzzle they were
    // parented to, before the player object that holds it goes.
    void ResetShootSFX();
    void StartTraceSfx(Engine::Transform* muzzle, Engine::GameObject* tracer, Engine::Vector3 direction, float length);
    void PlayShootAnimation();
    void CloseWeaponPanel();

    // What was shown, for the HUD and tests.
    int shotEffects = 0;
    int tracers = 0;
    Engine::Vector3 lastTracerDirection;
};

}  // namespace Game::Weapons
