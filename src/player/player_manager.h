// The scene's holder of the current player.
#pragma once

#include "platform/engine.h"

class Player;

class PlayerManager : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> CharacterObj;

    static PlayerManager* Instance();

    ::Player* Player() const { return player.Get(); }

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

private:
    Engine::Ref<::Player> player;
    static inline Engine::Ref<PlayerManager> instance;
};
