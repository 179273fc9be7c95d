// The hero's body armour, which takes hits before health does.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "player/character_stat.h"

class BodyArmorManager : public Engine::Component, public Game::GlobalComponent::Singleton<BodyArmorManager> {
public:
    CharacterStat BodyArmor{"BodyArmor", 100, 0};

    // The recorded manager, or the first found in the open scenes.
    static BodyArmorManager* Instance() { return InstanceOrFind(); }

    void Awake() override;
    // The amount survives scene changes through the profile, under the stat's name.
    void OnEnable() override;
    void OnDisable() override;
    // The armour's maximum is the player's maximum health.
    void Start() override;
    // An emptied armour is refilled at once from an owned armour item.
    void Change(float amount);

private:
    bool ConsumeArmorItem();
};
