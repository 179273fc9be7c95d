// The kinds of shop items: weapons, ammunition, clothes and accessories,
// abilities, packs, bonuses, power-ups, vehicles, health kits and body armour.
#pragma once

#include "combat/weapon_controller.h"
#include "player/stats_list.h"
#include "ui/game_item.h"

#include <string>
#include <vector>

namespace Engine {
class Sprite;
}

namespace Game::Items {

enum class SkinSlot {
    Head = 0,
    Face = 1,
    Body = 2,
    Arms = 3,
    Forearms = 4,
    Hands = 5,
    Thighs = 6,
    Shins = 7,
    Foots = 8,
    ExternalBody = 9,
    ExternalFoots = 10,
    ExternalForearms = 11,
    Hat = 100,
    Glass = 101,
    Mask = 102,
    LeftBracelet = 103,
    RightBracelet = 104,
    LeftHuckle = 105,
    RightHuckle = 106,
    LeftPalm = 107,
    RightPalm = 108,
    LeftToe = 109,
    RightToe = 110
};

class GameItemWeapon : public GameItem {
public:
    // The largest damage a weapon's stat bar is drawn against.
    static constexpr float DamageLimit = 300;
    // Over every weapon item initialised in the run; they only grow.
    static float& maxDamage();
    static float& minAttackDelay();

    Engine::Ref<Weapons::Weapon> Weapon;

    GameItemWeapon() { Type = ItemsTypes::Weapon; }
    void Fields(Engine::FieldVisitor& v) override;
    void Init() override;
    // One parameter: the same weapon template.
    bool SameParametrWithOther(ItemParameters parameters) override;
};

class GameItemAmmo : public GameItem {
public:
    Weapons::AmmoTypes AmmoType = Weapons::AmmoTypes::mm9;
    Engine::Ref<Engine::GameObject> ammoPrefab;

    GameItemAmmo() { Type = ItemsTypes::PatronContainer; }
    void Fields(Engine::FieldVisitor& v) override;
    // Makes this kind's container in the scene's ammunition manager.
    void Init() override;
    // One parameter: the same ammunition kind.
    bool SameParametrWithOther(ItemParameters parameters) override;
};

class GameItemAbility;

class GameItemSkin : public GameItem {
public:
    std::vector<SkinSlot> OccupiedSlots;
    std::vector<Engine::Ref<GameItemAbility>> RelatedAbilitys;

    void Fields(Engine::FieldVisitor& v) override;
};

class GameItemAccessory;

class GameItemClothes : public GameItemSkin {
public:
    // The materials and mesh the body renderer of its first slot takes, by name.
    std::vector<std::string> SkinMaterials;
    std::string SkinMesh;
    std::vector<Engine::Ref<GameItemAccessory>> RelatedAccesories;
    bool HideByDefault = false;

    GameItemClothes() { Type = ItemsTypes::Clothes; }
    void Fields(Engine::FieldVisitor& v) override;
};

class GameItemAccessory : public GameItemSkin {
public:
    Engine::Ref<Engine::GameObject> ModelPrefab;

    GameItemAccessory() { Type = ItemsTypes::Accessory; }
    void Fields(Engine::FieldVisitor& v) override;
    // One parameter: the same model template.
    bool SameParametrWithOther(ItemParameters parameters) override;
};

class GameItemAbility : public GameItem {
public:
    std::vector<Engine::Ref<GameItemSkin>> RelatedSkins;
    bool IsActive = false;

    GameItemAbility() { Type = ItemsTypes::Ability; }
    void Fields(Engine::FieldVisitor& v) override;
    // Only while the player is the default character.
    bool CanBeEquiped() override;
    bool SameParametrWithOther(ItemParameters) override { return true; }
    virtual void Enable() {}
    virtual void Disable() {}
};

// A flight item with an immunity flag upgrades flight instead of granting it.
class GameItemFly : public GameItemAbility {
public:
    Engine::Ref<Engine::GameObject> FlyButton;
    bool ExplosionInvulnerInFly = false;
    bool CollisionInvulnerInFly = false;

