// Faction relations: fixed between NPC factions, a number for the player that
// crimes lower and time restores. The player's police relation is the wanted level.
#pragma once

#include "ai/faction.h"
#include "core/singleton.h"
#include "core/slow_update_proc.h"
#include "platform/engine.h"

#include <optional>

#include <vector>

class HitEntity;

namespace Engine {
class Slider;
}

enum class Relations : int32_t { Friendly = 0, Neutral = 1, Hostile = 2 };

class PlayerRelations {
public:
    static constexpr float HostileRelationsTreshold = -10.0f;
    static constexpr float FriendlyRelationsTreshold = 10.0f;
    static constexpr float OneStarWeight = 2.0f;

    Faction NpcFaction = Faction::NoneFaction;
    float RelationValue = 0;

    PlayerRelations() = default;
    PlayerRelations(Faction faction, float value) : NpcFaction(faction), RelationValue(value) {}

    Relations CurrentRelations() const;
    void SetCurrentRelations(Relations value);
    void ChangeRelationValue(float amount) { RelationValue += amount; }

    void Fields(Engine::FieldVisitor& v);
};

struct NpcRelations {
    Faction FirstFaction = Faction::NoneFaction;
    Faction SecondFaction = Faction::NoneFaction;
    Relations TheirRelations = Relations::Neutral;

    void Fields(Engine::FieldVisitor& v);
};

class FactionData : public Engine::Asset {
public:
    std::vector<PlayerRelations> PlayerDefaultRelations;
    std::vector<NpcRelations> NpcRelationsList;

    void Fields(Engine::FieldVisitor& v) override;
};

class FactionsManager : public Engine::Component, public Game::GlobalComponent::Singleton<FactionsManager> {
public:
    static constexpr float RecoveryDelay = 20;
    static constexpr float RecoveryPerStep = 0.5f;
    static constexpr int MaxStars = 5;
    static constexpr float MaxCopPoints = 10;

    Engine::Ref<FactionData> factionData;
    // The game screen's wanted display: stars, and the police relation points.
    Engine::Ref<Engine::Slider> CopRelationSlider;
    Engine::Ref<Engine::Slider> CopRelationSubSlider;

    // Throws when the scene has none.
    static FactionsManager* Instance() { return &RequireInstance("FactionsManager is not initialized"); }

    Relations GetRelations(Faction entityFaction, Faction targetFaction);
    Relations GetPlayerRelations(Faction faction);
    Relations GetNpcRelations(Faction first, Faction second);
    float GetPlayerRelationsValue(Faction faction);
    float GetPlayerRelationNormalized(Faction faction);
    void ChangePlayerRelations(Faction faction, float amount);
    void ChangePlayerRelations(Faction faction, Relations relations);
    void ChangeFriendlyFactionsRelation(Faction rootFaction, float amount);
    void ChangeFriendlyFactionsRelation(Faction rootFaction, Relations relations);
    void CommitedACrime();
    void PlayerAttackHuman(HitEntity* victim);

    // The recovery check, run once a second by the manager's periodic procedure.
    void SlowUpdate();
    void FixedUpdate() override;

    // What the two wanted sliders show.
    int CopRelationStars() const { return copStars; }
    float CopRelationPoints() const { return copPoints; }
    static int WantedStars(float policeValue);

    const std::vector<PlayerRelations>& PlayerRelationsList() const { return playerRelationsList; }

    // The contents of the two saved arrays, "PlayerRelationsFactions" and
    // "PlayerRelationsValues": police and civilian relations are never saved.
    void SavedPlayerRelations(std::vector<int32_t>& factions, std::vector<float>& values) const;
    // Replaces the relations by saved ones; nothing when no faction was saved.
    // Indices present in only one array and unknown faction numbers are skipped.
    void LoadPlayerRelations(const std::vector<int32_t>& factions, const std::vector<float>& values);
    static bool IsSavedFaction(Faction faction);
    // Stores the two saved arrays (each store writes the save file).
    void SavePlayerRelations() const;
    // Clears both saved relation arrays ("PlayerRelationsFactions", "PlayerRelationsValues").
    static void ClearPlayerRelations();

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

private:
    PlayerRelations& FindPlayerRelations(Faction faction);
    void UpdateCopRelationSlider();
    template <class Change>
    void ForEachFriendOf(Faction rootFaction, Change change);

    std::vector<PlayerRelations> playerRelationsList;
    std::vector<NpcRelations> npcRelations;
    std::vector<Engine::Ref<HitEntity>> victimsList;
    float lastCrimeTime = 0;
    int copStars = 0;
    float copPoints = 0;
    std::optional<Game::GlobalComponent::SlowUpdateProc> slowUpdateProc;
};
