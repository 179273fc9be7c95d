// Spawn data and the generators that walk it: a game mode's spawner asks a
// generator for the next (template, modifier) pair, spawns the template,
// lets the modifier shape the new enemy and advances the generator.
#pragma once

#include "combat/animated_attack_behaviour.h"
#include "platform/engine.h"
#include "player/hit_entity.h"

#include <vector>

class HitEntity;

namespace Vorlan::SpawnSystem {

// Changes a freshly spawned entity (health, attacks).
class HitEntityModifier : public Engine::Asset {
public:
    virtual void Modify(HitEntity* entity) = 0;
};

struct HitEntityModifablePair {
    HitEntity* Entity = nullptr;
    HitEntityModifier* Modifier = nullptr;
    bool IsEmpty() const { return !Entity && !Modifier; }
    bool operator==(const HitEntityModifablePair&) const = default;
};

struct GenerableSubblock {
    int Count = 0;
    Engine::Ref<HitEntity> Entity;
    Engine::Ref<HitEntityModifier> Modifier;

    HitEntityModifablePair Pair() const { return {Entity.Get(), Modifier.Get()}; }
    void Fields(Engine::FieldVisitor& v);
};

struct GenerableBlock {
    bool IsRandom = false;
    std::vector<GenerableSubblock> Subblocks;
    void Fields(Engine::FieldVisitor& v);
};

// Spawn data. A subblock without a template or a modifier, a negative count,
// is refused when the asset loads, naming the field: such data would spawn
// nothing or nothing modifiable.
class GenerableData : public Engine::Asset {
public:
    const char* KindName() const override { return "GenerableData"; }
    void Fields(Engine::FieldVisitor& v) override { v.Field("m_Blocks", m_Blocks); }
    void CheckLoaded() const override;

    // A copy: changes to it do not reach the asset.
    std::vector<GenerableBlock> Blocks() const { return m_Blocks; }

    std::vector<GenerableBlock> m_Blocks;
};

// A stretch of spawn data repeated CycleCount times (0 or less: for ever).
struct CycleGenerableDataArray {
    int CycleCount = 0;
    std::vector<Engine::Ref<GenerableData>> Database;
    void Fields(Engine::FieldVisitor& v);
};

// Sets health to m_Health of m_Health and hands the entity's attack behaviour
// this modifier's attack list (shared with the asset, not copied).
class SimpleHitEntityModifier : public HitEntityModifier {
public:
    const char* KindName() const override { return "SimpleHitEntityModifier"; }
    void Fields(Engine::FieldVisitor& v) override;
    void Modify(HitEntity* entity) override;

    float m_Health = 100;
    Vorlan::AttaskSystem::AttackList m_Attacks;
};

class Generator {
public:
    virtual ~Generator() = default;
    virtual HitEntityModifablePair CurrentSpawnPair() const = 0;
    virtual bool HasCurrent() const = 0;
    virtual void Next() = 0;
    virtual void Reset() = 0;
};

class SubblockGenerator final : public Generator {
public:
    explicit SubblockGenerator(const GenerableSubblock& subblock) : m_Subblock(subblock) {}
    HitEntityModifablePair CurrentSpawnPair() const override {
        return HasCurrent() ? m_Subblock.Pair() : HitEntityModifablePair{};
    }
    bool HasCurrent() const override { return m_CurrentIndex >= 0 && m_CurrentIndex < m_Subblock.Count; }
    void Next() override { ++m_CurrentIndex; }
    void Reset() override { m_CurrentIndex = 0; }

private:
    int m_CurrentIndex = 0;
    GenerableSubblock m_Subblock;
};

// Ordered: the subblocks one after the other, each Count times. Random: an
// entry chosen afresh after every spawn until all are spent. Entries with
// nothing left are dropped as soon as they are chosen, at creation and Reset
// too, so a current pair always names something to spawn.
class BlockGenerator final : public Generator {
public:
    explicit BlockGenerator(const GenerableBlock& block);
    HitEntityModifablePair CurrentSpawnPair() const override;
    bool HasCurrent() const override;
    void Next() override;
    void Reset() override;

    int CurrentIndex() const { return m_CurrentIndex; }
    size_t EntriesInPlay() const { return subblockGenerators.size(); }

private:
    void Choose();
    void DropSpent();

    int m_CurrentIndex = -1;
    GenerableBlock m_Block;
    std::vector<SubblockGenerator> subblockGenerators;
};

class DataGenerator final : public Generator {
public:
    // Block generators are made from the last block to the first (each draws
    // its random choice then) and kept in block order.
    explicit DataGenerator(const GenerableData& data);
    HitEntityModifablePair CurrentSpawnPair() const override;
    bool HasCurrent() const override;
    void Next() override;
    void Reset() override;

    int CurrentIndex() const { return m_CurrentIndex; }
    const std::vector<BlockGenerator>& BlockGenerators() const { return blockGenerators; }

private:
    void SkipSpent();

    int m_CurrentIndex = 0;
    std::vector<BlockGenerator> blockGenerators;
};

// Spawns nothing: a spawner's stand-in while it must not spawn.
class EmptyGenerator final : public Generator {
public:
    HitEntityModifablePair CurrentSpawnPair() const override { return {}; }
    bool HasCurrent() const override { return false; }
    void Next() override {}
    void Reset() override {}
};

}  // namespace Vorlan::SpawnSystem
