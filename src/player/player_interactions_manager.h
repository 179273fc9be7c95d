// The most used way to the hero.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

class Player;

class PlayerInteractionsManager : public Engine::Component,
                                  public Game::GlobalComponent::Singleton<PlayerInteractionsManager> {
public:
    // The recorded manager, or the first found in the open scenes.
    static PlayerInteractionsManager* Instance() { return InstanceOrFind(); }

    ::Player* Player() const;

    void Awake() override;
};
