// Binds a player object to the scene's managers and to the on-screen
// controls, for the switch of the hero's character.
#pragma once

#include "platform/engine.h"
#include "player/controls_type.h"

#include <array>

class PlayerSetuperHelper;

class PlayerSetuper {
public:
    // The vehicle panels whose transformation and get-out buttons follow the character.
    static constexpr std::array<ControlsType, 6> allControlsPanels{ControlsType::Moto,   ControlsType::Car,
                                                                   ControlsType::Copter, ControlsType::Mech,
                                                                   ControlsType::Mech,   ControlsType::Tank};

    // A missing interface root means the object of the scene's game interface.
    static void SetUpManagers(PlayerSetuperHelper* setuper, Engine::GameObject* uiRoot);
    static void SetUpUI(PlayerSetuperHelper* setuper, PlayerSetuperHelper* defaultSetuper, Engine::GameObject* uiRoot);
    // The new model in place of the old one, with the weapon holders moved onto its hands.
    static Engine::GameObject* SwitchModel(PlayerSetuperHelper* setuper, Engine::GameObject* newModel,
                                           Engine::GameObject* oldModel);
    static void SwitchTransformationModel(PlayerSetuperHelper* setuper, Engine::GameObject* newModel,
                                          Engine::GameObject* oldModel);
};

// A test component: switches to a template and back.
class PlayerSwitchTest : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> NewPlayerPref;
    bool testStart = false;
    bool testStop = false;

    void Fields(Engine::FieldVisitor& v) override;
    void StartTest();
    void StopTest();
};
