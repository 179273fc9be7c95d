// Weapon names; the negative values name attacks that are no weapon.
#pragma once

#include <cstdint>

enum class WeaponNameList : int32_t {
    None = -1,
    Ability = -10,
    SuperKick = -11,
};
