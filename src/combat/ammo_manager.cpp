#include "combat/ammo_manager.h"

#include "ui/game_item_kinds.h"

namespace Game::Weapons {

ENGINE_REGISTER(AmmoManager);
ENGINE_REGISTER(JointAmmoContainer);

JointAmmoContainer* AmmoManager::ContainerOf(const Items::GameItemAmmo* item) const {
    if (!item) return nullptr;
    for (JointAmmoContainer* c : GetComponentsInChildren<JointAmmoContainer>(true)) {
        const Items::GameItemAmmo* held = c->GameItemAmmo.Get();
        if (held && held->AmmoType == item->AmmoType) return c;
    }
    return nullptr;
}

JointAmmoContainer* AmmoManager::CreateContainer(Items::GameItemAmmo* item) {
    if (!item) return nullptr;
    if (JointAmmoContainer* existing = ContainerOf(item)) return existing;
    Engine::GameObject* holder = Engine::GameObject::Create(NameOf(item->AmmoType), GetTransform());
    auto* container = holder->AddComponent<JointAmmoContainer>();
    container->GameItemAmmo = item;
    return container;
}

}  // namespace Game::Weapons
