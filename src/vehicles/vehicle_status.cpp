/*
 * Carries a vehicle from hit to smoke, fire, death and back to the pool. OnHit lets the base apply
 * the damage, then derives the smoke state from the remaining health, and the critical state
 * starts Burn, which feeds its damage back through OnHit. Death passes from OnDie to OnDieAction
 * and ends in DeInitOnExplosion, which returns the root to the pool; that return calls NewLife.
 * The flags burned, Dead and deathDone belong to one such life and keep the nested calls from
 * repeating a step.
 */
#include "vehicles/vehicle_status.h"

#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "camera/camera_collision.h"
#include "combat/explosion.h"
#include "combat/hit_effects.h"
#include "platform/math.h"
#include "platform/rendering.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "services/helpfull_ads_manager.h"
#include "vehicles/destroyed_car.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/driver_status.h"
#include "vehicles/vehicle_parts.h"

#include <cmath>

namespace Game::Vehicle {

using GlobalComponent::PoolEventProcessor;
using GlobalComponent::PoolManager;

namespace {
bool IsPlayer(const HitEntity* entity) { return entity && entity->Faction == Faction::Player; }
}  // namespace

void VehicleStatus::Smoke::Fields(Engine::FieldVisitor& v) {
    v.Field("SmokeState", SmokeState);
    v.Field("SmokeParticle", SmokeParticle);
}

void VehicleStatus::Fields(Engine::FieldVisitor& v) {
    HitEntity::Fields(v);
    v.Field("IsArmored", IsArmored);
    v.Field("AdditionalColliders", AdditionalColliders);
    v.Field("DestroyReplace", DestroyReplace);
    v.Field("DestroyOffset", DestroyOffset);
    v.Field("SmokePoint", SmokePoint);
    v.Field("CarSmokes", CarSmokes);
    v.Field("Explosion", Explosion);
    v.Field("ReplacementDestroyTime", ReplacementDestroyTime);
}

// False leaves the health and the smoke as they are.
void VehicleStatus::Start() { Initialization(false); }

void VehicleStatus::NewLife() {
    Dead = false;
    burned = false;
    deathDone = false;
    // Health has to be restored before UpdateSmokeState, which reads it to clear the smoke of the
    // previous life.
    Health.Setup();
    EntityManager::Instance().Register(this);
    UpdateSmokeState();
}

void VehicleStatus::OnEnable() {
    // The root and the three callbacks are set up once and reused on later enables. The callbacks
    // hold a Ref rather than this, so one that fires after the component is destroyed does
    // nothing.
    if (!rootDrivableVehicle) {
        rootDrivableVehicle = GetComponentInParent<DrivableVehicle>();
        rootObject = rootDrivableVehicle ? rootDrivableVehicle->GetGameObject() : nullptr;
        // A new life whenever the vehicle goes back to the pool.
        Engine::Ref<VehicleStatus> self(this);
        onRootReturn = PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
            if (VehicleStatus* status = self.Get()) status->NewLife();
        });
        onRootReturnCamera = PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
            if (VehicleStatus* status = self.Get()) status->RemoveCameraIgnoreCollision();
        });
        // A smoke effect that went back is no longer this vehicle's.
        onSmokeReturn = PoolEventProcessor::PoolEvent([self](Engine::GameObject* returned) {
            VehicleStatus* status = self.Get();
            // Only the smoke shown now counts. UpdateSmokeState and DeInitOnExplosion empty
            // currentSmoke before they return an effect, so their own returns stop here.
            if (!status || status->currentSmoke.Get() != returned) return;
            status->currentSmoke = nullptr;
            status->currentSmokeParticleSystems.clear();
        });
    }
    if (PoolManager* pool = PoolManager::InstanceOrNull(); pool && rootObject)
        pool->AddBeforeReturnEvent(rootObject.Get(), onRootReturn);
}

void VehicleStatus::Initialization(bool setUpHealth) {
    HitEntity::Initialization(setUpHealth);
    deathDone = false;
    if (setUpHealth) UpdateSmokeState();
    Dead = false;
    if (!MainCollider) MainCollider = GetComponent<Engine::Collider>();
}

