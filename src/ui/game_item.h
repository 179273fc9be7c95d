// A shop item: everything the shop sells or the game grants as an item is a
// GameItem placed under the item registry, with its shop settings, its preview
// settings and the operations the shop and the equipment manager call. Saved
// progress names items only by their ID.
#pragma once

#include "platform/engine.h"
#include "ui/game_item_fwd.h"
#include "ui/preview_types.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <variant>

namespace Engine {
class Sprite;
}

namespace Game::Items {

enum class ItemsTypes {
    None = -1,
    Weapon = 0,
    PatronContainer = 1,
    Clothes = 2,
    Accessory = 3,
    Ability = 4,
    Pack = 5,
    Bonus = 6,
    PowerUp = 7,
    Vehicle = 8,
    Money = 9,
    HealthKit = 20,
    BodyArmor = 21
};
const char* NameOf(ItemsTypes type);

// Hides an item's buy and equip buttons.
class GameItemHider : public Engine::Asset {
public:
    virtual bool IsHide() = 0;
};

// A flag whose changes are kept straight in the save store under KeySave.
class SimpleGameItemHider : public GameItemHider {
public:
    const char* KindName() const override { return "SimpleGameItemHider"; }
    void Fields(Engine::FieldVisitor& v) override {
        v.Field("m_IsHide", m_IsHide);
        v.Field("KeySave", KeySave);
    }
    // Remembers the editor value and loads a stored one when there is one.
    void OnEnable() override;

    bool IsHide() override { return m_IsHide; }
    // A change is stored as 1 or 0 under KeySave and written at once.
    void SetHide(bool value);
    // Forgets the stored value and goes back to the editor value.
    void Clear();

    bool m_IsHide = false;
    std::string KeySave;
    bool DefaultValue = false;
    bool BeChanged = false;
};

struct ShopVariables {
    // A shop category: the panel lists the items below it in the hierarchy.
    bool isDivision = false;
    bool HideInShop = false;
    // In money; a gem purchase costs price / 100 gems. 0: free, granted when selected.
    int price = 0;
    // The currency the item is bought with now, and so the table holding it.
    bool gemPrice = false;
    bool InstantEquip = false;
    std::string Name;
    Engine::Ref<Engine::Sprite> ItemIcon;
    std::string Description;
    // 1: a single copy; above 1: a stack limit; 0: unlimited.
    int MaxAmount = 1;
    // Units one purchase or grant adds.
    int PerStackAmount = 1;
    int playerLvl = 1;
    int VipLvl = 0;
    Engine::Ref<GameItemHider> Hider;

    void Fields(Engine::FieldVisitor& v);
};

struct PreviewVariables {
    Engine::Ref<Engine::GameObject> PreviewModel;
    Shop::PreviewCameraPositions CameraPosition = Shop::PreviewCameraPositions::Weaponry;
    float AdditionalCameraDistance = 0;
    Shop::PreviewDummyPositions DummyPosition = Shop::PreviewDummyPositions::Weaponry;
    Shop::PreviewItemPositions ItemPosition = Shop::PreviewItemPositions::None;
    Engine::Vector3 PositionOffset;
    Shop::PreviewAnimType PreviewAnimation = Shop::PreviewAnimType::None;

    void Fields(Engine::FieldVisitor& v);
};

// One value of a lookup: a whole number (an enumeration value, an amount) or
// the identity of an object (a template, a list).
using ItemParameter = std::variant<int64_t, const void*>;
using ItemParameters = std::initializer_list<ItemParameter>;
template <class E>
requires std::is_enum_v<E> ItemParameter Param(E value) { return static_cast<int64_t>(value); }
inline ItemParameter Param(int value) { return static_cast<int64_t>(value); }
inline ItemParameter Param(const void* identity) { return identity; }

class GameItem : public Engine::Component {
public:
    int32_t ID = 0;
    ItemsTypes Type = ItemsTypes::None;
    Items::ShopVariables ShopVariables;
    Items::PreviewVariables PreviewVariables;

    void Fields(Engine::FieldVisitor& v) override;

    virtual bool CanBeBought() { return true; }
    virtual bool CanBeEquiped() { return true; }
    virtual void Init() {}
    virtual void UpdateItem() {}
    virtual void OnBuy() {}
    virtual void OnEquip() {}
    virtual void OnUnequip() {}
    // Whether the item matches a lookup's parameters.
    virtual bool SameParametrWithOther(ItemParameters) { return false; }
};

}  // namespace Game::Items
