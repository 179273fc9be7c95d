// The hero's body armour, which takes hits before health does, and the refills
// of armour and health from the owned armour items and health kits.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "player/character_stat.h"

namespace Game::Items {
class GameItem;
}

class BodyArmorManager : public Engine::Component, public Game::GlobalComponent::Singleton<BodyArmorManager> {
public:
    CharacterStat BodyArmor{"BodyArmor", 100, 0};

    // The recorded manager, or the first found in the open scenes.
    static BodyArmorManager* Instance() { return InstanceOrFind(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    // The amount survives scene changes through the profile, under the stat's name.
    void OnEnable() override;
    void OnDisable() override;
    // A game killed in the background keeps what was spent before it went there.
    void OnApplicationPause(bool paused) override;
    // The armour's maximum is the player's maximum health; its bar is shown
    // while some armour remains.
    void Start() override;
    // An emptied armour is refilled at once from an owned armour item.
    void Change(float amount);
    // True: one owned armour item fills the armour.
    void EnableSlider(bool value);
    // A damaged armour is filled from an owned armour item.
    void ResurrectBodyArmor();
    // A damaged hero is healed by his maximum health from an owned health kit.
    void ResurrectHealth();

private:
    // One owned item fewer, its display told; false when none is owned.
    static bool Consume(Game::Items::GameItem* item);
    // Consumes an armour item and fills the armour; false when none is owned.
    bool RefillArmor();
    void Store() const;
    void ShowDisplay();
};
