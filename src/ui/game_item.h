// A shop item and the shop's settings of it.
#pragma once

#include "platform/engine.h"
#include "platform/ui.h"

#include <cstdint>
#include <string>

namespace Game::Weapons {
class Weapon;
}

struct ShopVariables {
    // 1: a single copy; above 1: a stack limit; 0: unlimited.
    int32_t MaxAmount = 1;
    // Units one purchase or grant adds.
    int32_t PerStackAmount = 1;
    // The currency the item is bought with, and the bought-items table that holds it.
    bool gemPrice = false;
    std::string Name;
    Engine::Ref<Engine::Sprite> ItemIcon;

    void Fields(Engine::FieldVisitor& v) {
        v.Field("MaxAmount", MaxAmount);
        v.Field("PerStackAmount", PerStackAmount);
        v.Field("gemPrice", gemPrice);
        v.Field("Name", Name);
        v.Field("ItemIcon", ItemIcon);
    }
};

class GameItem : public Engine::Component {
public:
    int32_t ID = 0;
    ::ShopVariables ShopVariables;

    void Fields(Engine::FieldVisitor& v) override {
        v.Field("ID", ID);
        v.Field("ShopVariables", ShopVariables);
    }

    // Run when the shop gives the item.
    virtual void OnBuy() {}
};

class GameItemWeapon : public GameItem {
public:
    // The weapon template the item stands for.
    Engine::Ref<Game::Weapons::Weapon> Weapon;

    void Fields(Engine::FieldVisitor& v) override;
};
