// The player's ammunition: one container per kind under the scene's manager,
// its count backed by the shop's bought-item value of the ammunition item.
#pragma once

#include "combat/weapon.h"
#include "core/singleton.h"
#include "platform/engine.h"

#include <vector>

class CharacterStat;

namespace Game::Items {
class GameItemAmmo;
}

namespace Game::Weapons {

class JointAmmoContainer : public Engine::Component {
public:
    Engine::Ref<Items::GameItemAmmo> GameItemAmmo;
    int ammoCount = 0;

    void Fields(Engine::FieldVisitor& v) override;

    int AmmoCount() const { return GetAmmoCount(); }
    void SetAmmoCount(int count) { ammoCount = count; }
    virtual int GetAmmoCount() const { return ammoCount; }
    // The kind of the container's item; None without one.
    AmmoTypes AmmoType() const;
    // The shop stores the count as the item's coins bought-item value.
    void SaveAmmo();
    // Reads the stored count back; a stored 0 keeps a live count above 20.
    void UpdateAmmo();
};

// A container that counts the player's stamina.
class EnergyAmmoContainer : public JointAmmoContainer {
public:
    bool IsPlayer = false;
    CharacterStat* stamina = nullptr;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    int GetAmmoCount() const override;
};

class AmmoManager : public Engine::Component, public GlobalComponent::Singleton<AmmoManager> {
public:
    std::vector<Engine::Ref<JointAmmoContainer>> ammoContainers;
    bool inited = false;

    // Found by a scene search on first access and kept.
    static AmmoManager* Instance() { return InstanceOrFind(); }

    // Once: every container among the children is listed and refreshed.
    void Init();
    JointAmmoContainer* GetContainer(AmmoTypes type);
    // A container of the item's kind with one pack, when the kind has none.
    void CreateContainer(const Items::GameItemAmmo* item);
    // One pack into the container of the item; without one, CreateContainer.
    void AddContainer(const Items::GameItemAmmo* item);
    // One pack of the kind; the current gun's text is refreshed.
    void AddAmmo(AmmoTypes type);
    void AddAmmo(const Items::GameItemAmmo* item) { AddContainer(item); }
    int GetAmmoToAddAmount(AmmoTypes type) const;
    int GetAmmoCount(AmmoTypes type) const;
    void UpdateAmmo(AmmoTypes type);

private:
    JointAmmoContainer* Find(AmmoTypes type) const;
};

}  // namespace Game::Weapons
