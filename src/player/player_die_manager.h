// The scene's handler of the hero's death: it darkens the screen, shows the
// death panel and a typed message, offers a rewarded resurrection, puts the
// hero back at a hospital, a police station or a port, and reports how he
// died. Also the ragdoll template chosen by the damage type that killed, and
// the debug control that kills the hero.
#pragma once

#include "combat/defence.h"
#include "core/singleton.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "quests/achievement.h"

#include <functional>
#include <string>
#include <vector>

class Player;
namespace Game::UI {
class MenuPanelManager;
}

struct RagdolChanger {
    DamageType LastHitDamageType = DamageType::Instant;
    Engine::Ref<Engine::GameObject> ChangedRagdoll;
    void Fields(Engine::FieldVisitor& v) {
        v.Field("LastHitDamageType", LastHitDamageType);
        v.Field("ChangedRagdoll", ChangedRagdoll);
    }
};

class PlayerDieManager : public Engine::Component, public Game::GlobalComponent::Singleton<PlayerDieManager> {
public:
    using DethType = Game::GlobalComponent::Qwest::SuicideAchievment::DethType;
    using PlayerDied = Engine::Event<float>;
    using PlayerResurrect = Engine::Event<float>;
    using DeathSequence = std::function<Engine::Routine()>;

    struct UILinks {
        Engine::Ref<Game::UI::MenuPanelManager> MenuManager;
        Engine::Ref<Engine::Animator> DeadPanel;
        Engine::Ref<Engine::Image> BlackScreen;
        Engine::Ref<Engine::Text> DeadMessageText;
        void Fields(Engine::FieldVisitor& v);
    };

    static constexpr float DeadEventDelay = 2;
    static constexpr float ClearAroundRadius = 160;

    UILinks Links;
    float BlackScreenLevel = 1;
    float FadeSpeed = 0.1f;
    std::string DeadMessage;
    float TextTypingDelay = 0.2f;
    float WaitingTime = 1;
    bool LostWeaponAfterDead = true;
    Engine::Ref<Engine::GameObject> HospitalRessurectPoint;
    Engine::Ref<Engine::GameObject> PoliceRessurectPoint;
    std::vector<Engine::Ref<Engine::GameObject>> Ports;
    // Read by nothing: the resurrection is free.
    int HospitalRessurectCost = 1000;
    int PoliceRessurectCost = 1000;
    bool dieInCar = false;
    std::vector<RagdolChanger> RagdolChangers;
    PlayerDied PlayerDiedEvent;
    PlayerResurrect PlayerResurrectEvent;
    bool deadEventTriggered = false;
    // A game mode's replacement for the death sequence; none: the default one.
    DeathSequence m_PlayerDieCoroutine;

    // The stored manager, else the first a scene search finds; none without one.
    static PlayerDieManager* Instance() { return InstanceOrFind(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }
    // A death cut short (the scene left mid-sequence) gives the yes/no
    // questions back, else every later one would wait for ever.
    void OnDestroy() override;
    void Fields(Engine::FieldVisitor& v) override;

    // The template of the first entry for the damage type; none without one.
    Engine::GameObject* GetSpecificRagdoll(DamageType lastDamageType) const {
        for (const RagdolChanger& c : RagdolChangers)
            if (c.LastHitDamageType == lastDamageType) return c.ChangedRagdoll.Get();
        return nullptr;
    }

    // Starts the handling of a death; nothing while one is being handled.
    void OnPlayerDie();
    Engine::Routine PlayerDieCoroutine();
    void ResetDeadEventTriggered() { deadEventTriggered = false; }
    void ResetPanel();
    void RessurectPlayer();
    // The answer to the resurrection offer: no shows a full-screen advert.
    void PayRessurectCost(bool answer);
    ::Player* player() const;
    // How the hero died, from the vehicle flag (cleared) or the last damage type.
    DethType TakeDeathType();
    // Where the hero is put back after a death of that kind; none in place.
    Engine::Transform* RessurectPlace(::Player& hero) const;

private:
    Engine::Routine DefaultDeathSequence();
    // Hold the yes/no questions back while the death message plays.
    void HoldQuestions(bool hold);

    bool holdingQuestions_ = false;
};

// Debug control: the kill key (and, in a debug build, the kill button) kills the hero.
class PlayerKiller : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> KillButton;
    Engine::KeyCode KillKey = Engine::KeyCode::KeypadMinus;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void KillPlayer();
};
