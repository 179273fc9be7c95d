// The rule interpreters that spawn a game mode's enemies: every frame of a
// run they try to spawn the next pair a spawn generator yields, at a random
// spawn point, keep the living enemies, and return enemies and ragdolls to
// the pool when the run restarts or ends.
#pragma once

#include "ai/spawn_generators.h"
#include "core/pool_manager.h"
#include "platform/engine.h"
#include "quests/game_mode.h"

#include <memory>
#include <optional>
#include <vector>

class HitEntity;

namespace Vorlan::GameModes {

// A place and a facing, as designers put spawn points and teleport targets.
struct SpatialPoint {
    Engine::Vector3 position;
    Engine::Quaternion rotation = Engine::Quaternion::Identity();
    void Fields(Engine::FieldVisitor& v) {
        v.Field("position", position);
        v.Field("rotation", rotation);
    }
};

}  // namespace Vorlan::GameModes

namespace Vorlan::GameModes::Inheritors {

class NPCGeneratorInterpreter : public RuleInterpreter {
public:
    using HitEntityEvent = Engine::Event<HitEntity*>;

    float m_GenerateTime = 1;
    std::vector<SpatialPoint> m_SpawnPoints;
    int m_SpawnMask = 0;
    float m_SpawnRadius = 1;

    // The spawned entities still alive, in spawn order.
    std::vector<Engine::Ref<HitEntity>> Entities;
    // The ragdolls left by spawned entities that died.
    std::vector<Engine::Ref<Engine::GameObject>> DeadRagdolls;
    float time = 0;

    HitEntityEvent OnEntityGenerate;
    HitEntityEvent OnEntityDegenerate;

    void Fields(Engine::FieldVisitor& v) override;

    void RuleBegin() override;
    void RuleProcess() override;
    void RuleEnd() override;
    void RuleRestart() override;

    virtual SpawnSystem::Generator* Generator() = 0;
    virtual HitEntity* Generate(HitEntity* origin, Engine::Vector3 position, Engine::Quaternion rotation,
                                Engine::Transform* parent);
    virtual void OnGenerate(HitEntity* entity) { OnEntityGenerate.Raise(entity); }
    virtual void OnDegenerate(HitEntity* entity) { OnEntityDegenerate.Raise(entity); }
    // The sphere at the point touches a collider on a layer outside m_SpawnMask.
    virtual bool CheckPosition(Engine::Vector3 position, Engine::Quaternion rotation);

    int EntityCount() const { return static_cast<int>(Entities.size()); }

    // Chooses the spawn data for k in a list of cycles: the cycles' databases
    // in order, each repeated CycleCount times; a cycle of 0 or less repeats
    // for ever. None past the end, or where the chosen cycle's database is
    // empty.
    static SpawnSystem::GenerableData* ChooseData(const std::vector<SpawnSystem::CycleGenerableDataArray>& dataArrays,
                                                  int k);
    // Every cycle needs a database of spawn data to choose from.
    static void CheckCycles(const std::vector<SpawnSystem::CycleGenerableDataArray>& dataArrays);

private:
    void Attempt();
    void EntityDied(HitEntity* entity);
    void ClearAllEntity();
    // Drops the entity from Entities with its death handler.
    void Forget(HitEntity* entity);

    // The death handler's listener on each entity of Entities, index by index.
    std::vector<Engine::ListenerId> diedListeners_;
    std::vector<Engine::Collider*> overlapBuffer_;
    std::vector<Engine::Ref<HitEntity>> clearBuffer_;
    std::vector<Engine::Ref<Engine::GameObject>> ragdollBuffer_;
    Game::GlobalComponent::PoolEventProcessor::PoolEvent ragdollReturned_;
};

// One spawn data asset, walked once for the life of the asset: its generator
// is never reset, so once used up further runs spawn nothing.
class SimpleNPCGeneratorInterpreter : public NPCGeneratorInterpreter {
public:
    const char* KindName() const override { return "SimpleNPCGeneratorInterpreter"; }
    Engine::Ref<SpawnSystem::GenerableData> m_GenerableData;
    void Fields(Engine::FieldVisitor& v) override;
    SpawnSystem::Generator* Generator() override;

private:
    std::unique_ptr<SpawnSystem::DataGenerator> m_Generator;
};

// An endless sequence of spawn data with a cap on living enemies.
class NonstopNPCGeneratorInterpreter : public NPCGeneratorInterpreter {
public:
    const char* KindName() const override { return "NonstopNPCGeneratorInterpreter"; }
    int MaxCount = 10;
    std::vector<SpawnSystem::CycleGenerableDataArray> dataArrays;
    int Index = -1;

    void Fields(Engine::FieldVisitor& v) override;
    void RuleBegin() override;
    void RuleRestart() override;
    void RuleEnd() override;
    void OnGenerate(HitEntity* entity) override;
    SpawnSystem::Generator* Generator() override;
    void CheckLoaded() const override;

    SpawnSystem::DataGenerator* CurrentGenerator() { return CurrentGenerator_ ? &*CurrentGenerator_ : nullptr; }

private:
    void Choose();
    std::optional<SpawnSystem::DataGenerator> CurrentGenerator_;
    SpawnSystem::EmptyGenerator EmptyGenerator;
};

// The tutorial arena: one pass through its data; won once every enemy has
// been spawned and killed.
class TutorialNPCGeneratorInterpreter : public NPCGeneratorInterpreter {
public:
    const char* KindName() const override { return "TutorialNPCGeneratorInterpreter"; }
    Engine::Ref<SpawnSystem::GenerableData> m_GeneratorData;

    void Fields(Engine::FieldVisitor& v) override;
    void RuleBegin() override;
    void RuleRestart() override;
    void RuleProcess() override;
    void RuleEnd() override;
    SpawnSystem::Generator* Generator() override;
    void FinalHanlder();

private:
    SpawnSystem::Generator* m_Generator = nullptr;
    std::unique_ptr<SpawnSystem::DataGenerator> SimpleGenerator;
    SpawnSystem::EmptyGenerator EmptyGenerator;
};

// Numbered waves from the arena wave counter: a wave lasts until its data is
// spawned and its last enemy has died.
class WaveNPCGeneratorInterpreter : public NPCGeneratorInterpreter {
public:
    const char* KindName() const override { return "WaveNPCGeneratorInterpreter"; }
    std::vector<SpawnSystem::CycleGenerableDataArray> dataArrays;

    void Fields(Engine::FieldVisitor& v) override;
    void RuleBegin() override;
    void RuleProcess() override;
    void RuleRestart() override;
    void RuleEnd() override;
    SpawnSystem::Generator* Generator() override;
    void CheckLoaded() const override;
    void FinalHanlder();
    void ArenaWaveHandler(int wave);

private:
    std::optional<SpawnSystem::DataGenerator> m_Generator;
    SpawnSystem::EmptyGenerator EmptyGenerator;
};

}  // namespace Vorlan::GameModes::Inheritors
