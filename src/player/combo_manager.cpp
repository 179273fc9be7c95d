#include "player/combo_manager.h"

void ComboManager::UpdateComboMeter(int multiplier, const std::string& weaponName, bool turnOff) {
    meterShown = !turnOff;
    meterMultiplier = multiplier;
    meterWeapon = weaponName;
}

ENGINE_REGISTER(ComboManager);
