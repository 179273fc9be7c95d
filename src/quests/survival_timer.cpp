#include "quests/survival_timer.h"

#include <cmath>

namespace Vorlan::GameModes {

namespace {
struct State {
    float startedTime = 0;
    bool isStarted = false;
    int wave = -1;
};
State& S() {
    static State state;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { state = State{}; }), true);
    (void)resetRegistered;
    return state;
}
}  // namespace

float& SurvivalTimer::StartedTime() { return S().startedTime; }
bool& SurvivalTimer::IsStarted() { return S().isStarted; }

float SurvivalTimer::CurrentTime() { return IsStarted() ? Engine::Time::TimeSinceStart() - StartedTime() : 0.0f; }

int SurvivalTimer::CurrentTimeToInt() {
    float now = Engine::Time::TimeSinceStart();
    if (!IsStarted() || now <= StartedTime()) return 0;
    return static_cast<int>(std::floor(now - StartedTime()));
}

void SurvivalTimer::Start() {
    StartedTime() = Engine::Time::TimeSinceStart();
    IsStarted() = true;
}

float SurvivalTimer::Stop() {
    if (!IsStarted()) return 0;
    IsStarted() = false;
    return Engine::Time::TimeSinceStart() - StartedTime();
}

int ArenaWave::Number() { return S().wave; }

Engine::Event<int>& ArenaWave::OnNumberUpdate() {
    static Engine::Event<int> event;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { event.Clear(); }), true);
    (void)resetRegistered;
    return event;
}

void ArenaWave::Reset() {
    S().wave = -1;
    OnNumberUpdate().Raise(S().wave);
}

void ArenaWave::Next() {
    ++S().wave;
    OnNumberUpdate().Raise(S().wave);
}

}  // namespace Vorlan::GameModes
