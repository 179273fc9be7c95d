// Weighted template lists: the pedestrian mix of each sector, blended from
// designer-placed markers, and which driver sits in which car model.
#pragma once

#include "platform/engine.h"

#include <string>
#include <utility>
#include <vector>

namespace Game::Vehicle {
class DrivableVehicle;
class DummyDriver;
}  // namespace Game::Vehicle

namespace Game::Traffic {

class PrefabDistribution {
public:
    struct Chance {
        Engine::Ref<Engine::GameObject> Prefab;
        // A weight; once normalised, a percentage with two decimals.
        float Percent = 0;
        void Fields(Engine::FieldVisitor& v) {
            v.Field("Prefab", Prefab);
            v.Field("Percent", Percent);
        }
    };

    std::vector<Chance> Chances;

    void Fields(Engine::FieldVisitor& v) { v.Field("Chances", Chances); }

    // Percentages of the sum, rounded to two decimals (halves to even); the
    // rounded values need not add up to 100.
    PrefabDistribution& Normalize();
    // The chances of every list summed by template, in first-seen order, normalised.
    static PrefabDistribution AverageDistribution(const std::vector<const PrefabDistribution*>& list);
    // Each list weighs inversely to its distance; shares below 0.1 drop to 0.
    static PrefabDistribution AverageDistanceDistribution(
        const std::vector<std::pair<const PrefabDistribution*, float>>& distances);
    // A template drawn by weight; none for an empty list.
    Engine::GameObject* GetRandomPrefab() const;
    std::string GetStatusForLog() const;
};

// A designer's marker: the pedestrian mix around its position.
class CivilianWeightObject : public Engine::Component {
public:
    bool IsDebug = false;
    PrefabDistribution Distribution;
    void Fields(Engine::FieldVisitor& v) override;
};

// Which drivers sit in which car model.
class VehicleDriversWeight : public Engine::Component {
public:
    struct VehicleDistribution {
        Engine::Ref<Vehicle::DrivableVehicle> Vehicle;
        PrefabDistribution Distribution;
        void Fields(Engine::FieldVisitor& v);
    };

    Engine::Ref<Vehicle::DummyDriver> DefaultDriver;
    std::vector<VehicleDistribution> VehicleDistributions;

    void Fields(Engine::FieldVisitor& v) override;
    // A driver drawn for the car template; the default one when the car has
    // no entry or the drawn template is no seated driver.
    Vehicle::DummyDriver* GetVehicleDriver(const Vehicle::DrivableVehicle* vehicle) const;
};

}  // namespace Game::Traffic
