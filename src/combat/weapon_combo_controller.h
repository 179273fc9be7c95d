// Turns kill combos into combo effects: the effects whose threshold the
// combo's multiplier has reached start; a finisher ends the others and puts
// the controller on a cooldown.
#pragma once

#include "platform/engine.h"
#include "player/combo_manager.h"

#include <vector>

class Player;
class PlayerDieManager;

namespace Game::Weapons {

class Weapon;

class SpecialWeaponComboController : public Engine::Component {
public:
    struct ComboEffectTrigger {
        // The multiplier from which its effects start.
        int ComboTriggerMultiplier = 0;
        std::vector<Engine::Ref<ComboManager::BaseComboEffect>> ComboEffects;
        void Fields(Engine::FieldVisitor& v) {
            v.Field("ComboTriggerMultiplier", ComboTriggerMultiplier);
            v.Field("ComboEffects", ComboEffects);
        }
    };

    bool DebugLog = false;
    // Listens to the per-weapon combos and accepts only those of the linked weapon.
    bool WeaponDependent = true;
    Engine::Ref<Weapon> LinkedWeapon;
    std::vector<ComboEffectTrigger> comboEffectTriggers;
    bool comboAllowed = true;
    // 0: no cooldown.
    float stopCDTime = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void Update() override { AutoAllowCombo(); }
    void OnDestroy() override;

    void OnCombo(const ComboManager::ComboInfo& comboInfo);
    void OnPlayerDie(float deathTime);
    void OnPlayerEnterVehicle(bool isIn);
    void StopAllEffects();
    void DisallowCombo(float cooldown);
    void AutoAllowCombo();

private:
    Engine::Ref<ComboManager> combos_;
    Engine::Ref<PlayerDieManager> deaths_;
    Engine::Ref<::Player> player_;
};

}  // namespace Game::Weapons
