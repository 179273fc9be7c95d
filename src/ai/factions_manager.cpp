/*
 * Holds how the player stands with each faction, how the factions stand with each other, and the
 * wanted display that follows the police value. Awake loads the saved player relations and then
 * fills the gaps from the defaults; after that, lookups create missing entries as neutral. Crimes
 * lower the police value and that of factions friendly to the police, and SlowUpdate raises them
 * again once no crime has happened for RecoveryDelay. Changes to the police value go through
 * ChangePlayerRelations, which keeps the display in step.
 */
#include "ai/factions_manager.h"

#include "core/base_profile.h"
#include "core/pool_manager.h"
#include "platform/event_record.h"
#include "platform/ui.h"

#include "player/hit_entity.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

// Both thresholds count as reached: a value exactly on one is already hostile or friendly.
Relations PlayerRelations::CurrentRelations() const {
    if (RelationValue <= HostileRelationsTreshold) return Relations::Hostile;
    if (RelationValue >= FriendlyRelationsTreshold) return Relations::Friendly;
    return Relations::Neutral;
}

void PlayerRelations::SetCurrentRelations(Relations value) {
    switch (value) {
    case Relations::Friendly: RelationValue = FriendlyRelationsTreshold; break;
    case Relations::Neutral: RelationValue = 0; break;
    case Relations::Hostile: RelationValue = HostileRelationsTreshold; break;
    }
}

void PlayerRelations::Fields(Engine::FieldVisitor& v) {
    v.Field("NpcFaction", NpcFaction);
    v.Field("RelationValue", RelationValue);
}

void NpcRelations::Fields(Engine::FieldVisitor& v) {
    v.Field("FirstFaction", FirstFaction);
    v.Field("SecondFaction", SecondFaction);
    v.Field("TheirRelations", TheirRelations);
}

void FactionData::Fields(Engine::FieldVisitor& v) {
    v.Field("PlayerDefaultRelations", PlayerDefaultRelations);
    v.Field("NpcRelationsList", NpcRelationsList);
}

namespace {
constexpr const char* kSavedFactions = "PlayerRelationsFactions";
constexpr const char* kSavedValues = "PlayerRelationsValues";
}  // namespace

void FactionsManager::Awake() {
    ForceInstance(this);
    copStars = 0;
    copPoints = 0;
    if (Engine::Slider* stars = CopRelationSlider.Get()) {
        stars->SetMaxValue(MaxStars);
        stars->SetValueWithoutNotify(0);
    }
    if (Engine::Slider* points = CopRelationSubSlider.Get()) {
        points->SetMaxValue(MaxCopPoints);
        points->SetValueWithoutNotify(0);
    }
    slowUpdateProc.emplace([this] { SlowUpdate(); }, 1.0f);
    using Game::GlobalComponent::BaseProfile;
    // Saved values come first because loading empties the list, and the defaults below add just
    // the factions still absent. Police and civilians are not loaded, so they start from the
    // defaults whenever this runs.
    auto factions = BaseProfile::ResolveArray<int32_t>(kSavedFactions);
    if (factions && !factions->empty())
        LoadPlayerRelations(*factions, BaseProfile::ResolveArray<float>(kSavedValues).value_or(std::vector<float>{}));
    if (!factionData) return;
    // Copies, not the asset's own entries: a relation changed in this scene
    // (police hostility above all) must not become the next scene's default.
    npcRelations = factionData->NpcRelationsList;
    for (const PlayerRelations& d : factionData->PlayerDefaultRelations) {
        bool present = false;
        for (const PlayerRelations& r : playerRelationsList) present = present || r.NpcFaction == d.NpcFaction;
        if (!present) playerRelationsList.push_back(d);
    }
}

void FactionsManager::Fields(Engine::FieldVisitor& v) {
    v.Field("factionData", factionData);
    v.Field("CopRelationSlider", CopRelationSlider);
    v.Field("CopRelationSubSlider", CopRelationSubSlider);
}

