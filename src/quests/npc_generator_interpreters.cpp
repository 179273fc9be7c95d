/*
 * Spawns enemies on a timer and tracks each until it dies or the run is cleared. RuleProcess
 * drives a shared loop: Attempt asks the virtual Generator() for the current pair, takes an entity
 * from the pool, advances the generator and records the entity with its death listener. The
 * derived kinds differ in where that generator comes from and what follows once it is used up:
 * nothing, the next data in a list, the end of the tutorial, or the next wave. RuleEnd undoes the
 * event subscriptions that the tutorial and wave kinds make in RuleBegin.
 */
#include "quests/npc_generator_interpreters.h"

#include "platform/log.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "player/ragdoll_status.h"
#include "player/ragdollable_hit_entity.h"
#include "quests/game_mode_manager.h"
#include "quests/qwest_profile.h"
#include "quests/survival_timer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Vorlan::GameModes::Inheritors {

using Game::GlobalComponent::PoolManager;
using SpawnSystem::CycleGenerableDataArray;
using SpawnSystem::DataGenerator;
using SpawnSystem::GenerableData;

ENGINE_REGISTER(SimpleNPCGeneratorInterpreter);
ENGINE_REGISTER(NonstopNPCGeneratorInterpreter);
ENGINE_REGISTER(TutorialNPCGeneratorInterpreter);
ENGINE_REGISTER(WaveNPCGeneratorInterpreter);

// ---------------------------------------------------------------- base

void NPCGeneratorInterpreter::Fields(Engine::FieldVisitor& v) {
    v.Field("m_GenerateTime", m_GenerateTime);
    v.Field("m_SpawnPoints", m_SpawnPoints);
    v.Field("m_SpawnMask", m_SpawnMask);
    v.Field("m_SpawnRadius", m_SpawnRadius);
}

void NPCGeneratorInterpreter::RuleBegin() {
    time = 0;
    Entities.clear();
    diedListeners_.clear();
}

void NPCGeneratorInterpreter::RuleProcess() {
    time += Engine::Time::DeltaTime();
    // At most one attempt a frame, and the timer drops to zero whether or not anything spawned.
    // With m_GenerateTime 1 and frames of 0.4, the third frame reaches 1.2 and attempts; the 0.2
    // left over is discarded.
    if (time > m_GenerateTime) {
        Attempt();
        time = 0;
    }
}

void NPCGeneratorInterpreter::RuleRestart() {
    time = 0;
    ClearAllEntity();
}

void NPCGeneratorInterpreter::RuleEnd() { ClearAllEntity(); }

HitEntity* NPCGeneratorInterpreter::Generate(HitEntity* origin, Engine::Vector3 position, Engine::Quaternion rotation,
                                             Engine::Transform* parent) {
    HitEntity* entity = PoolManager::Instance().GetFromPool(origin, position, rotation);
    if (entity && parent) entity->GetTransform()->SetParent(parent, true);
    return entity;
}

bool NPCGeneratorInterpreter::CheckPosition(Engine::Vector3 position, Engine::Quaternion) {
    return Engine::Physics::OverlapSphere(position, m_SpawnRadius, overlapBuffer_, ~m_SpawnMask) > 0;
}

void NPCGeneratorInterpreter::Attempt() {
    // Without a spawn point there is nowhere to spawn.
    if (m_SpawnPoints.empty()) return;
    const SpatialPoint& point = m_SpawnPoints[Engine::Random::Range(0, static_cast<int>(m_SpawnPoints.size()))];
    SpawnSystem::Generator* generator = Generator();
    // Leaving here or at the next two returns keeps the generator on the same pair, so a later
    // attempt tries it again.
    if (!CheckPosition(point.position, point.rotation) || !generator || !generator->HasCurrent()) return;
    SpawnSystem::HitEntityModifablePair pair = generator->CurrentSpawnPair();
    if (!pair.Entity) return;
    HitEntity* entity = nullptr;
    try {
        entity = Generate(pair.Entity, point.position, point.rotation, nullptr);
    } catch (const std::runtime_error& e) {
        // A full pool: the pair stays for a later attempt.
        Engine::Debug::LogWarning(std::string("No enemy spawned from ") + pair.Entity->GetGameObject()->Name() + ": " +
                                  e.what());
        return;
    }
    if (pair.Modifier) pair.Modifier->Modify(entity);
    // Has to come before OnGenerate: the nonstop kind checks there whether its generator is used
    // up and, if so, replaces it. After that call this generator pointer must not be used again.
    generator->Next();
    if (!entity) return;
    Entities.emplace_back(entity);
    // Pushed together with the entity so that both lists share an index, which Forget relies on to
    // remove the right listener.
    diedListeners_.push_back(entity->DiedEvent.AddFor(this, [this, entity] { EntityDied(entity); }));
    OnGenerate(entity);
}

