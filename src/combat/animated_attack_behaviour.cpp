/*
 * Registers the attack types with the engine and rolls a new random damage on each read.
 */
#include "combat/animated_attack_behaviour.h"

#include "platform/math.h"

namespace Vorlan::AttaskSystem {

ENGINE_REGISTER(AttackData);
ENGINE_REGISTER(AnimatedAttackData);
ENGINE_REGISTER(AnimatedAttackBehaviour);

float AttackData::Damage() const { return Engine::Random::Range(m_MinDamage, m_MaxDamage); }

}  // namespace Vorlan::AttaskSystem
