// The race HUD: position and lap while racing, the start countdown, and the
// result table at the end.
#pragma once

#include "core/singleton.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "vehicles/race_manager.h"

namespace Engine {
class Text;
}

namespace Code::Game::Race::UI {

class UiRaceManager : public Engine::Component, public ::Game::GlobalComponent::Singleton<UiRaceManager> {
public:
    using RaceState = Code::Game::Race::Utils::RaceState;

    RaceState raceState = RaceState::BeforeStart;
    Engine::Ref<Engine::Text> racePositionView;
    Engine::Ref<Engine::Text> lapNumberView;
    Engine::Ref<ResultTableInfoPanel> resultTableInfoPanelView;
    Engine::Ref<Engine::Animator> countdown;
    Engine::AnimationClip animationCountdown;

    static UiRaceManager& Instance() { return RequireInstance("UiRaceManager is not initialized"); }

    void Awake() override { ForceInstance(this); }
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override;

    const Engine::AnimationClip& GetAnimationCountdown() const { return animationCountdown; }
    void AddItemToResultTable(const Code::Game::Race::Racer* racer, bool isPlayer);
    void OnRaceStateChanged(RaceState state);

private:
    Engine::Routine Countdown();
    void ShowRaceElements(bool show);
    void CompleteResultTable();

    Engine::ListenerId stateListener = 0;
    // The last texts written, so that a frame writes only a change.
    int shownPosition = -1, shownCount = -1, shownLap = -1;
};

}  // namespace Code::Game::Race::UI
