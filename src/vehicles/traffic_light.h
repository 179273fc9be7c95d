// One traffic-light head: groups of scene objects (lamps and the invisible
// boxes that stop traffic cars) switched by colour on a cycle that is a pure
// function of the game clock, so every light of the city stays in step.
#pragma once

#include "platform/engine.h"

#include <string>
#include <vector>

namespace Game::Traffic {

class TrafficLight : public Engine::Component {
public:
    enum class TrafficLightColor : int32_t { None = -1, Red = 0, Yellow = 1, Green = 2 };

    struct LightObjects {
        TrafficLightColor TrafficLight = TrafficLightColor::None;
        float ActiveTime = 0;
        // Shown while this colour is on.
        std::vector<Engine::Ref<Engine::GameObject>> Objects;
        void Fields(Engine::FieldVisitor& v) {
            v.Field("TrafficLight", TrafficLight);
            v.Field("ActiveTime", ActiveTime);
            v.Field("Objects", Objects);
        }
    };

    static constexpr const char* TrafficObstaclesLayerName = "TrafficPseudoObstacles";
    static inline bool IsDebug = false;

    // Crossing directions run in opposite phase.
    bool RedFirst = false;
    // Entry i is of colour i: stepping runs over colour values.
    std::vector<LightObjects> LightAndObjects;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;

    TrafficLightColor CurrentColor() const { return currentTrafficLight; }
    // Seconds the current colour still lasts from its last change.
    float CurrentSignalLength() const { return currentSignalLength; }
    float LastSignalChangeTime() const { return lastSignalChangeTime; }
    float CycleTime() const { return cycleTime; }
    // False for a light whose entries cannot cycle: it stays dark.
    bool IsWorking() const { return working; }

private:
    void CalculateCurrentColor(float phase, bool even);
    void ActivateLight(TrafficLightColor color);
    // The entry's time, and its objects switched on or off; 0 without an entry.
    float SetLightObjectsStatus(TrafficLightColor color, bool status);
    void NextSignal();
    int CalculateNextLightIndex() const;
    static float Now();

    float lastSignalChangeTime = 0;
    TrafficLightColor currentTrafficLight = TrafficLightColor::None;
    float currentSignalLength = 0;
    bool redPhase = false;
    float cycleTime = 0;
    bool working = false;
};

}  // namespace Game::Traffic
