/*
 * Turns saved upgrade levels into stat values and sets up the player's stamina from them. Init
 * claims the shared instance if none is alive, copies each row's level from the profile, then
 * derives the stamina from the table; that order matters because the stamina is computed from the
 * copied levels. Saving a level goes to the profile first and then runs Init again on the live
 * instance.
 */
#include "player/stats_manager.h"

#include "core/base_profile.h"

namespace Game::Character::Stats {

namespace {

// Held through the owner's handle: the manager lives inside its owner.
struct InstanceRecord {
    Engine::Ref<Engine::Component> owner;
    StatsManager* manager = nullptr;
};

// The record is cleared by a reset hook, added on first use. The flag is set before the hook is
// added, so later calls do not add it again.
InstanceRecord& Record() {
    static InstanceRecord record;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        Engine::Runtime::AddResetHook([] { Record() = InstanceRecord{}; });
    }
    return record;
}

}  // namespace

float StatsMas::ActualValue() const {
    if (values.empty()) return 0;
    int last = static_cast<int>(values.size()) - 1;
    // With six values the last index is 5, so a saved level of 9 reads values[5] and -2 reads
    // values[0].
    int level = SpentPoints < 0 ? 0 : (SpentPoints > last ? last : SpentPoints);
    return values[static_cast<size_t>(level)];
}

void StatsMas::Fields(Engine::FieldVisitor& v) {
    v.Field("name", name);
    v.Field("stat", stat);
    v.Field("values", values);
}

void StatAttribute::Fields(Engine::FieldVisitor& v) {
    v.Field("statType", statType);
    v.Field("value", value);
}

StatsManager* StatsManager::Instance() {
    InstanceRecord& r = Record();
    // The manager is a raw pointer into its owner, so it is handed out only while the owner's
    // reference still resolves.
    return r.owner ? r.manager : nullptr;
}

int StatsManager::GetStat(StatsList stat) {
    return GlobalComponent::BaseProfile::ResolveValue<int32_t>(NameOf(stat), 0);
}

void StatsManager::SaveStat(StatsList stat, int value) {
    GlobalComponent::BaseProfile::StoreValue<int32_t>(value, NameOf(stat));
    // Must follow the store, because Init reads the levels back from the profile. Without a live
    // instance the level is only saved.
    if (StatsManager* instance = Instance()) instance->Init();
}

void StatsManager::Init() {
    // A manager built without an owner never claims the instance, but still loads its own levels.
    if (!Instance() && owner_) Record() = InstanceRecord{owner_, this};
    UpdateSpentPoints();
    UpdateStats();
}

void StatsManager::UpdateSpentPoints() {
    for (StatsMas& row : upgradeValues) {
        row.SpentPoints = GetStat(row.stat);
        int levels = static_cast<int>(row.values.size());
        // The level is reported but left as read; ActualValue does the clamping. An empty row has
        // 0 levels, so even level 0 is reported.
        if (row.SpentPoints < 0 || row.SpentPoints >= levels)
            Engine::Debug::LogError("StatsManager: the saved level " + std::to_string(row.SpentPoints) + " of " +
                                    std::string(NameOf(row.stat)) + " is outside its " + std::to_string(levels) +
                                    " values; the nearest value is used");
    }
}

void StatsManager::UpdateStats() {
    float v = GetPlayerStat(StatsList::Stamina);
    stamina.Setup(v, v);
    // A stamina of 120 with the default 60 seconds refills at 2 per second.
    stamina.RegenPerSecond = v / static_cast<float>(TimeForFullStaminaRegeneration);
}

float StatsManager::GetPlayerStat(StatsList stat) const {
    float value = 0;
    for (const StatsMas& row : upgradeValues)
        if (row.stat == stat) value = row.ActualValue();
    return value;
}

void StatsManager::Fields(Engine::FieldVisitor& v) {
    v.Field("TimeForFullStaminaRegeneration", TimeForFullStaminaRegeneration);
    v.Field("stamina", stamina);
    v.Field("upgradeValues", upgradeValues);
}

}  // namespace Game::Character::Stats
