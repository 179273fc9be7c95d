// The tasks of kills: collect the items that NPCs of a faction drop, and a
// massacre counted through the entity registry.
#include "ai/base_status_npc.h"
#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "combat/weapon_controller.h"
#include "core/pool_manager.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "quests/qwest_tasks.h"
#include "quests/task_support.h"
#include "ui/game_item_kinds.h"
#include "ui/items_manager.h"
#include "vehicles/traffic_manager.h"
#include "vehicles/vehicle_status.h"
#include "world/quest_pick_up.h"

namespace Game::GlobalComponent::Qwest {

// ---------------------------------------------------------------- collect items

void CollectItemsTask::TaskStart() {
    // A marker object left from an earlier start goes first, so a restart does not leave two of
    // them in the scene.
    TaskSupport::DestroySearchObject(searchGo);
    Engine::GameObject* search = TaskSupport::MakeSearchObject("CollectItemsTask");
    searchGo = search;
    // The filters below capture these copies and not the task, so they do not depend on the task's
    // lifetime.
    QwestPickupType type = PickupType;
    Faction faction = TargetFaction;
    TaskSupport::AddSearch<QuestPickUp>(
        *search, [type](QuestPickUp* item) { return item->type == type; }, MarksCount, MarksTypePickUp);
    TaskSupport::AddSearch<BaseStatusNPC>(
        *search, [faction](BaseStatusNPC* npc) { return npc->Faction == faction; }, MarksCount, MarksTypeNPC);
    BaseTask::TaskStart();
    itemsCollected = 0;
}

// Drops one item for each kill in the target faction, whoever the killer was. The item counts only
// later, when PickedQwestItemEvent reports that it was picked up.
void CollectItemsTask::NpcKilledEvent(Engine::Vector3 position, Faction npcFaction, HitEntity*, HitEntity*) {
    if (npcFaction != TargetFaction) return;
    GameEventManager& hub = GameEventManager::Instance();
    // The first listed pick-up of the wanted type serves as the pattern for the pool; without one
    // nothing drops.
    QuestPickUp* sample = nullptr;
    for (const auto& ref : hub.questPickUps)
        if (QuestPickUp* p = ref.Get(); p && p->type == PickupType) {
            sample = p;
            break;
        }
    if (!sample) return;
    PoolManager& pool = PoolManager::Instance();
    QuestPickUp* item = pool.GetFromPool(sample);
    Engine::Ref<QuestPickUp> self(item);
    // The callback runs later, when the item is about to return to the pool, so it holds a Ref and
    // tests it instead of keeping a raw pointer.
    pool.AddBeforeReturnEvent(item, PoolEventProcessor::PoolEvent([self](Engine::GameObject*) {
                                  if (QuestPickUp* p = self.Get()) p->DeInit();
                              }));
    item->transform().SetParent(&hub.transform());
    // PickedQwestItemEvent compares this link, so an item dropped for another task of the same
    // type does not count here.
    item->RelatedTask = this;
    // Scatters the drop within one unit on the ground: a kill at x 10, z 5 with the offset (0.5,
    // -0.5) puts the item at x 10.5, z 4.5.
    Engine::Vector2 c = Engine::Random::InsideUnitCircle();
    item->transform().SetPosition(
        Engine::Vector3(position.x + c.x, position.y + QuestPickUp::QuestItemSpawnY, position.z + c.y));
}

void CollectItemsTask::PickedQwestItemEvent(Engine::Vector3, QwestPickupType pickupType, BaseTask* relatedTask) {
    if (relatedTask != this || pickupType != PickupType) return;
    ++itemsCollected;
    // The equality test moves the quest on once: with 5 to collect, the fifth item does it and a
    // sixth would not.
    if (itemsCollected == InitialCountToCollect) MoveQuestTo(NextTask);
}

void CollectItemsTask::PlayerDeadEvent(SuicideAchievment::DethType) { itemsCollected = 0; }

std::string CollectItemsTask::TaskStatus() {
    return TaskText + "\nItem collected " + std::to_string(itemsCollected) + "/" +
           std::to_string(InitialCountToCollect);
}

void CollectItemsTask::Cancel() {
    TaskSupport::DestroySearchObject(searchGo);
    BaseTask::Cancel();
}

void CollectItemsTask::Finished() {
    TaskSupport::DestroySearchObject(searchGo);
    BaseTask::Finished();
}

// ---------------------------------------------------------------- massacre

namespace {
// Null when there is no items manager, or when the id gives no item or one that is not a weapon.
GameItemWeapon* WeaponItem(int id) {
    ItemsManager* items = ItemsManager::Instance();
    return items ? dynamic_cast<GameItemWeapon*>(items->GetItem(id)) : nullptr;
}
}  // namespace

void MassacreTask::TaskStart() {
    PlayerManager* players = PlayerManager::Instance();
    // Leaving before BaseTask::TaskStart keeps `running` false, so PlayerKill ignores kills and
    // Release has nothing to give back.
    if (!players || !players->PlayerIsDefault()) return;
    BaseTask::TaskStart();
    running = true;
    GameEventManager::Instance().MassacreTaskActive = true;
    // Lends the task's weapon. EquipWeapon returns the id that Release later uses to restore the
    // slot; -1 means that nothing was lent, and then the slot is neither chosen nor locked.
    if (GameItemWeapon* item = WeaponItem(WeaponItemID)) {
        if (Game::Weapons::WeaponController* weapons = players->DefaultWeaponController()) {
            lentSlot = weapons->WeaponSet.FirstSlotOfType(weapons->GetTargetSlot(item->Weapon.Get()));
            defaultWeaponID = weapons->EquipWeapon(item, lentSlot, true);
            weaponLent = defaultWeaponID != -1;
            if (weaponLent) {
                weapons->ChooseSlot(lentSlot);
                weapons->LockWeponSet();
            }
        }
    }
    // Without this removal a second start would leave two listeners, and each kill would count
    // twice.
    if (killListener) EntityManager::Instance().PlayerKillEvent.Remove(killListener);
    // The listener captures the task itself, so Release has to remove it before the task goes
    // away.
    killListener = EntityManager::Instance().PlayerKillEvent.Add([this](HitEntity* enemy) { PlayerKill(enemy); });
    TaskSupport::DestroySearchObject(searchGo);
    Engine::GameObject* search = TaskSupport::MakeSearchObject("MassacreTask");
    searchGo = search;
    TaskSupport::AddSearch<HitEntity>(*search, nullptr, MarksCount, MarksTypeNPC);
}

void MassacreTask::PlayerKill(HitEntity* enemy) {
    // Destroyed vehicles arrive through the same event but are not victims.
    if (!running || dynamic_cast<Game::Vehicle::VehicleStatus*>(enemy)) return;
    ++currVictimsCount;
    // Equality lets the steps below run for one kill only: with 10 required, the tenth passes and
    // the eleventh returns here.
    if (currVictimsCount != RequiredVictimsCount) return;
    MoveQuestTo(NextTask);
    if (FactionsManager::HasInstance()) {
        FactionsManager* factions = FactionsManager::Instance();
        // Passes the negated current value to bring the relation to zero: at -7 the change is 7.
        factions->ChangePlayerRelations(Faction::Police, -factions->GetPlayerRelationsValue(Faction::Police));
    }
    if (Game::Traffic::TrafficManager* traffic = Game::Traffic::TrafficManager::InstanceOrNull())
        traffic->CalmDownCops();
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    Player* hero = access ? access->Player() : nullptr;
    // Without a player the centre falls back to the world origin.
    EntityManager::Instance().ReturnAllLivingRagdollsAroundPoint(
        hero ? hero->transform().Position() : Engine::Vector3(), 100);
}

std::string MassacreTask::TaskStatus() {
    return TaskText + "\nKilled  " + std::to_string(currVictimsCount) + "/" + std::to_string(RequiredVictimsCount);
}

// Undoes what TaskStart set up. The count is cleared even for a task that never ran; the rest is
// guarded by `running`, which drops first so that a repeated call stops there.
void MassacreTask::Release() {
    currVictimsCount = 0;
    if (!running) return;
    running = false;
    if (GameEventManager* hub = GameEventManager::InstanceOrNull()) hub->MassacreTaskActive = false;
    if (weaponLent) {
        weaponLent = false;
        PlayerManager* players = PlayerManager::Instance();
        if (Game::Weapons::WeaponController* weapons = players ? players->DefaultWeaponController() : nullptr) {
            // The set was locked last in TaskStart, so it is unlocked first here, before the slot
            // is emptied and its earlier weapon, if any, put back.
            weapons->UnlockWeponSet();
            weapons->UnEquipWeapon(lentSlot);
            if (GameItemWeapon* previous = WeaponItem(defaultWeaponID)) weapons->EquipWeapon(previous, lentSlot, false);
        }
    }
    if (killListener) EntityManager::Instance().PlayerKillEvent.Remove(killListener);
    // Zero stands for no listener, which TaskStart tests before it removes one.
    killListener = 0;
    TaskSupport::DestroySearchObject(searchGo);
}

void MassacreTask::Cancel() {
    Release();
    BaseTask::Cancel();
}

void MassacreTask::Finished() {
    // The base runs first here, unlike in Cancel, so the victim count and the lent weapon are
    // still in place while it finishes.
    BaseTask::Finished();
    Release();
}

}  // namespace Game::GlobalComponent::Qwest
