// The most used way to the hero.
#pragma once

#include "platform/engine.h"

class Player;

class PlayerInteractionsManager : public Engine::Component {
public:
    static PlayerInteractionsManager* Instance();
    static bool HasInstance() { return static_cast<bool>(instance); }

    ::Player* Player() const;

    void Awake() override;

private:
    static inline Engine::Ref<PlayerInteractionsManager> instance;
};
