// The components the game's developers use while building and testing it:
// the cheat panel, the frame-rate overlay, a component that damages or knocks
// down an entity, and a transform copier.
#pragma once

#include "platform/engine.h"

#include <string>

class HitEntity;
class MiniMap;
class Player;

namespace Game::GlobalComponent {

// The buttons of the developers' cheat panel call these by name.
class CheatManager : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> cheatPanel;
    int expForAdd = 1000000;
    int healthForAdd = 1000000;
    int moneyForAdd = 1000000;
    int GemsForAdd = 10000;
    int m_StaticMask = 0;
    Engine::Ref<::Player> player;
    Engine::Ref<::MiniMap> miniMap;

    // The panel shows only in a development build.
    void Awake() override;
    void Start() override;
    void Fields(Engine::FieldVisitor& v) override;

    void AddExperience();
    void AddHealth();
    void ResetStamina();
    void AddMoney();
    void GetWeapon();
    void AddGems();
    void CompleteTask();
    // Drops the player from 800 m above the user's map mark onto the static ground.
    void Teleport();
};

class DebugController : public Engine::Component {
public:
    bool DebugMode = false;
    bool AdvancedMode = false;
    float _timeFps = 0;
    float _framesCount = 0;
    float _fps = 0;

    void Update() override;
    void OnGUI() override;
    void Fields(Engine::FieldVisitor& v) override;
    // What the overlay shows now.
    std::string Text() const;
};

class TestsHelper : public Engine::Component {
public:
    Engine::Ref<HitEntity> CurrentHitEntity;
    float dmg = 0;
    bool damage = false, CanWakeUp = false, ragdoll = false, adsReset = false;

    // Falls back to the player when no entity is set.
    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override;

    void SetDamage();
    void ChangeOnRagdoll();
    void HelpfulAds();
};

class TransformTweaker : public Engine::Component {
public:
    Engine::Ref<Engine::Transform> TargetTransform;
    Engine::Ref<Engine::Transform> ChangeableTransform;
    bool recursive = false;
    bool copyLocalValue = false;
    int howDeep = 0;
    bool copyPosition = false, copyRotation = false, copyScale = false;
    bool tweak = false;
    int counterDepth = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void Tweak();

private:
    void Copy(const Engine::Transform& from, Engine::Transform& to, int depth);
};

}  // namespace Game::GlobalComponent
