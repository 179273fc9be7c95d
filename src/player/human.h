// The humanoid base of the player and the humanoid NPCs.
#pragma once

#include "player/hit_entity.h"

class Human : public HitEntity {
public:
    // A body driven from elsewhere, never the local player.
    bool Remote = false;
    // The player is in its transformer form.
    bool IsTransformer = false;

    // Knocks the body down into its ragdoll; the base body has none and does nothing.
    virtual void ReplaceOnRagdoll(bool canWakeUp, bool isDrowning) {
        (void)canWakeUp;
        (void)isDrowning;
    }
};
