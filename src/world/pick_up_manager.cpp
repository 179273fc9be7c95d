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
}

void PickUpManager::Place(Engine::GameObject* prefab, Engine::Vector3 position) {
    Game::GlobalComponent::PoolManager::Instance().GetFromPool(prefab, position, Engine::Quaternion::Identity());
}

void PickUpManager::GenerateMoneyOnPoint(Engine::Vector3 position, HumanLoot*) {
    if (m_isNotLooting) return;
    Engine::GameObject* prefab = MoneyPickups.empty() ? nullptr : MoneyPickups.front().Get();
    if (!prefab) throw std::runtime_error("Pickup Money not assigned!");
    Place(prefab, position);
}

void PickUpManager::GenerateBulletsOnPoint(Engine::Vector3 position, Game::Weapons::AmmoTypes kind, HumanLoot*) {
    if (m_isNotLooting) return;
    for (const BulletsPickup& p : BulletsPickups)
        if (p.BulletType == kind && p.Prefab) {
            Place(p.Prefab.Get(), position);
            return;
        }
    throw std::runtime_error("Pickup bullets for weapon " + std::to_string(static_cast<int>(kind)) + " not assigned!");
}

void PickUpManager::GenerateHealthPackOnPoint(Engine::Vector3 position, HealthPackType kind, HumanLoot*) {
    int index = kind == HealthPackType::Random ? Engine::Random::Range(0, 3) : static_cast<int>(kind);
    Engine::GameObject* prefab = index >= 0 && index < static_cast<int>(HealthPackPickups.size())
                                     ? HealthPackPickups[static_cast<size_t>(index)].Get()
                                     : nullptr;
    if (!prefab) throw std::runtime_error("Pickup for Helathpack type of " + std::to_string(index) + " not assigned!");
    Place(prefab, position);
}

ENGINE_REGISTER(PickUpManager, {});
ENGINE_REGISTER(HumanLoot, {});
