// The player's trigger: talking NPCs greet him as he comes near, vehicles it
// touches are offered to him, and a metro station's button shows. Trigger
// zones test for it: a collider whose object carries a CharacterSensor is the
// player on foot; a CharacterSource marks the player's collider that vehicle
// points recognise.
#pragma once

#include "platform/engine.h"

class CharacterSensor : public Engine::Component {
public:
    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerStay(Engine::Collider& other) override;
    bool WantsTriggerStay() const override { return true; }
};

class CharacterSource : public Engine::Component {};