void FactionsManager::FixedUpdate() {
    if (slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
}

// An unknown faction gets an entry at 0, so even a query can grow the list. Do not hold the
// reference across another lookup, which may move the entries.
PlayerRelations& FactionsManager::FindPlayerRelations(Faction faction) {
    for (PlayerRelations& r : playerRelationsList)
        if (r.NpcFaction == faction) return r;
    return playerRelationsList.emplace_back(faction, 0.0f);
}

Relations FactionsManager::GetRelations(Faction a, Faction b) {
    // Tested before equality, so two entities without a faction are neutral to each other, not
    // friends.
    if (a == Faction::NoneFaction || b == Faction::NoneFaction) return Relations::Neutral;
    if (a == b) return Relations::Friendly;
    if (a == Faction::Player) return GetPlayerRelations(b);
    if (b == Faction::Player) return GetPlayerRelations(a);
    return GetNpcRelations(a, b);
}

Relations FactionsManager::GetPlayerRelations(Faction faction) {
    return FindPlayerRelations(faction).CurrentRelations();
}

// The order of the pair does not matter. A pair missing from the table is added as neutral, so the
// next lookup finds it.
Relations FactionsManager::GetNpcRelations(Faction a, Faction b) {
    for (const NpcRelations& p : npcRelations)
        if ((p.FirstFaction == a && p.SecondFaction == b) || (p.FirstFaction == b && p.SecondFaction == a))
            return p.TheirRelations;
    npcRelations.push_back(NpcRelations{a, b, Relations::Neutral});
    return Relations::Neutral;
}

float FactionsManager::GetPlayerRelationsValue(Faction faction) { return FindPlayerRelations(faction).RelationValue; }

// Gives 1 at the friendly threshold and is not clamped, so a larger value gives more than 1.
float FactionsManager::GetPlayerRelationNormalized(Faction faction) {
    return FindPlayerRelations(faction).RelationValue / PlayerRelations::FriendlyRelationsTreshold;
}

void FactionsManager::ChangePlayerRelations(Faction faction, float amount) {
    if (!std::isfinite(amount)) {
        // A NaN police value would read as no stars and never recover.
        Engine::Debug::LogWarning("FactionsManager: refused a relation change that is not a finite number");
        return;
    }
    PlayerRelations& r = FindPlayerRelations(faction);
    r.ChangeRelationValue(amount);
    if (faction != Faction::Police) return;
    // Held within the five stars: below the hostile threshold the wanted
    // display would overflow and recovery would take ever longer.
    if (r.RelationValue < PlayerRelations::HostileRelationsTreshold)
        r.RelationValue = PlayerRelations::HostileRelationsTreshold;
    UpdateCopRelationSlider();
}

void FactionsManager::ChangePlayerRelations(Faction faction, Relations relations) {
    FindPlayerRelations(faction).SetCurrentRelations(relations);
    if (faction == Faction::Police) UpdateCopRelationSlider();
}

// Calls change for each faction paired as friendly with root: with root Police, a friendly pair of
// Military and Police yields Military. A faction paired with itself is skipped, because
// CommitedACrime and SlowUpdate change root themselves.
template <class Change>
void FactionsManager::ForEachFriendOf(Faction root, Change change) {
    // A copied pair per step, so nothing here holds on to the table while changing relations.
    for (size_t i = 0; i < npcRelations.size(); ++i) {
        NpcRelations p = npcRelations[i];
        if (p.TheirRelations != Relations::Friendly || p.FirstFaction == p.SecondFaction) continue;
        Faction other = Faction::NoneFaction;
        if (p.FirstFaction == root)
            other = p.SecondFaction;
        else if (p.SecondFaction == root)
            other = p.FirstFaction;
        else
            continue;
        if (other != Faction::NoneFaction) change(other);
    }
}

void FactionsManager::ChangeFriendlyFactionsRelation(Faction root, float amount) {
    ForEachFriendOf(root, [&](Faction f) { ChangePlayerRelations(f, amount); });
}

void FactionsManager::ChangeFriendlyFactionsRelation(Faction root, Relations relations) {
    ForEachFriendOf(root, [&](Faction f) { ChangePlayerRelations(f, relations); });
}

// Once the police are hostile, further crimes lower nothing, but they still renew lastCrimeTime
// and so put off the recovery.
void FactionsManager::CommitedACrime() {
    if (GetPlayerRelations(Faction::Police) != Relations::Hostile) {
        ChangePlayerRelations(Faction::Police, -1.0f);
        ChangeFriendlyFactionsRelation(Faction::Police, -1.0f);
    }
    lastCrimeTime = Engine::Time::TimeSinceStart();
    if (Engine::EventRecord::Enabled())
        Engine::EventRecord::Add("crime", {{"policeRelation", GetPlayerRelationsValue(Faction::Police)}});
}

// A victim counts once while it is listed, however often it is hit. One whose faction is not
// friendly to the police is not listed, so a later attack tests it again.
void FactionsManager::PlayerAttackHuman(HitEntity* victim) {
    if (!victim) return;
    std::erase_if(victimsList, [](const Engine::Ref<HitEntity>& e) { return !e; });
    for (const auto& v : victimsList)
        if (v.Get() == victim) return;
    if (GetNpcRelations(victim->Faction, Faction::Police) != Relations::Friendly) return;
    victimsList.emplace_back(victim);
    CommitedACrime();
    // A recycled copy is a new human: its attack may count again.
    using Game::GlobalComponent::PoolManager;
    if (PoolManager* pool = PoolManager::InstanceOrNull()) {
        // The callback may run after this manager is gone, so it holds a handle; key is compared
        // but not read through.
        Engine::Ref<FactionsManager> self(this);
        const HitEntity* key = victim;
        pool->AddBeforeReturnEvent(
            victim, Game::GlobalComponent::PoolEventProcessor::PoolEvent([self, key](Engine::GameObject*) {
                if (FactionsManager* manager = self.Get())
                    std::erase_if(manager->victimsList,
                                  [key](const Engine::Ref<HitEntity>& e) { return !e || e.Get() == key; });
            }));
    }
}

void FactionsManager::SlowUpdate() {
    if (Engine::Time::TimeSinceStart() - lastCrimeTime <= RecoveryDelay) return;
    float police = GetPlayerRelationsValue(Faction::Police);
    // A value of 0 or above is left as it is. Were the step 1, a value of -3 would become -2,
    // while -0.4 would get 0.4 and stop at 0.
    if (police >= 0) return;
    // Recovery ends at neutral, also from a value that is no multiple of the step.
    ChangePlayerRelations(Faction::Police, police + RecoveryPerStep > 0 ? -police : RecoveryPerStep);
    ChangeFriendlyFactionsRelation(Faction::Police, RecoveryPerStep);
}

// A value of minus two and a half times OneStarWeight gives 2 stars, since the fraction is
// dropped.
int FactionsManager::WantedStars(float policeValue) {
    if (std::isnan(policeValue)) return 0;
    float stars = std::floor(std::fabs(policeValue) * (1.0f / PlayerRelations::OneStarWeight));
    // Converted only within the int range: beyond it the cast is undefined.
    return stars < 2147483648.0f ? static_cast<int>(stars) : INT_MAX;
}

void FactionsManager::UpdateCopRelationSlider() {
    float value = GetPlayerRelationsValue(Faction::Police);
    // The finer slider shows the whole size of the police value up to its maximum, not the
    // remainder beyond the last full star.
    copPoints = std::fabs(value);
    if (copPoints > MaxCopPoints) copPoints = MaxCopPoints;
    copStars = WantedStars(value);
    if (copStars > MaxStars) copStars = MaxStars;
    if (Engine::Slider* points = CopRelationSubSlider.Get()) points->SetValue(copPoints);
    if (Engine::Slider* stars = CopRelationSlider.Get()) stars->SetValue(static_cast<float>(copStars));
    if (Engine::EventRecord::Enabled())
        Engine::EventRecord::Add("wanted", {{"policeRelation", value}, {"stars", copStars}});
}

// Applied when saving and again when loading, so a stored police or civilian entry is ignored too.
bool FactionsManager::IsSavedFaction(Faction faction) {
    return faction != Faction::Police && faction != Faction::Civilian;
}

void FactionsManager::SavedPlayerRelations(std::vector<int32_t>& factions, std::vector<float>& values) const {
    factions.clear();
    values.clear();
    for (const PlayerRelations& r : playerRelationsList) {
        if (!IsSavedFaction(r.NpcFaction)) continue;
        factions.push_back(static_cast<int32_t>(r.NpcFaction));
        values.push_back(r.RelationValue);
    }
}

namespace {
// Mirrors the numbers of Faction, with its gap from 11 to 19. A faction added there and not here
// would lose its saved relation at the next load.
bool IsKnownFaction(int32_t value) { return (value >= 0 && value <= 10) || value == 20; }
}  // namespace

void FactionsManager::LoadPlayerRelations(const std::vector<int32_t>& factions, const std::vector<float>& values) {
    if (factions.empty()) return;
    playerRelationsList.clear();
    // With 5 factions and 3 values the last two are dropped, and Awake gives them their defaults
    // if the asset has any.
    size_t count = std::min(factions.size(), values.size());
    for (size_t i = 0; i < count; ++i) {
        // A saved number outside the enumeration would name no faction at all.
        if (!IsKnownFaction(factions[i])) continue;
        Faction faction = static_cast<Faction>(factions[i]);
        if (!IsSavedFaction(faction)) continue;
        if (!std::isfinite(values[i])) {
            Engine::Debug::LogWarning("FactionsManager: a saved relation that is not a finite number reads as 0");
            // The entry is kept at 0 rather than skipped, or Awake would put the default in its
            // place.
            playerRelationsList.emplace_back(faction, 0.0f);
            continue;
        }
        playerRelationsList.emplace_back(faction, values[i]);
    }
}

ENGINE_REGISTER(FactionData, {});
ENGINE_REGISTER(FactionsManager, {});

void FactionsManager::SavePlayerRelations() const {
    std::vector<int32_t> factions;
    std::vector<float> values;
    SavedPlayerRelations(factions, values);
    Game::GlobalComponent::BaseProfile::StoreArray(factions, kSavedFactions);
    Game::GlobalComponent::BaseProfile::StoreArray(values, kSavedValues);
}

// Clears the stored arrays but not the list in memory, so a later SavePlayerRelations writes the
// current relations back.
void FactionsManager::ClearPlayerRelations() {
    Game::GlobalComponent::BaseProfile::ClearArray(kSavedFactions);
    Game::GlobalComponent::BaseProfile::ClearArray(kSavedValues);
}
