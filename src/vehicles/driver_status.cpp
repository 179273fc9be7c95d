/*
 * Carries the health, defence and faction of whoever sits at the wheel, copied by Init from the
 * player or from the NPC template. OnHit filters by armour, tells the factions manager, then hands
 * the damage to the player or to the base class. OnDie reports the death and returns the object to
 * the pool, so Init must run before each reuse.
 */
#include "vehicles/driver_status.h"

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "core/pool_manager.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "vehicles/dummy_driver.h"

namespace Game::Enemy {

void DriverStatus::Init(Engine::GameObject* driverObject, bool vulnerable) {
    Initialization(true);
    inArmoredVehicle = !vulnerable;
    Dead = false;
    driver = driverObject;
    dummyDriver = driverObject ? driverObject->GetComponent<Vehicle::DummyDriver>() : nullptr;
    playerScript = nullptr;
    const HitEntity* model = nullptr;
    if (Vehicle::DummyDriver* dummy = dummyDriver.Get()) {
        const ::BaseNPC* npc = dummy->DriverNPC.Get();
        model = npc ? (npc->StatusNpc ? npc->StatusNpc.Get() : npc->GetComponent<BaseStatusNPC>()) : nullptr;
        isPlayer = false;
    } else if (::Player* hero = driverObject ? driverObject->GetComponent<::Player>() : nullptr) {
        playerScript = hero;
        model = hero;
        isPlayer = true;
    } else {
        isPlayer = false;
    }
    if (model) {
        // A template with Current 0 and Max 100 gives 100, while a wounded player at 40 of 100
        // keeps 40.
        Health.Max = model->Health.Max;
        // A template's health was never set up: its driver starts full.
        Health.Current = model->Health.Current > 0 ? model->Health.Current : model->Health.Max;
        Defence = model->Defence;
        // The vehicle takes its side from its driver (a police car's from its officer).
        Faction = model->Faction;
    }
}

void DriverStatus::OnHit(DamageType damageType, HitEntity* owner, float damage, Engine::Vector3 hitPos,
                         Engine::Vector3 hitVector, float defenceReduction) {
    ::Player* hero = isPlayer ? playerScript.Get() : nullptr;
    // Runs before the faction report, so a hit stopped by armour provokes nobody either.
    if (damageType != DamageType::Instant && inArmoredVehicle && !(hero && hero->IsTransformer)) return;
    if (!Dead && owner && owner->Faction == ::Faction::Player && FactionsManager::HasInstance())
        FactionsManager::Instance()->PlayerAttackHuman(this);
    // The player takes the hit on his own entity; the return keeps it from also being charged to
    // the copy held here.
    if (hero) {
        hero->OnHit(damageType, owner, damage, hitPos, hitVector, defenceReduction);
        return;
    }
    HitEntity::OnHit(damageType, owner, damage, hitPos, hitVector, defenceReduction);
}

void DriverStatus::OnDie() {
    // A hit on the dead driver offers the death again: it happens once.
    if (Dead) return;
    HitEntity::OnDie();
    if (isPlayer) {
        if (PlayerInteractionsManager* access = PlayerInteractionsManager::Instance()) access->DieInCar();
    } else if (Vehicle::DummyDriver* dummy = dummyDriver.Get()) {
        dummy->DriverDie();
    }
    // Comes last, because the return runs the seat's callback, which drops its DriverStatus and
    // the vehicle's CurrentDriver.
    if (auto* pool = GlobalComponent::PoolManager::InstanceOrNull()) pool->ReturnToPool(GetGameObject());
}

}  // namespace Game::Enemy

ENGINE_REGISTER_NAMED(Game::Enemy::DriverStatus, DriverStatus);