    void Fields(Engine::FieldVisitor& v) override;
    void Enable() override { Switch(true); }
    void Disable() override { Switch(false); }

private:
    void Switch(bool on);
};

class GameItemRope : public GameItemAbility {
public:
    Engine::Ref<Engine::GameObject> ShotRopeButton;
    bool UseInFly = false;

    void Fields(Engine::FieldVisitor& v) override;
    void Enable() override { Switch(true); }
    void Disable() override { Switch(false); }

private:
    void Switch(bool on);
};

class GameItemSuperKick : public GameItemAbility {
public:
    Engine::Ref<Engine::GameObject> KickButton;

    void Fields(Engine::FieldVisitor& v) override;
    void Enable() override { Switch(true); }
    void Disable() override { Switch(false); }

private:
    void Switch(bool on);
};

class GameItemSuperLanding : public GameItemAbility {
public:
    bool SuperLandingExplosion = false;

    void Fields(Engine::FieldVisitor& v) override;
    void Enable() override { Switch(true); }
    void Disable() override { Switch(false); }

private:
    void Switch(bool on);
};

class GameItemWallClimb : public GameItemAbility {
public:
    void Enable() override { Switch(true); }
    void Disable() override { Switch(false); }

private:
    void Switch(bool on);
};

class GameItemPack : public GameItem {
public:
    std::vector<Engine::Ref<GameItem>> PackedItems;

    GameItemPack() { Type = ItemsTypes::Pack; }
    void Fields(Engine::FieldVisitor& v) override;
    // One parameter: the same list of packed items.
    bool SameParametrWithOther(ItemParameters parameters) override;
};

enum class BonusTypes { VIP = 0, Money = 1, WeaponSlot = 2 };

class GameItemBonus : public GameItem {
public:
    BonusTypes BonusType = BonusTypes::VIP;
    int BonusValue = 1;

    GameItemBonus() { Type = ItemsTypes::Bonus; }
    void Fields(Engine::FieldVisitor& v) override;
    // Money: the sum must stay within the money maximum; VIP: the level must
    // be below the bonus; a weapon slot: always.
    bool CanBeBought() override;
    // One parameter: the bonus kind; two: the kind and the value.
    bool SameParametrWithOther(ItemParameters parameters) override;
};

class GameItemPowerUp : public GameItem {
public:
    GameItemPowerUp() { Type = ItemsTypes::PowerUp; }
    virtual void Activate() {}
    virtual void Deactivate() {}
};

class GameItemPlayerChanger : public GameItemPowerUp {};

struct StatAttribute {
    Character::Stats::StatsList statType = Character::Stats::StatsList::none;
    float value = 0;
    void Fields(Engine::FieldVisitor& v) {
        v.Field("statType", statType);
        v.Field("value", value);
    }
};

struct AdditionalFeature {
    Engine::Ref<Engine::Sprite> sprite;
    std::string description;
    void Fields(Engine::FieldVisitor& v);
};

class GameItemVehicle : public GameItem {
public:
    // Over every vehicle item initialised in the run; they only grow.
    static float& maxSpeed();
    static float& maxAcceleration();
    static float& maxHealth();

    Engine::Ref<Engine::GameObject> VehiclePrefab;
    std::vector<StatAttribute> StatAttributes;
    std::vector<AdditionalFeature> AdditionalFeatures;

    GameItemVehicle() { Type = ItemsTypes::Vehicle; }
    void Fields(Engine::FieldVisitor& v) override;
    // Takes top speed, acceleration and health from the template into the
    // maxima and into its own speed, acceleration and health attributes.
    void Init() override;
    // One parameter: the same vehicle template.
    bool SameParametrWithOther(ItemParameters parameters) override;
};

class GameItemHealth : public GameItem {
public:
    GameItemHealth() { Type = ItemsTypes::HealthKit; }
    bool SameParametrWithOther(ItemParameters) override { return true; }
};

class GameItemBodyArmor : public GameItem {
public:
    GameItemBodyArmor() { Type = ItemsTypes::BodyArmor; }
    bool SameParametrWithOther(ItemParameters) override { return true; }
};

}  // namespace Game::Items
