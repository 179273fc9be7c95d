// The fire button. While it is touched it holds the virtual buttons "Aim"
// and "Fire" and swaps the look pad for the aim pad, which it hands its
// finger, so that the finger on the fire button aims. Every way of letting
// go (pointer up, disable, focus change) swaps back and releases.
#pragma once

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

#include <string>
#include <vector>

class TouchPad;
class JoyPad;

class LookControlsSwitcher : public Engine::Component,
                             public Engine::IPointerDownHandler,
                             public Engine::IPointerUpHandler {
public:
    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override { LetGo(nullptr); }
    void OnApplicationFocus(bool) override { LetGo(nullptr); }

    void OnPointerDown(Engine::PointerEventData& e) override;
    void OnPointerUp(Engine::PointerEventData& e) override { LetGo(&e); }

    Engine::Ref<::TouchPad> TouchPad;
    Engine::Ref<::JoyPad> JoyPad;
    Engine::Ref<Engine::VirtualButton> Buttons;
    std::vector<std::string> InputButtons{"Aim", "Fire"};

private:
    // The aim pad off, then the look pad on; the aim pad gets the pointer-up
    // (or is reset without one), then every held name is released.
    void LetGo(Engine::PointerEventData* e);
};