float VehicleStatus::HealthProcent() const {
    // Written as a negation so that a NaN maximum also gives 0, as does a zero or negative one.
    if (!(Health.Max > 0)) return 0;
    // The rounding shifts the smoke limits: 72 of 100 becomes 0.7, which is not above 0.7 and so
    // counts as Low, while 76 of 100 becomes 0.8 and shows none.
    return static_cast<float>(Engine::Mathf::Round(static_cast<double>(Health.Current / Health.Max), 1));
}

HitEntity* VehicleStatus::GetVehicleDriver() const {
    const DrivableVehicle* vehicle = rootDrivableVehicle.Get();
    return vehicle ? vehicle->CurrentDriver.Get() : nullptr;
}

// ---------------------------------------------------------------- hits and smoke

bool VehicleStatus::PlayerInside() const {
    // The root is tested as well, since an empty last vehicle would otherwise equal an empty root.
    const PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    return access && access->inVehicle && rootDrivableVehicle &&
           access->LastDrivableVehicle.Get() == rootDrivableVehicle.Get();
}

void VehicleStatus::OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos,
                          Engine::Vector3 hitVector, float defenceReduction) {
    if (Dead) {
        // Offers the death again, which has run at most once this life.
        HitEntity::OnHit(damageType, owner, damage, hitPos, hitVector, defenceReduction);
        return;
    }
    // Taken before the base call, because a fatal hit can run the whole death inside it and put
    // the player out of the vehicle.
    const bool playerInside = PlayerInside();
    HitEntity::OnHit(damageType, owner, damage, hitPos, hitVector, defenceReduction);
    if (playerInside) {
        const PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
        const ::Player* hero = access ? access->Player() : nullptr;
        // A transformer player gets neither smoke nor fire from hits on the vehicle he is in.
        if (hero && hero->IsTransformer) return;
        UpdateSmokeState();
        if (currentSmokeState == SmokeState::Critical) IgniteCar();
        return;
    }
    UpdateSmokeState();
    if (currentSmokeState == SmokeState::Critical) IgniteCar();
    // Reached only when the player is not inside, so damage to his own vehicle does not count as
    // an attack on its driver.
    if (IsPlayer(owner)) WorsenRelations();
}

void VehicleStatus::SpecifficEffect(Engine::Vector3 hitPos) {
    if (SparksHitEffect* sparks = SparksHitEffect::Instance()) sparks->Emit(hitPos);
}

void VehicleStatus::WorsenRelations() {
    HitEntity* driver = GetVehicleDriver();
    if (driver && FactionsManager::HasInstance()) FactionsManager::Instance()->PlayerAttackHuman(driver);
}

VehicleStatus::SmokeState VehicleStatus::CalculateSmokeState(float healthFraction) const {
    // The thresholds fall, so the first one exceeded is the right band: 0.6 fails 0.7, passes 0.5
    // and gives Low; 0.2 fails all but the last and gives Critical. Exactly 0 passes none and
    // keeps the current state, so a dead vehicle keeps its smoke.
    for (const SmokeRate& rate : SmokeRates)
        if (healthFraction > rate.threshold) return rate.state;
    return currentSmokeState;
}

Engine::GameObject* VehicleStatus::GetCurrentSmoke(SmokeState state) const {
    // The first entry for a state wins; a state without an entry shows no smoke.
    for (const Smoke& smoke : CarSmokes)
        if (smoke.SmokeState == state) return smoke.SmokeParticle.Get();
    return nullptr;
}

void VehicleStatus::UpdateSmokeState() {
    // Without a smoke point the state stays as it is, so hits on such a vehicle cannot turn it
    // critical and set it on fire.
    if (!SmokePoint) return;
    const float fraction = HealthProcent();
    // Below 0.05 the fraction rounds to 0, which no threshold is under: a
    // vehicle still alive there is critical.
    SmokeState next = fraction == 0 && Health.Current > 0 ? SmokeState::Critical : CalculateSmokeState(fraction);
    // An unchanged state leaves the running effect alone instead of restarting it on every hit.
    if (next == currentSmokeState) return;
    // Stored before the effect is looked up, so the state advances even when there is nothing to
    // show for it.
    currentSmokeState = next;
    PoolManager* pool = PoolManager::InstanceOrNull();
    for (const auto& system : currentSmokeParticleSystems)
        if (Engine::ParticleSystem* s = system.Get()) s->Stop();
    currentSmokeParticleSystems.clear();
    if (Engine::GameObject* smoke = currentSmoke.Get()) {
        currentSmoke = nullptr;
        if (pool) pool->ReturnToPool(smoke);
    }
    Engine::GameObject* smokeTemplate = GetCurrentSmoke(next);
    if (!smokeTemplate || !pool) return;
    Engine::GameObject* smoke = pool->GetFromPool(smokeTemplate);
    smoke->transform().SetParent(SmokePoint.Get(), false);
    smoke->transform().SetLocalPosition(Engine::Vector3::Zero());
    smoke->transform().SetLocalRotation(Engine::Quaternion::Identity());
    currentSmoke = smoke;
    pool->AddBeforeReturnEvent(smoke, onSmokeReturn);
    for (Engine::ParticleSystem* system : smoke->GetComponentsInChildren<Engine::ParticleSystem>()) {
        currentSmokeParticleSystems.emplace_back(system);
        system->Play();
    }
}

