// The metro as far as its station marks on the map use it: the stations, the
// scene's manager with the station the player is at and the chosen
// destination, and the metro map panel that colours the station marks. A tap
// on a station mark while the player is in the metro chooses it as the
// destination, a second tap travels there.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <vector>

class MetroMarkForMiniMap;

namespace Game::GlobalComponent {

class Metro : public Engine::Component {
public:
    // Where the player appears when leaving the metro here.
    Engine::Ref<Engine::Transform> EnterPoint;
    // Found among the children when not set.
    Engine::Ref<MetroMarkForMiniMap> MetroMark;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;

    // The player leaves the metro at this station.
    void ExitFromMetro();
};

class MetroManager : public Engine::Component, public Singleton<MetroManager> {
public:
    // The player is inside the metro.
    bool InMetro = false;
    Engine::Ref<Metro> CurrentMetro;
    // The chosen destination.
    Engine::Ref<Metro> TerminusMetro;
    std::vector<Engine::Ref<Metro>> Metros;

    static MetroManager& Instance() { return RequireInstance("Metro Manager not find"); }
    static bool InstanceExists() { return HasInstance(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }

    void RegisterMetro(Metro* metro);
    void SetTerminus(Metro* metro) { TerminusMetro = metro; }
    // Travels from the current station to the chosen one.
    void TakeTheSubway();
};

// The metro map panel: while it is open it colours the station marks.
class MetroPanel : public Engine::Component, public Singleton<MetroPanel> {
public:
    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }
    // Every station's mark: current, selected or plain.
    void CheckSelected();
};

}  // namespace Game::GlobalComponent
