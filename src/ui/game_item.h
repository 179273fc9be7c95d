// A shop item.
#pragma once

#include "platform/engine.h"

#include <cstdint>

struct ShopVariables {
    int32_t PerStackAmount = 0;
    bool gemPrice = false;

    void Fields(Engine::FieldVisitor& v) {
        v.Field("PerStackAmount", PerStackAmount);
        v.Field("gemPrice", gemPrice);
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
};
