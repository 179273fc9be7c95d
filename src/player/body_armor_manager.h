// The hero's body armour, which takes hits before health does.
#pragma once

#include "platform/engine.h"
#include "player/character_stat.h"

class BodyArmorManager : public Engine::Component {
public:
    CharacterStat BodyArmor{"BodyArmor", 100, 0};

    static BodyArmorManager* Instance();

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
    static inline Engine::Ref<BodyArmorManager> instance;
};
