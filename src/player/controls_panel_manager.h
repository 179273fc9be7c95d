// The control panels: one per way of moving, exactly one shown at a time; the
// character panel holds sub-panels for walking (0) and flying (1).
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "player/controls.h"

#include <map>
#include <vector>

class ControlPanel : public Engine::Component {
public:
    ::ControlsType ControlsType = ::ControlsType::None;

    void Fields(Engine::FieldVisitor& v) override { v.Field("ControlsType", ControlsType); }

    virtual void OnOpen() {}
    virtual void OnClose() {}
    ::ControlsType GetPanelType() const { return ControlsType; }
};

class SubPanel : public ControlPanel {};

class SubPanelsController : public ControlPanel {
public:
    std::vector<Engine::Ref<Engine::GameObject>> ControlPanels;
    int currentPanelIndex = 0;

    void Fields(Engine::FieldVisitor& v) override;

    void OnOpen() override {}
    // Hides the current sub-panel and shows the one at index; an index at or
    // beyond the number of sub-panels, or the current one, changes nothing.
    void OnOpen(int index);
};

class ControlsPanelManager : public Engine::Component, public Game::GlobalComponent::Singleton<ControlsPanelManager> {
public:
    // The registered manager, else the one at "UI/Canvas/Game/Controls"; none without either.
    static ControlsPanelManager* Instance();

    void Awake() override;

    void SwitchPanel(ControlsType type);
    void SwitchSubPanel(ControlsType type, int index);
    ControlPanel* ActivePanel() const { return activePanel.Get(); }

private:
    void BuildTable();
    std::map<ControlsType, Engine::Ref<ControlPanel>> panels;
    Engine::Ref<ControlPanel> activePanel;
};
