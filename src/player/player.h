// The hero's damageable body.
#pragma once

#include "player/human.h"

class Player : public Human {
public:
    // Health only for now; the driver status and the ragdoll gain the same once they exist.
    void AddHealth(float amount) { Health.Change(amount); }
};
