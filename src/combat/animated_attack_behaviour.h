// The state-graph enemies' attack system, as far as spawning and the game
// modes' difficulty reach into it: attack assets, the attack object with its
// modifiers, and the enemy's attack source holding its attack list.
#pragma once

#include "platform/engine.h"

#include <span>
#include <string>
#include <vector>

namespace Vorlan::AttaskSystem {

class AttackModifier;

// A scheduled blow: its damage and the modifiers it carries.
class Attack {
public:
    Attack() = default;
    Attack(float damage, std::vector<AttackModifier*> modifiers)
        : m_Damage(damage), m_ModifierCollection(std::move(modifiers)) {}

    float Damage() const { return m_Damage; }
    const std::vector<AttackModifier*>& Modifiers() const { return m_ModifierCollection; }

private:
    float m_Damage = 0;
    std::vector<AttackModifier*> m_ModifierCollection;
};

// Both operations answer the attack's damage as this modifier shapes it.
class AttackModifier : public Engine::Asset {
public:
    virtual float PreModify(const Attack& attack) = 0;
    virtual float PostModify(const Attack& attack) = 0;
};

class AttackData : public Engine::Asset {
public:
    const char* KindName() const override { return "AttackData"; }
    void Fields(Engine::FieldVisitor& v) override {
        v.Field("m_MinDamage", m_MinDamage);
        v.Field("m_MaxDamage", m_MaxDamage);
    }
    // Uniform in m_MinDamage .. m_MaxDamage.
    float Damage() const;

    float m_MinDamage = 0;
    float m_MaxDamage = 0;
};

class AnimatedAttackData : public AttackData {
public:
    const char* KindName() const override { return "AnimatedAttackData"; }
    void Fields(Engine::FieldVisitor& v) override {
        AttackData::Fields(v);
        v.Field("m_AttackDelay", m_AttackDelay);
        v.Field("m_OverrideName", m_OverrideName);
    }

    float m_AttackDelay = 0;
    std::string m_OverrideName;
};

using AttackList = std::vector<Engine::Ref<AnimatedAttackData>>;

// The enemy's attack source. Its attack list is either its own designer list
// or a list shared by a data asset (a spawn modifier's), read where it lies.
class AnimatedAttackBehaviour : public Engine::Component {
public:
    void Fields(Engine::FieldVisitor& v) override { v.Field("m_Attacks", ownAttacks_); }

    std::span<const Engine::Ref<AnimatedAttackData>> Attacks() const {
        if (sharedOwner_ && sharedAttacks_) return *sharedAttacks_;
        return ownAttacks_;
    }
    // The list stays the owner's: the behaviour reads it while the owner lives.
    void ShareAttacks(const Engine::Asset* owner, const AttackList& attacks) {
        sharedOwner_ = Engine::Ref<Engine::Asset>(const_cast<Engine::Asset*>(owner));
        sharedAttacks_ = &attacks;
    }
    bool SharesAttacksOf(const AttackList& attacks) const { return sharedOwner_ && sharedAttacks_ == &attacks; }

private:
    AttackList ownAttacks_;
    Engine::Ref<Engine::Asset> sharedOwner_;
    const AttackList* sharedAttacks_ = nullptr;
};

}  // namespace Vorlan::AttaskSystem
