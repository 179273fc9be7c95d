// The shot presentation the guns call: the muzzle flash light and object with
// their timeout, the shot effects by kind, the shared tracer particles, the
// empty-gun click, the player's shoot trigger, the infinite-ammunition switch
// and the weapon-choice panel.
#pragma once

#include "combat/weapon.h"
#include "core/singleton.h"
#include "platform/engine.h"

#include <string>
#include <vector>

namespace Engine {
class Animator;
class Light;
class ParticleSystem;
class Transform;
}  // namespace Engine

namespace Game::Weapons {

// A shot effect object: placed at the muzzle, facing the shot.
class GunSFX : public Engine::Component {
public:
    void Emit(Engine::Vector3 pos, Engine::Vector3 direction);
};

// The shared tracer particles.
class TraceSFX : public Engine::Component, public GlobalComponent::Singleton<TraceSFX> {
public:
    static constexpr int ParticlesPerBurst = 5;

    std::vector<Engine::Ref<Engine::ParticleSystem>> emmiters;

    static TraceSFX* Instance() { return InstanceOrNull(); }

    void Awake() override;
    // Two bursts per particle system along the direction.
    void Emit(Engine::Vector3 pos, Engine::Vector3 direction);
    void StopEmit();
};

class WeaponManager : public Engine::Component, public GlobalComponent::Singleton<WeaponManager> {
public:
    static constexpr float TracerDestroyTime = 1;

    bool m_infinityAmmo = false;
    Engine::Ref<Engine::Animator> m_playerAnimator;
    // Clip name of the empty-gun click.
    std::string EmptyGunShotSound;
    Engine::Ref<Engine::Light> FlashLight;
    Engine::Ref<Engine::Transform> MuzzleFlash;
    Engine::Ref<GunSFX> GunShotSfx, LaserShotSfx, AlternativeLaserShotSfx;
    bool DoFlash = true;
    float FlashDuration = 0.1f;
    Engine::Ref<Engine::GameObject> chooseWeaponPanel;
    float flashTimeout = 0;
    bool isFlashing = false;

    // The instance set at creation; no search.
    static WeaponManager* Instance() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

    bool InfinityAmmo() const { return m_infinityAmmo; }
    void StartShootSFX(Engine::Transform* muzzle, ShotSFXType type);
    GunSFX* GetShotSFX(ShotSFXType type) const;
    void StopShootSFX();
    // The flash and the shot effects back under the manager (the player object changed).
    void ResetShootSFX();
    // The template and the length are not used: the shared tracer shows every shot.
    void StartTraceSfx(Engine::Transform* muzzle, Engine::GameObject* tracer, Engine::Vector3 direction, float length);
    void PlayShootAnimation();
    void CloseWeaponPanel();
};

}  // namespace Game::Weapons
