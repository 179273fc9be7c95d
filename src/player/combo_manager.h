// The kill combos: the combo of the current weapon and the overall combo, each
// announced to listeners, and the HUD's combo meter.
#pragma once

#include "combat/weapon_name_list.h"
#include "core/singleton.h"
#include "platform/engine.h"

#include <string>

class HitEntity;

class ComboManager : public Engine::Component, public Game::GlobalComponent::Singleton<ComboManager> {
public:
    struct ComboInfo {
        // The weapon that made the kill.
        Game::Weapons::WeaponNameList WeaponNameInList = Game::Weapons::WeaponNameList::None;
        // Kills in the combo.
        int ComboMultiplier = 0;
        Engine::Ref<HitEntity> LastVictim;
    };

    Engine::Event<const ComboInfo&> OverallComboEvent;
    Engine::Event<const ComboInfo&> WeaponComboEvent;

    // Found in the scene on first use; null when there is none.
    static ComboManager* Instance() { return InstanceOrFind(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }

    // Shows the multiplier and weapon name on the HUD meter, or switches it off.
    void UpdateComboMeter(int multiplier, const std::string& weaponName, bool turnOff);

    int MeterMultiplier() const { return meterMultiplier; }
    const std::string& MeterWeapon() const { return meterWeapon; }
    bool MeterShown() const { return meterShown; }

private:
    int meterMultiplier = 0;
    std::string meterWeapon;
    bool meterShown = false;
};