// ---------------------------------------------------------------- burning and repair

void VehicleStatus::IgniteCar() {
    if (!gameObject().ActiveInHierarchy() || burned) return;
    // Set before Burn starts, because the damage Burn deals comes back through OnHit to this
    // method, which must then return at once.
    burned = true;
    if (Engine::GameObject* root = rootObject.Get())
        if (auto* controller = root->GetComponentInChildren<VehicleController>()) controller->DisableEngine();
    StartRoutine(Burn());
}

Engine::Routine VehicleStatus::Burn() {
    // Fire belongs to nobody: a vehicle it kills is nobody's kill.
    while (burned && !Dead) {
        // The null owner also keeps OnHit from reporting the burn as an attack by the player.
        OnHit(DamageType::Instant, nullptr, BurnDamage, transform().Position(), transform().Up(), 0);
        co_await Engine::WaitForSeconds(BurnPeriod);
    }
}

void VehicleStatus::Repair(float amount) {
    Health.Change(amount);
    UpdateSmokeState();
    // The amount and the smoke are applied in any case; only a burning vehicle needs the rest. If
    // the repair leaves the state critical, the fire goes out but the next hit that finds it so
    // lights it again.
    if (!burned) return;
    if (Engine::GameObject* root = rootObject.Get())
        if (auto* controller = root->GetComponentInChildren<VehicleController>()) controller->EnableEngine();
    // Stops every routine on this component, not only Burn.
    StopAllRoutines();
    burned = false;
}

// ---------------------------------------------------------------- death

void VehicleStatus::OnDie() {
    if (deathDone) return;
    if (PlayerInside()) {
        const ::Player* hero = PlayerInteractionsManager::Instance()->Player();
        if (hero && hero->IsTransformer)
            if (::HelpfullAdsManager* help = ::HelpfullAdsManager::Instance()) {
                Engine::Ref<VehicleStatus> self(this);
                // The answer can come later, hence the Ref. Until then deathDone stays false: a
                // taken heal leaves it so, and a refusal runs the death through OnDieAction.
                help->OfferAssistance(::HelpfullAdsType::Heal, [self](bool taken) {
                    if (VehicleStatus* status = self.Get()) status->OnDieAction(taken);
                });
                return;
            }
    }
    OnDieAction(false);
}

