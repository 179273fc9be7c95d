/*
 * Connects combo events to the effects listed in the triggers and shows the count on the combo
 * meter. Start subscribes to the combo counter, the player's death and vehicle entry; OnDestroy
 * undoes this on the same objects. comboAllowed and stopCDTime form the cooldown: a finisher or
 * DisallowCombo starts it, and AutoAllowCombo, run on each update, ends it.
 */
#include "combat/weapon_combo_controller.h"

#include "combat/weapon.h"
#include "platform/log.h"
#include "platform/time.h"
#include "player/player.h"
#include "player/player_die_manager.h"
#include "player/player_manager.h"

namespace Game::Weapons {

void SpecialWeaponComboController::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("WeaponDependent", WeaponDependent);
    v.Field("LinkedWeapon", LinkedWeapon);
    v.Field("comboEffectTriggers", comboEffectTriggers);
}

void SpecialWeaponComboController::Start() {
    if (ComboManager* combos = ComboManager::Instance()) {
        // One event or the other, not both, so a kill is not handled twice.
        auto& event = WeaponDependent ? combos->WeaponComboEvent : combos->OverallComboEvent;
        event.Add(this, &SpecialWeaponComboController::OnCombo);
        combos_ = combos;
    }
    if (WeaponDependent) {
        if (!LinkedWeapon) LinkedWeapon = GetComponent<Weapon>();
        // This lasts: stopCDTime is still 0, and AutoAllowCombo leaves the flag alone while it is,
        // so a missing weapon does not turn into an allowed combo.
        if (!LinkedWeapon) comboAllowed = false;
    }
    if (PlayerDieManager* deaths = PlayerDieManager::Instance()) {
        deaths->PlayerDiedEvent.Add(this, &SpecialWeaponComboController::OnPlayerDie);
        deaths_ = deaths;
    }
    // The hero that carries this weapon; a controller outside one serves the current hero.
    ::Player* player = GetComponentInParent<::Player>();
    if (!player)
        if (PlayerManager* players = PlayerManager::Instance()) player = players->Player();
    if (player) {
        // Added beside the other controllers' listeners: each controller's
        // effects must stop on a vehicle entry.
        player->PlayerGetInOutVehicleEvent.Add(this, &SpecialWeaponComboController::OnPlayerEnterVehicle);
        player_ = player;
    }
}

void SpecialWeaponComboController::OnDestroy() {
    // The counter and the hero can outlive the weapon.
    if (ComboManager* combos = combos_.Get()) {
        // Removed from both events, so this does not depend on WeaponDependent still having the
        // value it had in Start.
        combos->WeaponComboEvent.Remove(this, &SpecialWeaponComboController::OnCombo);
        combos->OverallComboEvent.Remove(this, &SpecialWeaponComboController::OnCombo);
    }
    if (PlayerDieManager* deaths = deaths_.Get())
        deaths->PlayerDiedEvent.Remove(this, &SpecialWeaponComboController::OnPlayerDie);
    if (::Player* player = player_.Get())
        player->PlayerGetInOutVehicleEvent.Remove(this, &SpecialWeaponComboController::OnPlayerEnterVehicle);
}

void SpecialWeaponComboController::OnPlayerDie(float) { StopAllEffects(); }

void SpecialWeaponComboController::OnPlayerEnterVehicle(bool) { StopAllEffects(); }

void SpecialWeaponComboController::StopAllEffects() {
    // Covers the effects of each trigger, running or not, so StopEffect has to cope with an effect
    // that was not started.
    for (ComboEffectTrigger& trigger : comboEffectTriggers)
        for (auto& effect : trigger.ComboEffects)
            if (ComboManager::BaseComboEffect* e = effect.Get()) e->StopEffect();
}

// Called at 100 s with a cooldown of 5, it blocks combos until the first update at or after 105 s.
// A later call replaces the end time, even with an earlier one.
void SpecialWeaponComboController::DisallowCombo(float cooldown) {
    stopCDTime = Engine::Time::TimeSinceStart() + cooldown;
    comboAllowed = false;
}

void SpecialWeaponComboController::AutoAllowCombo() {
    if (stopCDTime == 0 || Engine::Time::TimeSinceStart() < stopCDTime) return;
    stopCDTime = 0;
    comboAllowed = true;
    // The cooldown ends with a clean slate: the weapon combo is reset and the meter set to zero,
    // so the next effects must be earned anew.
    if (ComboManager* combos = ComboManager::Instance()) {
        combos->ResetWeaponCombo();
        combos->UpdateComboMeter(0, std::string(), true);
    }
}

void SpecialWeaponComboController::OnCombo(const ComboManager::ComboInfo& comboInfo) {
    // A hero switched out keeps his weapons inactive: their buffs would get no
    // physics steps and never end.
    if (!gameObject().ActiveInHierarchy()) return;
    ComboManager* combos = ComboManager::Instance();
    Weapon* linked = LinkedWeapon.Get();
    // A refused combo still clears the meter, so a count from another weapon does not stay on
    // screen.
    if (!comboAllowed || (WeaponDependent && (!linked || comboInfo.WeaponNameInList != linked->WeaponNameInList))) {
        if (combos) combos->UpdateComboMeter(0, std::string(), true);
        return;
    }
    const char* comboWeapon = WeaponNameText(comboInfo.WeaponNameInList);
    if (DebugLog)
        Engine::Debug::Log("X" + std::to_string(comboInfo.ComboMultiplier) + " COMBO with " + comboWeapon + "!");
    std::string text = comboWeapon;
    if (WeaponDependent)
        text = linked->Name.empty() ? std::string(WeaponNameText(linked->WeaponNameInList)) : linked->Name;
    if (combos) combos->UpdateComboMeter(comboInfo.ComboMultiplier, text, false);
    for (ComboEffectTrigger& trigger : comboEffectTriggers) {
        // Thresholds add up: a multiplier of 3 starts the effects of triggers 1, 2 and 3 and skips
        // those of 4. Later combos call StartEffect again on effects already begun.
        if (trigger.ComboTriggerMultiplier > comboInfo.ComboMultiplier) continue;
        for (auto& effect : trigger.ComboEffects) {
            ComboManager::BaseComboEffect* e = effect.Get();
            if (!e) continue;
            // The order matters: everything is stopped first, the finisher starts after that, or
            // it would stop itself. The cooldown lasts as long as the finisher's own duration.
            if (e->IsFinisher) {
                StopAllEffects();
                stopCDTime = Engine::Time::TimeSinceStart() + e->EffectDuration;
                comboAllowed = false;
            }
            e->StartEffect(comboInfo);
        }
    }
}

}  // namespace Game::Weapons

ENGINE_REGISTER_NAMED(Game::Weapons::SpecialWeaponComboController, SpecialWeaponComboController, {});
