/*
 * Checks loaded spawn data and walks it through three nested levels, data over blocks over
 * subblocks, with the counting done at the lowest. A caller reads CurrentSpawnPair while
 * HasCurrent holds and then calls Next, which passes down to the subblock in play. Blocks are
 * played in order; chance only picks the entry inside a block. Block and data generators step past
 * spent entries at construction, Next and Reset, so the next read finds either a spawn or the end.
 */
#include "ai/spawn_generators.h"

#include "platform/math.h"
#include "player/hit_entity.h"

#include <optional>
#include <string>

namespace Vorlan::SpawnSystem {

ENGINE_REGISTER(GenerableData);
ENGINE_REGISTER(SimpleHitEntityModifier);

void GenerableSubblock::Fields(Engine::FieldVisitor& v) {
    v.Field("Count", Count);
    v.Field("Entity", Entity);
    v.Field("Modifier", Modifier);
}

void GenerableBlock::Fields(Engine::FieldVisitor& v) {
    v.Field("IsRandom", IsRandom);
    v.Field("Subblocks", Subblocks);
}

void CycleGenerableDataArray::Fields(Engine::FieldVisitor& v) {
    v.Field("CycleCount", CycleCount);
    v.Field("Database", Database);
}

// Throws at the first bad field. A Count of 0 passes, so the generators have to cope with entries
// that are spent from the start.
void GenerableData::CheckLoaded() const {
    for (size_t b = 0; b < m_Blocks.size(); ++b)
        for (size_t s = 0; s < m_Blocks[b].Subblocks.size(); ++s) {
            const GenerableSubblock& sub = m_Blocks[b].Subblocks[s];
            std::string at = "m_Blocks[" + std::to_string(b) + "].Subblocks[" + std::to_string(s) + "].";
            if (sub.Count < 0)
                throw Engine::EngineError(at + "Count: a count of " + std::to_string(sub.Count) + " is below 0");
            if (!sub.Entity) throw Engine::EngineError(at + "Entity: no template to spawn");
            if (!sub.Modifier) throw Engine::EngineError(at + "Modifier: no modifier for the spawned entity");
        }
}

void SimpleHitEntityModifier::Fields(Engine::FieldVisitor& v) {
    v.Field("m_Health", m_Health);
    v.Field("m_Attacks", m_Attacks);
}

void SimpleHitEntityModifier::Modify(HitEntity* entity) {
    if (!entity) return;
    entity->Health.Max = m_Health;
    entity->Health.Current = m_Health;
    // An entity without this behaviour still gets its health.
    if (auto* attacks = entity->GetComponent<Vorlan::AttaskSystem::AnimatedAttackBehaviour>())
        attacks->ShareAttacks(this, m_Attacks);
}

// ---------------------------------------------------------------- block

BlockGenerator::BlockGenerator(const GenerableBlock& block) : m_Block(block) { Reset(); }

// Leaves -1 when no entry is left, which the other methods read as a spent block. Index 0 is right
// for an ordered block because spent entries are erased from the front. A random draw goes by
// entry, not by the Count left in it.
void BlockGenerator::Choose() {
    int n = static_cast<int>(subblockGenerators.size());
    if (n == 0)
        m_CurrentIndex = -1;
    else
        m_CurrentIndex = m_Block.IsRandom ? Engine::Random::Range(0, n) : 0;
}

// Ordered counts 0, 0, 2 lose the first two entries here and start on the third, now at index 0.
// Each pass erases one entry, so the loop ends.
void BlockGenerator::DropSpent() {
    while (m_CurrentIndex >= 0 && m_CurrentIndex < static_cast<int>(subblockGenerators.size()) &&
           !subblockGenerators[m_CurrentIndex].HasCurrent()) {
        subblockGenerators.erase(subblockGenerators.begin() + m_CurrentIndex);
        Choose();
    }
}

void BlockGenerator::Reset() {
    // The walk erases entries, so they are rebuilt from m_Block, which must stay untouched.
    subblockGenerators.clear();
    subblockGenerators.reserve(m_Block.Subblocks.size());
    for (const GenerableSubblock& s : m_Block.Subblocks) subblockGenerators.emplace_back(s);
    Choose();
    DropSpent();
}

bool BlockGenerator::HasCurrent() const {
    return m_CurrentIndex >= 0 && m_CurrentIndex < static_cast<int>(subblockGenerators.size()) &&
           subblockGenerators[m_CurrentIndex].HasCurrent();
}

HitEntityModifablePair BlockGenerator::CurrentSpawnPair() const {
    if (m_CurrentIndex < 0 || m_CurrentIndex >= static_cast<int>(subblockGenerators.size())) return {};
    return subblockGenerators[m_CurrentIndex].CurrentSpawnPair();
}

void BlockGenerator::Next() {
    if (m_CurrentIndex < 0 || m_CurrentIndex >= static_cast<int>(subblockGenerators.size())) return;
    subblockGenerators[m_CurrentIndex].Next();
    // A new choice after every spawn: an ordered block stays on its first
    // entry in play, a random one draws afresh.
    do {
        // Ordered counts 2 and 1 give A, A, B: the first Next keeps A, the second erases it, the
        // third erases B and leaves -1. The loop repeats when a random draw lands on an entry
        // whose Count was 0 from the start.
        if (!subblockGenerators[m_CurrentIndex].HasCurrent())
            subblockGenerators.erase(subblockGenerators.begin() + m_CurrentIndex);
        Choose();
    } while (m_CurrentIndex >= 0 && !subblockGenerators[m_CurrentIndex].HasCurrent());
}

// ---------------------------------------------------------------- data

DataGenerator::DataGenerator(const GenerableData& data) {
    size_t n = data.m_Blocks.size();
    // Made last block first, so the random choices are drawn in that order.
    std::vector<std::optional<BlockGenerator>> made(n);
    // The test comes before the decrement, so the unsigned index runs n-1 down to 0 and an empty
    // list is skipped. The optionals give empty slots to fill backwards, as BlockGenerator has no
    // default constructor.
    for (size_t i = n; i-- > 0;) made[i].emplace(data.m_Blocks[i]);
    blockGenerators.reserve(n);
    for (auto& b : made) blockGenerators.push_back(std::move(*b));
    SkipSpent();
}

// Spent blocks are passed, not erased, so the index keeps matching the block list and ends at its
// size.
void DataGenerator::SkipSpent() {
    while (m_CurrentIndex < static_cast<int>(blockGenerators.size()) && !blockGenerators[m_CurrentIndex].HasCurrent())
        ++m_CurrentIndex;
}

bool DataGenerator::HasCurrent() const {
    // The index alone is enough, because the constructor, Next and Reset all finish with
    // SkipSpent.
    return m_CurrentIndex >= 0 && m_CurrentIndex < static_cast<int>(blockGenerators.size());
}

HitEntityModifablePair DataGenerator::CurrentSpawnPair() const {
    return HasCurrent() ? blockGenerators[m_CurrentIndex].CurrentSpawnPair() : HitEntityModifablePair{};
}

void DataGenerator::Next() {
    if (!HasCurrent()) return;
    blockGenerators[m_CurrentIndex].Next();
    SkipSpent();
}

void DataGenerator::Reset() {
    // Random choices are drawn first block to last here, the reverse of construction.
    for (BlockGenerator& b : blockGenerators) b.Reset();
    m_CurrentIndex = 0;
    SkipSpent();
}

}  // namespace Vorlan::SpawnSystem