// Removes one entry, searching from the newest. A null argument matches an entry whose entity no
// longer exists; there is no event left to unhook then, but the listener id still goes so that the
// two lists stay aligned.
void NPCGeneratorInterpreter::Forget(HitEntity* entity) {
    for (size_t i = Entities.size(); i-- > 0;)
        if (Entities[i].Get() == entity) {
            if (entity) entity->DiedEvent.Remove(diedListeners_[i]);
            Entities.erase(Entities.begin() + static_cast<long>(i));
            diedListeners_.erase(diedListeners_.begin() + static_cast<long>(i));
            return;
        }
}

// Notes the ragdoll first so that ClearAllEntity can return the body later. Forget runs before
// OnDegenerate, whose listeners therefore see the lower EntityCount.
void NPCGeneratorInterpreter::EntityDied(HitEntity* entity) {
    if (auto* ragdollable = dynamic_cast<Vorlan::Entity::RagdollableHitEntity*>(entity))
        if (Engine::GameObject* body = ragdollable->CurrentRagdoll()) {
            DeadRagdolls.emplace_back(body);
            // One callback, made on first need, serves the bodies of all deaths: when the pool
            // takes one back, it is struck from DeadRagdolls, so ClearAllEntity does not return it
            // again.
            if (!ragdollReturned_)
                ragdollReturned_ =
                    Game::GlobalComponent::PoolEventProcessor::PoolEvent([this](Engine::GameObject* copy) {
                        std::erase(DeadRagdolls, Engine::Ref<Engine::GameObject>(copy));
                    });
            if (PoolManager::HasInstance()) PoolManager::Instance().AddBeforeReturnEvent(body, ragdollReturned_);
        }
    Forget(entity);
    OnDegenerate(entity);
}

void NPCGeneratorInterpreter::ClearAllEntity() {
    PoolManager* pool = PoolManager::HasInstance() ? &PoolManager::Instance() : nullptr;
    // Walked over copies: returning an object runs callbacks that edit the lists.
    clearBuffer_.assign(Entities.begin(), Entities.end());
    for (size_t i = clearBuffer_.size(); i-- > 0;) {
        HitEntity* entity = clearBuffer_[i].Get();
        if (!entity) {
            // Each vanished copy drops one vanished entry, so both counts run out together.
            Forget(nullptr);
            continue;
        }
        // Read before the return, which makes the entity forget its ragdoll.
        Engine::GameObject* ragdoll = nullptr;
        if (auto* ragdollable = dynamic_cast<Vorlan::Entity::RagdollableHitEntity*>(entity))
            ragdoll = ragdollable->CurrentRagdoll();
        // Unhooked before the return, so that a death raised while the pool takes the entity back
        // does not reach EntityDied.
        Forget(entity);
        OnDegenerate(entity);
        if (pool) {
            pool->ReturnToPool(entity->GetGameObject());
            if (ragdoll) pool->ReturnToPool(ragdoll);
        }
    }
    Entities.clear();
    diedListeners_.clear();
    ragdollBuffer_.assign(DeadRagdolls.begin(), DeadRagdolls.end());
    for (size_t i = ragdollBuffer_.size(); i-- > 0;) {
        Engine::GameObject* body = ragdollBuffer_[i].Get();
        if (body && pool) pool->ReturnToPool(body);
        // Covers the bodies the pool callback did not strike, such as when there is no pool.
        std::erase(DeadRagdolls, ragdollBuffer_[i]);
    }
    std::erase_if(DeadRagdolls, [](const Engine::Ref<Engine::GameObject>& r) { return !r; });
    clearBuffer_.clear();
    ragdollBuffer_.clear();
}

