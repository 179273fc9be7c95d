/*
 * Switches groups of lamps and obstacles by colour in step with the game clock. Awake prepares the
 * times and decides whether the light can work, OnEnable works out from the clock which colour is
 * due, and FixedUpdate then steps from colour to colour as each time runs out. The sweep runs to
 * and fro, so the end colours come twice in a row.
 */
#include "vehicles/traffic_light.h"

#include "platform/log.h"
#include "platform/time.h"

#include <cmath>

namespace Game::Traffic {

void TrafficLight::Fields(Engine::FieldVisitor& v) {
    v.Field("RedFirst", RedFirst);
    v.Field("LightAndObjects", LightAndObjects);
}

float TrafficLight::Now() { return Engine::Time::TimeSinceStart(); }

void TrafficLight::Awake() {
    if (!LightAndObjects.empty()) {
        // An end colour is shown at the end of one sweep and again at the start of the next, so
        // each showing gets half: 10, 2, 10 become 5, 2, 5 and a sweep of 12.
        LightAndObjects.front().ActiveTime *= 0.5f;
        LightAndObjects.back().ActiveTime *= 0.5f;
    }
    cycleTime = 0;
    for (const LightObjects& entry : LightAndObjects) cycleTime += entry.ActiveTime;
    for (const LightObjects& entry : LightAndObjects)
        for (const auto& ref : entry.Objects)
            if (Engine::GameObject* o = ref.Get()) o->SetActive(false);

    // A cycle of no length divides by zero, and an entry whose colour is not
    // its index breaks the sweep over colour values.
    working = !LightAndObjects.empty() && cycleTime > 0 && std::isfinite(cycleTime);
    for (size_t i = 0; working && i < LightAndObjects.size(); ++i)
        if (static_cast<int>(LightAndObjects[i].TrafficLight) != static_cast<int>(i)) working = false;
    if (!working)
        Engine::Debug::LogError("Traffic light '" + gameObject().Name() +
                                "' cannot cycle: its entries must be Red, Yellow, Green in order with a time");
}

void TrafficLight::OnEnable() {
    if (!working) return;
    float t = Now();
    // With a sweep of 12 and a clock of 30, two sweeps are over, the phase is 6 and the sweep is
    // even. Starting from red with 5, 2, 5, yellow is on with 1 s left.
    float cycle = std::floor(t / cycleTime);
    float phase = t - cycle * cycleTime;
    bool even = std::fmod(cycle, 2.0f) == 0;
    CalculateCurrentColor(phase, even);
}

void TrafficLight::CalculateCurrentColor(float phase, bool even) {
    redPhase = RedFirst == even;
    const int count = static_cast<int>(LightAndObjects.size());
    float accumulated = 0;
    int entry = -1;
    float remaining = 0;
    for (int k = 0; k < count; ++k) {
        int i = redPhase ? k : count - 1 - k;
        const LightObjects& e = LightAndObjects[static_cast<size_t>(i)];
        entry = i;
        remaining = e.ActiveTime - (phase - accumulated);
        if (phase >= accumulated && phase < accumulated + e.ActiveTime) break;
        accumulated += e.ActiveTime;
    }
    // A phase that rounding left outside every interval keeps the last entry walked.
    if (remaining < 0) remaining = 0;
    // ActivateLight stores the colour's full time, so the shorter remainder has to be written
    // after it.
    ActivateLight(LightAndObjects[static_cast<size_t>(entry)].TrafficLight);
    currentSignalLength = remaining;
}

float TrafficLight::SetLightObjectsStatus(TrafficLightColor color, bool status) {
    for (const LightObjects& entry : LightAndObjects)
        if (entry.TrafficLight == color) {
            for (const auto& ref : entry.Objects)
                if (Engine::GameObject* o = ref.Get()) o->SetActive(status);
            return entry.ActiveTime;
        }
    return 0;
}

void TrafficLight::ActivateLight(TrafficLightColor color) {
    if (currentTrafficLight != TrafficLightColor::None) SetLightObjectsStatus(currentTrafficLight, false);
    currentSignalLength = SetLightObjectsStatus(color, true);
    currentTrafficLight = color;
    lastSignalChangeTime = Now();
}

int TrafficLight::CalculateNextLightIndex() const {
    return static_cast<int>(currentTrafficLight) + (redPhase ? 1 : -1);
}

void TrafficLight::NextSignal() {
    // Going up from Green gives 3, which is no entry: the direction turns and the colour stays.
    int next = CalculateNextLightIndex();
    if (next >= 0 && next < static_cast<int>(LightAndObjects.size())) {
        ActivateLight(static_cast<TrafficLightColor>(next));
        return;
    }
    // The end colour stays on for another round of its time.
    redPhase = !redPhase;
    lastSignalChangeTime = Now();
}

void TrafficLight::FixedUpdate() {
    if (!working || currentTrafficLight == TrafficLightColor::None) return;
    if (Now() >= lastSignalChangeTime + currentSignalLength) NextSignal();
}

ENGINE_REGISTER(TrafficLight);

}  // namespace Game::Traffic
