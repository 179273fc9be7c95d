// The kill combos: kills that follow each other within a time window, counted
// once overall and once per weapon, each announced to listeners, with the
// HUD's combo meter; and the combo effects, the buffs a combo starts.
#pragma once

#include "combat/defence.h"
#include "combat/weapon_name_list.h"
#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "player/base_buff.h"

#include <string>

class HitEntity;
class Player;
class AnimationController;

namespace Game::Weapons {
class Weapon;
}

class ComboManager : public Engine::Component, public Game::GlobalComponent::Singleton<ComboManager> {
public:
    struct ComboInfo {
        // The weapon that made the kill.
        Game::Weapons::WeaponNameList WeaponNameInList = Game::Weapons::WeaponNameList::None;
        // Kills in the combo.
        int ComboMultiplier = 0;
        Engine::Ref<HitEntity> LastVictim;
    };

    class BaseComboEffect;

    bool DebugLog = false;
    float MaxTimeBetweenKills = 3;
    // Derives the window from the pedestrian count setting.
    bool AutoСalculateMaxTime = true;
    float AutoCalculateMult = 1;
    Engine::Ref<Engine::GameObject> ComboPanel;
    Engine::Ref<Engine::Text> ComboMeterText;
    Engine::Ref<Engine::Slider> ComboMeterSlider;
    float ComboMeterUpdateCooldown = 0.01f;

    Engine::Event<const ComboInfo&> OverallComboEvent;
    Engine::Event<const ComboInfo&> WeaponComboEvent;

    int previousWeapon = -1;
    int neededWeapon = -1;
    float maxTimeBetweenKills = 3;
    // 0: no combo running.
    float previousKillTime = 0;
    float previousComboMeterUpdateTime = 0;
    int overallComboMultiplier = 0;
    ComboInfo weaponComboInfo;
    ComboInfo overallComboInfo;

    // Found in the scene on first use; null when there is none.
    static ComboManager* Instance() { return InstanceOrFind(); }

    const ComboInfo& WeaponComboInfo() const { return weaponComboInfo; }
    const ComboInfo& OverallComboInfo() const { return overallComboInfo; }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Every kill by the player.
    void ComboCount(HitEntity* victim);
    void ResetAllCombos();
    void ResetWeaponCombo();
    void ResetOverallCombo();
    // Shows the multiplier and weapon name on the HUD meter, or switches it off.
    void UpdateComboMeter(int comboMult, const std::string& weaponName, bool turnOff);
    // Seconds since the previous kill.
    float KillingDellay() const;
    // Seconds left in the window, at least 0.
    float TimeLeft() const;

    // What the meter was last asked to show, with or without its widgets.
    int MeterMultiplier() const { return meterMultiplier; }
    const std::string& MeterWeapon() const { return meterWeapon; }
    bool MeterShown() const { return meterShown; }

private:
    void OnPlayerDied(float deathTime);
    void ShowMeterParts(bool shown);
    bool MeterPartsSet() const { return ComboPanel && ComboMeterText && ComboMeterSlider; }

    int meterMultiplier = 0;
    std::string meterWeapon;
    bool meterShown = false;
    bool subscribed_ = false;
};

// A buff a combo starts; the combo controller reads `IsFinisher`.
class ComboManager::BaseComboEffect : public BaseBuff {
public:
    // The combo's kill count becomes the stack count.
    bool MultAsStackCount = false;
    bool IsFinisher = false;

    void Fields(Engine::FieldVisitor& v) override;

    using BaseBuff::StartEffect;
    using BaseBuff::StopEffect;
    virtual void StartEffect(const ComboInfo& comboInfo);
    virtual void StopEffect(const ComboInfo& comboInfo);
};

// More damage for the weapon on the same object.
class DamageBurstCombo : public ComboManager::BaseComboEffect {
public:
    float DamagePercentPerStack = 10;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;

protected:
    void AddStackEffect() override;
    void ClearStacksEffects() override;

private:
    void SetDamage(float damage);
    Engine::Ref<Game::Weapons::Weapon> weapon_;
    float rememberedDamage_ = 0;
};

// More defence for the player.
class DefenceBurstCombo : public ComboManager::BaseComboEffect {
public:
    ::Defence DefencePerStack;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;

protected:
    void AddStackEffect() override;
    void ClearStacksEffects() override;

private:
    Engine::Ref<::Player> player_;
    ::Defence rememberedDefence_;
};

// Faster walking, flying and climbing.
class SpeedBurstCombo : public ComboManager::BaseComboEffect {
public:
    float SpeedPercentPerStack = 10;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;

protected:
    void AddStackEffect() override;
    void ClearStacksEffects() override;

private:
    Engine::Ref<::AnimationController> controller_;
    Engine::Vector2 speedMults_;
    float airSpeed_ = 0;
    float climbingSpeed_ = 0;
};

// No knock-downs by collisions and/or explosions.
class ImuneToFallCombo : public ComboManager::BaseComboEffect {
public:
    bool CollisionInvul = false;
    bool ExplosionInvul = false;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;

protected:
    void AddStackEffect() override;
    void ClearStacksEffects() override;

private:
    Engine::Ref<::Player> player_;
    // The invulnerabilities are counters shared with flight and other buffs:
    // this buff raises each at most once and lowers exactly what it raised.
    bool raisedCollision_ = false;
    bool raisedExplosion_ = false;
};

// A one-off experience bonus by the combo's kill count.
class ExperienceBurstCombo : public ComboManager::BaseComboEffect {
public:
    float PerKillExpMult = 0.05f;
    float MaxAdditionalExpMult = 1;

    void Fields(Engine::FieldVisitor& v) override;
    void StartEffect(const ComboManager::ComboInfo& comboInfo) override;
    void StopEffect(const ComboManager::ComboInfo&) override {}
};

// A one-off health bonus by the combo's kill count, not clamped to the maximum.
class HPRegenCombo : public ComboManager::BaseComboEffect {
public:
    float PerKillHPRegen = 0.05f;
    float MaxAdditionalHPRegen = 0.5f;

    void Fields(Engine::FieldVisitor& v) override;
    void StartEffect(const ComboManager::ComboInfo& comboInfo) override;
    void StopEffect(const ComboManager::ComboInfo&) override {}
};

// Only a duration and its visual effect.
class EnrageCombo : public ComboManager::BaseComboEffect {};

// Moves its object under the combo manager's object.
class CombosPlaceholder : public Engine::Component {
public:
    void Start() override;
};
