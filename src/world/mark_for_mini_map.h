// A mark that puts its object on the mini-map: drawn while the component is
// enabled, hidden while it is disabled.
#pragma once

#include "platform/engine.h"

class MarkForMiniMap : public Engine::Component {
public:
    Engine::Color Color = Engine::Color::White();
    float IconScale = 20;

    void OnEnable() override { ShowIcon(); }
    void OnDisable() override { HideIcon(); }
    void Fields(Engine::FieldVisitor& v) override {
        v.Field("Color", Color);
        v.Field("IconScale", IconScale);
    }

    void ShowIcon() { drawing = true; }
    void HideIcon() { drawing = false; }
    // The icon is drawn and follows the object.
    bool Drawing() const { return drawing; }

private:
    bool drawing = false;
};
