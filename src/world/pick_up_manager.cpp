#include "world/pick_up_manager.h"

#include "core/pool_manager.h"
#include "ui/game_item.h"

#include <stdexcept>
#include <string>

void PickUpManager::Awake() { ClaimInstance(this, false, Duplicate::Keep); }

void PickUpManager::Fields(Engine::FieldVisitor& v) {
    v.Field("HealthKitGameItem", HealthKitGameItem);
    v.Field("BodyArmorGameItem", BodyArmorGameItem);
    v.Field("m_isNotLooting", m_isNotLooting);
    v.Field("MoneyPickups", MoneyPickups);
    v.Field("HealthPackPickups", HealthPackPickups);
    v.Field("BulletsPickups", BulletsPickups);
    v.Field("EnergyPickups", EnergyPickups);
    v.Field("BodyArmorPickups", BodyArmorPickups);
}

void PickUpManager::Place(Engine::GameObject* prefab, Engine::Vector3 position, HumanLoot* loot) {
    Engine::GameObject* copy =
        Game::GlobalComponent::PoolManager::Instance().GetFromPool(prefab, position, Engine::Quaternion::Identity());
    if (loot) loot->Register(copy);
}

void PickUpManager::GenerateMoneyOnPoint(Engine::Vector3 position, HumanLoot* loot) {
    if (m_isNotLooting) return;
    Engine::GameObject* prefab = MoneyPickups.empty() ? nullptr : MoneyPickups.front().Get();
    if (!prefab) throw std::runtime_error("Pickup Money not assigned!");
    Place(prefab, position, loot);
}

void PickUpManager::GenerateBulletsOnPoint(Engine::Vector3 position, Game::Weapons::AmmoTypes kind, HumanLoot* loot) {
    if (m_isNotLooting) return;
    for (const BulletsPickup& p : BulletsPickups)
        if (p.BulletType == kind && p.Prefab) {
            Place(p.Prefab.Get(), position, loot);
            return;
        }
    throw std::runtime_error("Pickup bullets for weapon " + std::to_string(static_cast<int>(kind)) + " not assigned!");
}

void PickUpManager::GenerateHealthPackOnPoint(Engine::Vector3 position, HealthPackType kind, HumanLoot* loot) {
    int index = kind == HealthPackType::Random ? Engine::Random::Range(0, 3) : static_cast<int>(kind);
    Engine::GameObject* prefab = index >= 0 && index < static_cast<int>(HealthPackPickups.size())
                                     ? HealthPackPickups[static_cast<size_t>(index)].Get()
                                     : nullptr;
    if (!prefab) throw std::runtime_error("Pickup for Helathpack type of " + std::to_string(index) + " not assigned!");
    Place(prefab, position, loot);
}

void PickUpManager::GenerateEnergyOnPoint(Engine::Vector3 position, HumanLoot* loot) {
    Engine::GameObject* prefab = EnergyPickups.empty() ? nullptr : EnergyPickups.back().Get();
    if (!prefab) throw std::runtime_error("Energy prefab not assigned!");
    Place(prefab, position, loot);
}

void PickUpManager::GenerateBodyArmorOnPoint(Engine::Vector3 position, HumanLoot* loot) {
    Engine::GameObject* prefab = BodyArmorPickups.empty() ? nullptr : BodyArmorPickups.front().Get();
    if (!prefab) throw std::runtime_error("Pickup BodyArmor not assigned!");
    Place(prefab, position, loot);
}

void PickUpManager::GenerateLoot(const std::string& id) {
    if (GetLoot(id)) return;
    Engine::GameObject* container = Engine::GameObject::Create(id + "'s loot");
    HumanLoot* loot = container->AddComponent<HumanLoot>();
    loot->Id = id;
    loots.emplace_back(loot);
}

HumanLoot* PickUpManager::GetLoot(const std::string& id) const {
    for (auto it = loots.rbegin(); it != loots.rend(); ++it)
        if (HumanLoot* loot = it->Get(); loot && loot->Id == id) return loot;
    return nullptr;
}

ENGINE_REGISTER(PickUpManager, {});
ENGINE_REGISTER(HumanLoot, {});
