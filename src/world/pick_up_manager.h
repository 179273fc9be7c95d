// The pick-up factory of the scene.
#pragma once

#include "combat/weapon.h"
#include "core/singleton.h"
#include "platform/engine.h"

#include <string>
#include <vector>

namespace Game::Items {
class GameItem;
}

// A loot container: the drops of one body.
class HumanLoot : public Engine::Component {
public:
    std::string Id;
    // The pick-ups placed for this body, in the order they were placed.
    std::vector<Engine::Ref<Engine::GameObject>> PickUps;

    void Register(Engine::GameObject* pickUp) {
        if (pickUp) PickUps.emplace_back(pickUp);
    }
};

enum class HealthPackType : int32_t { Random = -1, Small = 0, Medium = 1, Large = 2 };

class PickUpManager : public Engine::Component, public Game::GlobalComponent::Singleton<PickUpManager> {
public:
    struct BulletsPickup {
        Game::Weapons::AmmoTypes BulletType = Game::Weapons::AmmoTypes::None;
        Engine::Ref<Engine::GameObject> Prefab;
        void Fields(Engine::FieldVisitor& v) {
            v.Field("BulletType", BulletType);
            v.Field("Prefab", Prefab);
        }
    };

    Engine::Ref<Game::Items::GameItem> HealthKitGameItem;
    Engine::Ref<Game::Items::GameItem> BodyArmorGameItem;
    // While set, deaths drop nothing.
    bool m_isNotLooting = false;
    std::vector<Engine::Ref<Engine::GameObject>> MoneyPickups;
    // By kind: Small, Medium, Large.
    std::vector<Engine::Ref<Engine::GameObject>> HealthPackPickups;
    std::vector<BulletsPickup> BulletsPickups;
    std::vector<Engine::Ref<Engine::GameObject>> EnergyPickups;
    std::vector<Engine::Ref<Engine::GameObject>> BodyArmorPickups;

    // The recorded manager, or the first found in the open scenes.
    static PickUpManager* Instance() { return InstanceOrFind(); }

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

    // Each places a pooled copy of its pick-up template at the position; an
    // error names the missing template.
    void GenerateMoneyOnPoint(Engine::Vector3 position, HumanLoot* loot);
    void GenerateBulletsOnPoint(Engine::Vector3 position, Game::Weapons::AmmoTypes kind, HumanLoot* loot);
    void GenerateHealthPackOnPoint(Engine::Vector3 position, HealthPackType kind, HumanLoot* loot);
    void GenerateEnergyOnPoint(Engine::Vector3 position, HumanLoot* loot);
    void GenerateBodyArmorOnPoint(Engine::Vector3 position, HumanLoot* loot);

    // A loot container named id + "'s loot", unless one with the id exists.
    void GenerateLoot(const std::string& id);
    // The last container with the id, or none.
    HumanLoot* GetLoot(const std::string& id) const;

private:
    void Place(Engine::GameObject* prefab, Engine::Vector3 position, HumanLoot* loot);

    std::vector<Engine::Ref<HumanLoot>> loots;
};