// Walks the cycles, taking CycleCount * length off k until it falls below zero. With 3 entries
// repeated 2 times and then 2 entries with count 0, k = 7 becomes 1 after the first cycle, and the
// endless second one yields entry 1. For k = 4 the first cycle leaves -2, whose remainder -2 is
// lifted by 3 to entry 1, the same as 4 % 3.
GenerableData* NPCGeneratorInterpreter::ChooseData(const std::vector<CycleGenerableDataArray>& dataArrays, int k) {
    for (const CycleGenerableDataArray& record : dataArrays) {
        int length = static_cast<int>(record.Database.size());
        k -= record.CycleCount * length;
        if (record.CycleCount > 0 && k >= 0) continue;
        if (length == 0) return nullptr;
        int index = k % length;
        if (index < 0) index += length;
        return record.Database[static_cast<size_t>(index)].Get();
    }
    return nullptr;
}

// Throws on the first gap, naming its place, as in dataArrays[1].Database[2]. An empty list of
// cycles passes.
void NPCGeneratorInterpreter::CheckCycles(const std::vector<CycleGenerableDataArray>& dataArrays) {
    for (size_t i = 0; i < dataArrays.size(); ++i) {
        const auto& database = dataArrays[i].Database;
        std::string at = "dataArrays[" + std::to_string(i) + "].Database";
        if (database.empty()) throw Engine::EngineError(at + ": no spawn data to choose from");
        for (size_t j = 0; j < database.size(); ++j)
            if (!database[j]) throw Engine::EngineError(at + "[" + std::to_string(j) + "]: no spawn data");
    }
}

// ---------------------------------------------------------------- simple

void SimpleNPCGeneratorInterpreter::Fields(Engine::FieldVisitor& v) {
    NPCGeneratorInterpreter::Fields(v);
    v.Field("m_GenerableData", m_GenerableData);
}

SpawnSystem::Generator* SimpleNPCGeneratorInterpreter::Generator() {
    if (!m_Generator && m_GenerableData) m_Generator = std::make_unique<DataGenerator>(*m_GenerableData);
    return m_Generator.get();
}

// ---------------------------------------------------------------- nonstop

void NonstopNPCGeneratorInterpreter::Fields(Engine::FieldVisitor& v) {
    NPCGeneratorInterpreter::Fields(v);
    v.Field("MaxCount", MaxCount);
    v.Field("dataArrays", dataArrays);
}

void NonstopNPCGeneratorInterpreter::CheckLoaded() const { CheckCycles(dataArrays); }

// Past the last finite cycle there is no data; the generator is then dropped and Generator() falls
// back to EmptyGenerator.
void NonstopNPCGeneratorInterpreter::Choose() {
    GenerableData* data = ChooseData(dataArrays, Index);
    if (data)
        CurrentGenerator_.emplace(*data);
    else
        CurrentGenerator_.reset();
}

void NonstopNPCGeneratorInterpreter::RuleBegin() {
    NPCGeneratorInterpreter::RuleBegin();
    Index = 0;
    Choose();
}

void NonstopNPCGeneratorInterpreter::RuleRestart() {
    NPCGeneratorInterpreter::RuleRestart();
    Index = 0;
    Choose();
}

void NonstopNPCGeneratorInterpreter::RuleEnd() {
    NPCGeneratorInterpreter::RuleEnd();
    CurrentGenerator_.reset();
    Index = -1;
}

// Runs inside Attempt right after Next(). The event is raised before the switch, so its listeners
// still see the Index and generator the entity came from.
void NonstopNPCGeneratorInterpreter::OnGenerate(HitEntity* entity) {
    NPCGeneratorInterpreter::OnGenerate(entity);
    if (CurrentGenerator_ && !CurrentGenerator_->HasCurrent()) {
        ++Index;
        Choose();
    }
}

// The cap counts living enemies: with MaxCount 10, the tenth is spawned while 9 live, and then
// EmptyGenerator is handed out until one dies. The position in the data is kept meanwhile.
SpawnSystem::Generator* NonstopNPCGeneratorInterpreter::Generator() {
    if (EntityCount() < MaxCount && CurrentGenerator_) return &*CurrentGenerator_;
    return &EmptyGenerator;
}

// ---------------------------------------------------------------- tutorial

void TutorialNPCGeneratorInterpreter::Fields(Engine::FieldVisitor& v) {
    NPCGeneratorInterpreter::Fields(v);
    v.Field("m_GeneratorData", m_GeneratorData);
}

// The generator is built once and reset for every run, so unlike the simple kind this one replays
// its data. m_Generator only points into SimpleGenerator and does not own it.
void TutorialNPCGeneratorInterpreter::RuleBegin() {
    NPCGeneratorInterpreter::RuleBegin();
    Manager::OnFinal().Add(this, &TutorialNPCGeneratorInterpreter::FinalHanlder);
    if (!SimpleGenerator && m_GeneratorData) SimpleGenerator = std::make_unique<DataGenerator>(*m_GeneratorData);
    if (SimpleGenerator) SimpleGenerator->Reset();
    m_Generator = SimpleGenerator.get();
}

