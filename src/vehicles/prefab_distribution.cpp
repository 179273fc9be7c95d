/*
 * Blends weighted template lists and draws from them. Weights are relative: a draw walks their
 * running sum, whatever its total, so a list need not be normalised first. Blending by distance
 * does normalise each list, so that a list with large raw weights gets no extra say. The driver
 * lookup makes such a draw from the car's own list and falls back to a default driver.
 */
#include "vehicles/prefab_distribution.h"

#include "core/game_manager.h"
#include "platform/log.h"
#include "platform/text.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/dummy_driver.h"

#include <cmath>

namespace Game::Traffic {

PrefabDistribution& PrefabDistribution::Normalize() {
    float sum = 0;
    for (const Chance& c : Chances) sum += c.Percent;
    // Nothing to share out: left as it is rather than made not-a-number.
    if (!(sum > 0)) return *this;
    for (Chance& c : Chances) {
        // Three weights of 1 become 33.33 each, 99.99 together.
        float share = 100 / sum * c.Percent;
        // The default rounding mode takes a half to the even neighbour.
        c.Percent = static_cast<float>(std::nearbyint(static_cast<double>(share) * 100) / 100);
    }
    return *this;
}

PrefabDistribution PrefabDistribution::AverageDistribution(const std::vector<const PrefabDistribution*>& list) {
    PrefabDistribution result;
    for (const PrefabDistribution* d : list) {
        if (!d) continue;
        for (const Chance& c : d->Chances) {
            bool merged = false;
            for (Chance& r : result.Chances)
                if (r.Prefab.Get() == c.Prefab.Get()) {
                    r.Percent += c.Percent;
                    merged = true;
                    break;
                }
            if (!merged) result.Chances.push_back(c);
        }
    }
    result.Normalize();
    return result;
}

PrefabDistribution PrefabDistribution::AverageDistanceDistribution(
    const std::vector<std::pair<const PrefabDistribution*, float>>& distances) {
    float inverseSum = 0;
    for (const auto& [distribution, d] : distances) inverseSum += 1 / d;
    std::vector<PrefabDistribution> scaled;
    scaled.reserve(distances.size());
    for (const auto& [distribution, d] : distances) {
        PrefabDistribution copy = *distribution;
        copy.Normalize();
        for (Chance& c : copy.Chances) {
            // With two lists at distances 1 and 3 the inverse sum is 1.333, so a lone entry of 100
            // becomes 75 in the near list and 25 in the far one. The cut-off below acts on these
            // shares, before lists are merged.
            c.Percent = 1 / d * (c.Percent / inverseSum);
            if (c.Percent < 0.1f) c.Percent = 0;
        }
        scaled.push_back(std::move(copy));
    }
    std::vector<const PrefabDistribution*> list;
    list.reserve(scaled.size());
    for (const PrefabDistribution& s : scaled) list.push_back(&s);
    return AverageDistribution(list);
}

Engine::GameObject* PrefabDistribution::GetRandomPrefab() const {
    if (Chances.empty()) return nullptr;
    float sum = 0;
    for (const Chance& c : Chances) sum += c.Percent;
    // r in [0, sum): the engine's float draw includes its top, which no
    // chance's interval holds.
    float r = Engine::Random::Range(0.0f, sum);
    if (r >= sum) r = std::nextafter(sum, 0.0f);
    float accumulated = 0;
    for (const Chance& c : Chances) {
        // A chance of weight 0 has an empty interval and is passed over. For weights 20 and 30, a
        // draw of 19.9 gives the first and 20 the second.
        if (r < accumulated + c.Percent) return c.Prefab.Get();
        accumulated += c.Percent;
    }
    // Reached when no interval held the draw, as when all weights are 0: the last entry is then
    // the answer.
    return Chances.back().Prefab.Get();
}

std::string PrefabDistribution::GetStatusForLog() const {
    std::string out;
    for (const Chance& c : Chances) {
        Engine::GameObject* prefab = c.Prefab.Get();
        out +=
            Engine::TextFormat::ToString(c.Percent) + "% - " + (prefab ? prefab->Name() : std::string("null")) + "\n";
    }
    return out;
}

void CivilianWeightObject::Fields(Engine::FieldVisitor& v) {
    v.Field("IsDebug", IsDebug);
    v.Field("Distribution", Distribution);
}

void VehicleDriversWeight::VehicleDistribution::Fields(Engine::FieldVisitor& v) {
    v.Field("Vehicle", Vehicle);
    v.Field("Distribution", Distribution);
}

void VehicleDriversWeight::Fields(Engine::FieldVisitor& v) {
    v.Field("DefaultDriver", DefaultDriver);
    v.Field("VehicleDistributions", VehicleDistributions);
}

Vehicle::DummyDriver* VehicleDriversWeight::GetVehicleDriver(const Vehicle::DrivableVehicle* vehicle) const {
    for (const VehicleDistribution& entry : VehicleDistributions)
        if (entry.Vehicle.Get() == vehicle) {
            Engine::GameObject* drawn = entry.Distribution.GetRandomPrefab();
            if (Vehicle::DummyDriver* driver = drawn ? drawn->GetComponent<Vehicle::DummyDriver>() : nullptr)
                return driver;
            // The first entry for the car decides; a later one for the same car is not tried.
            break;
        }
    if (GlobalComponent::GameManager::ShowDebugs)
        Engine::Debug::Log("Driver for '" + (vehicle ? vehicle->gameObject().Name() : std::string("null")) +
                           "' not find");
    return DefaultDriver.Get();
}

ENGINE_REGISTER(CivilianWeightObject);
ENGINE_REGISTER(VehicleDriversWeight);

}  // namespace Game::Traffic
