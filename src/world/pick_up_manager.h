// The scene's pick-up factory and registry, and the loot containers that
// group what one killed character dropped.
#pragma once

#include "combat/weapon.h"
#include "core/singleton.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "world/pick_up_kinds.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Game::Items {
class GameItem;
}
namespace Game::UI {
class LootPanel;
}

// A loot container: the drops of one body, shown together in the loot panel.
class HumanLoot : public Engine::Component {
public:
    const std::string& ID() const { return m_id; }
    void SetID(std::string id) { m_id = std::move(id); }
    const std::vector<Engine::Ref<PickUp>>& PickUps() const { return m_pickUps; }

    // Files the pick-up here; it answers to this container alone from now on.
    void AddPickUp(PickUp* pickUp);
    // Empties the list; the pick-ups no longer name this container.
    void Clear();
    // Opens the loot panel with this container's pick-ups.
    void OnLootTook();

private:
    std::string m_id;
    std::vector<Engine::Ref<PickUp>> m_pickUps;
};

class PickUpManager : public Engine::Component, public Game::GlobalComponent::Singleton<PickUpManager> {
public:
    using HealthPackType = ::HealthPackType;
    enum class PickupType : int32_t {
        Money = 0,
        Bullets = 1,
        HealthPack = 2,
        QuestItem = 3,
        EnegryPack = 4,
        Weapon = 5,
        Collection = 6
    };

    // The most pick-ups placed through the manager at one time.
    static constexpr int MaxPlacedPickups = 20;
    // The money range, both ends included.
    static inline int MinMoney = 90;
    static inline int MaxMoney = 130;

    Engine::Ref<Game::UI::LootPanel> m_lootPanel;
    // While set, deaths drop nothing.
    bool m_isNotLooting = false;
    // Entry 0 is the ammunition icon of the loot panel.
    std::vector<Engine::Ref<Engine::Sprite>> Icons;
    // The templates of every kind.
    std::vector<Engine::Ref<PickUp>> Pickups;
    // Clip names.
    std::string MoneyPickupSound, BulletsPickupSound, HealthPackPickupSound, QuestItemPickupSound,
        WeaponItemPickupSound;
    // The shop items standing for health kits and body armour.
    Engine::Ref<Game::Items::GameItem> HealthKitGameItem;
    Engine::Ref<Game::Items::GameItem> BodyArmorGameItem;

    // The recorded manager, or the first found in the open scenes; none when
    // the scene has no pick-ups (the callers then drop nothing).
    static PickUpManager* Instance() { return InstanceOrFind(); }

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

    // Files every template of Pickups under its kind (done at creation).
    void RegisterTemplates();

    bool IsNotLooting() const { return m_isNotLooting; }

    // Each places a pooled copy of its kind's template at the position, in
    // the container when one is given; an error names a missing template.
    void GenerateMoneyOnPoint(Engine::Vector3 position, HumanLoot* loot);
    void GenerateBulletsOnPoint(Engine::Vector3 position, Game::Weapons::AmmoTypes kind, HumanLoot* loot);
    void GenerateEnergyOnPoint(Engine::Vector3 position, HumanLoot* loot);
    void GenerateHealthPackOnPoint(Engine::Vector3 position, HealthPackType kind, HumanLoot* loot);
    void GenerateBodyArmorOnPoint(Engine::Vector3 position, HumanLoot* loot);

    // A loot container named id + "'s loot", unless one with the id exists.
    void GenerateLoot(const std::string& id);
    // The last container with the id, or none.
    HumanLoot* GetLoot(const std::string& id) const;

    // The bookkeeping of a take: the kind's sound, the taken set, the placed list.
    void OnTakedPickup(PickUp* pickUp);
    bool PickupWasTaked(const PickUp* pickUp) const { return takedPickup.count(pickUp) != 0; }
    // A pick-up went back to the pool: its placed entry no longer stands for it.
    void OnPickUpReturned(PickUp* pickUp);

    void DisplayLootScreen();
    void UpdateLootsUI(const std::vector<Engine::Ref<PickUp>>& pickUps, HumanLoot* loot);

    // Inspection: the placed pick-ups, oldest first, and how many are live.
    size_t PlacedCount() const { return dropedPickup.size(); }
    PickUp* PlacedAt(size_t i) const { return dropedPickup[i].pickUp.Get(); }

private:
    struct Placed {
        Engine::Ref<PickUp> pickUp;
        // Back in the pool since it was placed: evicting it must not take
        // the object away from whoever holds it now.
        bool stale = false;
    };
    void Place(PickUp* prefab, Engine::Vector3 position, HumanLoot* loot);
    void RegisterPickup(PickUp* pickUp, HumanLoot* loot);

    std::vector<Engine::Ref<HumanLoot>> m_humanLoots;
    // The template tables, in the order of Pickups.
    std::vector<Engine::Ref<MoneyPickup>> moneyPickupPrefabs;
    std::vector<Engine::Ref<BulletsPickup>> bulletsPickupPrefabs;
    std::vector<Engine::Ref<HealthPickup>> healthPackPrefabs;
    std::vector<Engine::Ref<EnergyPickup>> energyPackPrefabs;
    std::vector<Engine::Ref<WeaponPickup>> weaponPackPrefabs;
    std::vector<Engine::Ref<CollectionPickup>> CollectionPackPrefabs;
    std::vector<Engine::Ref<BodyArmorPickUp>> BodyArmorPackPrefabs;
    std::vector<Placed> dropedPickup;
    std::unordered_set<const PickUp*> takedPickup;
};