void TutorialNPCGeneratorInterpreter::RuleRestart() {
    NPCGeneratorInterpreter::RuleRestart();
    if (SimpleGenerator) {
        SimpleGenerator->Reset();
        // Winning or a final sets the pointer to null, so a restart has to put it back.
        m_Generator = SimpleGenerator.get();
    }
}

void TutorialNPCGeneratorInterpreter::RuleProcess() {
    NPCGeneratorInterpreter::RuleProcess();
    // Checked after the base step, so a last enemy spawned in this frame still counts as living.
    // Setting the pointer to null first makes the win fire once.
    if (m_Generator && !m_Generator->HasCurrent() && EntityCount() == 0) {
        m_Generator = nullptr;
        using Game::GlobalComponent::Qwest::ArenaTutorial;
        ArenaTutorial::SetState(ArenaTutorial::TutorialState::RoulettleClick);
        Manager::Final();
    }
}

void TutorialNPCGeneratorInterpreter::RuleEnd() {
    NPCGeneratorInterpreter::RuleEnd();
    Manager::OnFinal().Remove(this, &TutorialNPCGeneratorInterpreter::FinalHanlder);
}

void TutorialNPCGeneratorInterpreter::FinalHanlder() {
    m_Generator = nullptr;
    ArenaWave::SaveCurrentValue();
}

SpawnSystem::Generator* TutorialNPCGeneratorInterpreter::Generator() {
    return m_Generator ? m_Generator : &EmptyGenerator;
}

// ---------------------------------------------------------------- waves

void WaveNPCGeneratorInterpreter::Fields(Engine::FieldVisitor& v) {
    NPCGeneratorInterpreter::Fields(v);
    v.Field("dataArrays", dataArrays);
}

void WaveNPCGeneratorInterpreter::CheckLoaded() const { CheckCycles(dataArrays); }

void WaveNPCGeneratorInterpreter::RuleBegin() {
    NPCGeneratorInterpreter::RuleBegin();
    Manager::OnFinal().Add(this, &WaveNPCGeneratorInterpreter::FinalHanlder);
    ArenaWave::Reset();
    // Added after Reset and before Next, so that the first number Next announces reaches
    // ArenaWaveHandler and loads that wave's data.
    ArenaWave::OnNumberUpdate().Add(this, &WaveNPCGeneratorInterpreter::ArenaWaveHandler);
    ArenaWave::Next();
}

void WaveNPCGeneratorInterpreter::RuleProcess() {
    NPCGeneratorInterpreter::RuleProcess();
    // A wave without data leaves m_Generator empty, so this test fails from then on and the
    // counter stands still.
    if (m_Generator && !m_Generator->HasCurrent() && EntityCount() == 0) ArenaWave::Next();
}

void WaveNPCGeneratorInterpreter::RuleRestart() {
    NPCGeneratorInterpreter::RuleRestart();
    ArenaWave::Reset();
    ArenaWave::Next();
}

void WaveNPCGeneratorInterpreter::RuleEnd() {
    NPCGeneratorInterpreter::RuleEnd();
    Manager::OnFinal().Remove(this, &WaveNPCGeneratorInterpreter::FinalHanlder);
    // Unhooked before the closing Reset, so a number change from it cannot load a generator for an
    // ended run.
    ArenaWave::OnNumberUpdate().Remove(this, &WaveNPCGeneratorInterpreter::ArenaWaveHandler);
    ArenaWave::Reset();
}

void WaveNPCGeneratorInterpreter::FinalHanlder() {
    m_Generator.reset();
    ArenaWave::SaveCurrentValue();
}

void WaveNPCGeneratorInterpreter::ArenaWaveHandler(int wave) {
    if (GenerableData* data = ChooseData(dataArrays, wave))
        m_Generator.emplace(*data);
    else
        m_Generator.reset();
}

SpawnSystem::Generator* WaveNPCGeneratorInterpreter::Generator() {
    // The cast gives both branches the common base type; DataGenerator and EmptyGenerator pointers
    // would not convert to each other.
    return m_Generator ? static_cast<SpawnSystem::Generator*>(&*m_Generator) : &EmptyGenerator;
}

}  // namespace Vorlan::GameModes::Inheritors
