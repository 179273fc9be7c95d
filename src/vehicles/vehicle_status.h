// The damageable part of a vehicle, on a child of the vehicle's root: smoke
// by remaining health, burning once health is critical, the attacks on its
// driver reported, and on death the driver killed, a wreck in its place, an
// explosion and the vehicle back in the pool. A new life each time the
// vehicle comes back from the pool; the driver it names as the attacker of
// what the vehicle hits; the camera passing through it while it is driven.
#pragma once

#include "core/pool_manager.h"
#include "player/hit_entity.h"

#include <cstdint>
#include <vector>

namespace Engine {
class ParticleSystem;
}

namespace Game::Character {
class IgnoreCollision;
}

namespace Game::Weapons {
class Explosion;
}

namespace Game::Vehicle {

class DrivableVehicle;

class VehicleStatus : public HitEntity {
public:
    enum class SmokeState : int32_t { None = 0, Low = 1, Medium = 2, Critical = 3 };

    struct Smoke {
        VehicleStatus::SmokeState SmokeState = SmokeState::None;
        Engine::Ref<Engine::GameObject> SmokeParticle;
        void Fields(Engine::FieldVisitor& v);
    };

    // Health fractions and the state shown above each, walked in this order.
    struct SmokeRate {
        float threshold;
        SmokeState state;
    };
    static constexpr SmokeRate SmokeRates[] = {
        {0.7f, SmokeState::None}, {0.5f, SmokeState::Low}, {0.2f, SmokeState::Medium}, {0, SmokeState::Critical}};

    // Upward force on a fresh wreck, and the bound of its random torque.
    static constexpr float DeadVelocity = 250000;
    // Sideways force on the player's ragdoll when his vehicle explodes.
    static constexpr float CorpseVelocityPower = 10;
    static constexpr float BurnDamage = 10;
    static constexpr float BurnPeriod = 1;

    // The driver cannot be hurt through the vehicle.
    bool IsArmored = false;
    // Further colliders the camera ignores while the vehicle is driven.
    std::vector<Engine::Ref<Engine::Collider>> AdditionalColliders;
    Engine::Ref<Engine::GameObject> DestroyReplace;
    Engine::Vector3 DestroyOffset;
    Engine::Ref<Engine::Transform> SmokePoint;
    std::vector<Smoke> CarSmokes;
    Engine::Ref<Weapons::Explosion> Explosion;
    float ReplacementDestroyTime = 5;

    Engine::Ref<DrivableVehicle> rootDrivableVehicle;
    Engine::Ref<Engine::GameObject> rootObject;
    SmokeState currentSmokeState = SmokeState::None;
    Engine::Ref<Engine::GameObject> currentSmoke;
    std::vector<Engine::Ref<Engine::ParticleSystem>> currentSmokeParticleSystems;
    Engine::Ref<Engine::GameObject> destroyedObject;
    bool burned = false;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void OnEnable() override;

    void Initialization(bool setUpHealth) override;
    void OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos, Engine::Vector3 hitVector,
               float defenceReduction) override;
    void SpecifficEffect(Engine::Vector3 hitPos) override;
    // The player's transformer car first offers the rewarded heal.
    void OnDie() override;

    // Current over maximum health, rounded to one decimal (halves to even).
    float HealthProcent() const;
    // Whoever drives the root vehicle, or none.
    HitEntity* GetVehicleDriver() const;
    void SetCameraIgnoreCollision();
    void RemoveCameraIgnoreCollision();
    // Health changes by the amount; a burning vehicle stops burning and its
    // controller's engine runs again.
    void Repair(float amount);
    // Sets the vehicle on fire: the engine stops and it loses 10 health at
    // once and every second after.
    void IgniteCar();
    void WorsenRelations();
    void UpdateSmokeState();
    // The state of the first threshold the fraction exceeds; the current
    // state when none is.
    SmokeState CalculateSmokeState(float healthFraction) const;
    Engine::GameObject* GetCurrentSmoke(SmokeState state) const;
    // The death, run once per life: the driver dies, a wreck and an
    // explosion take the vehicle's place. Nothing when notDie.
    void OnDieAction(bool notDie);
    void DeInitOnExplosion();

private:
    Engine::Routine Burn();
    bool PlayerInside() const;
    void NewLife();

    std::vector<Engine::Ref<Game::Character::IgnoreCollision>> ignoreCollisionsInstance;
    GlobalComponent::PoolEventProcessor::PoolEvent onRootReturn;
    GlobalComponent::PoolEventProcessor::PoolEvent onRootReturnCamera;
    GlobalComponent::PoolEventProcessor::PoolEvent onSmokeReturn;
    // Set when this life's death has run; the next life clears it.
    bool deathDone = false;
};

}  // namespace Game::Vehicle