void VehicleStatus::OnDieAction(bool notDie) {
    if (notDie || deathDone) return;
    // Set before anyone is killed or anything explodes, so that a hit arriving from those calls
    // cannot start the death a second time.
    deathDone = true;
    HitEntity* owner = LastHitOwner.Get();
    if (HitEntity* driver = GetVehicleDriver()) {
        // The driver's death is credited to whoever hit the vehicle last. For a vehicle that
        // burned out this is nobody, so no crime is recorded.
        driver->LastHitOwner = owner;
        if (IsPlayer(owner) && FactionsManager::HasInstance()) FactionsManager::Instance()->CommitedACrime();
        driver->Die(owner);
    }
    HitEntity::OnDie();
    // Without both a wreck and an explosion the death ends here, and the vehicle is not returned
    // to the pool.
    if (!DestroyReplace || !Explosion) return;

    PoolManager& pool = PoolManager::Instance();
    Engine::GameObject* root = rootObject ? rootObject.Get() : GetGameObject();
    const Engine::Vector3 position = root->transform().Position();
    // The offset is added along the world axes, not turned with the vehicle.
    Engine::GameObject* wreck =
        pool.GetFromPool(DestroyReplace.Get(), position + DestroyOffset, root->transform().Rotation());
    if (auto* body = wreck->GetComponent<Engine::Rigidbody>()) {
        body->AddForce(Engine::Vector3::Up() * DeadVelocity);
        // The last hit pushes the wreck in its own direction, the harder the more damage it did.
        body->AddForce(LastHitVector * LastDamage);
        body->AddTorque({Engine::Random::Range(-DeadVelocity, DeadVelocity),
                         Engine::Random::Range(-DeadVelocity, DeadVelocity),
                         Engine::Random::Range(-DeadVelocity, DeadVelocity)});
    }
    destroyedObject = wreck;
    // A wreck with a DestroyedCar runs its own delayed release; any other goes back through the
    // pool after the same delay.
    if (auto* destroyed = wreck->GetComponent<DestroyedCar>()) {
        destroyed->Init();
        destroyed->DeInitWithDelay(ReplacementDestroyTime);
    } else {
        pool.ReturnToPoolWithDelay(wreck, ReplacementDestroyTime);
    }
    auto* explosion = pool.GetFromPool(Explosion.Get(), position, Engine::Quaternion::Identity());
    explosion->Init(owner, {wreck, GetGameObject()});
    DeInitOnExplosion();
}

void VehicleStatus::DeInitOnExplosion() {
    PoolManager& pool = PoolManager::Instance();
    DrivableVehicle* vehicle = rootDrivableVehicle.Get();
    Engine::GameObject* root = rootObject.Get();
    if (vehicle) {
        // The vehicle is vacated and released first, while its parts are still attached.
        vehicle->GetOut();
        vehicle->DeInit();
    }
    // The car part and the smoke are pooled objects of their own inside the root. They go back
    // separately and before it, or they would leave with it as its children.
    if (root)
        if (auto* part = root->GetComponentInChildren<CarSpecific>()) pool.ReturnToPool(part);
    if (Engine::GameObject* smoke = currentSmoke.Get()) {
        // Emptied before the return, so that onSmokeReturn finds no match and the list is cleared
        // only here.
        currentSmoke = nullptr;
        currentSmokeParticleSystems.clear();
        pool.ReturnToPool(smoke);
    }
    const PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    ::Player* hero = access ? access->Player() : nullptr;
    // A player still parented to the root would go into the pool with it. He is detached with his
    // world position kept, moved one unit to the vehicle's left and killed there.
    if (root && hero && hero->transform().IsChildOf(&root->transform())) {
        const Engine::Vector3 right = root->transform().Right();
        hero->transform().SetParent(nullptr, true);
        hero->transform().SetPosition(hero->transform().Position() - right);
        hero->Die();
        if (!hero->IsTransformer)
            if (Engine::GameObject* ragdoll = hero->CurrentRagdoll())
                for (Engine::Rigidbody* body : ragdoll->GetComponentsInChildren<Engine::Rigidbody>())
                    body->AddForce(right * -CorpseVelocityPower);
    }
    // Last, because this return fires onRootReturn, and NewLife then resets the health and flags
    // that the steps before belong to.
    if (root) pool.ReturnToPool(root);
}

// ---------------------------------------------------------------- camera

void VehicleStatus::SetCameraIgnoreCollision() {
    auto mark = [this](Engine::GameObject& object) {
        // Each marker added is remembered, so that removal takes away these components and no
        // others. A second call adds a second set, and one removal clears both.
        ignoreCollisionsInstance.emplace_back(object.AddComponent<Game::Character::IgnoreCollision>());
    };
    mark(gameObject());
    for (const auto& collider : AdditionalColliders)
        if (collider) mark(collider->gameObject());
    if (PoolManager* pool = PoolManager::InstanceOrNull(); pool && rootObject)
        pool->AddBeforeReturnEvent(rootObject.Get(), onRootReturnCamera);
}

void VehicleStatus::RemoveCameraIgnoreCollision() {
    for (const auto& marker : ignoreCollisionsInstance)
        if (Game::Character::IgnoreCollision* present = marker.Get()) Engine::Destroy(present);
    ignoreCollisionsInstance.clear();
}

ENGINE_REGISTER(VehicleStatus);

}  // namespace Game::Vehicle
