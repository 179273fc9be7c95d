// The root of a humanoid NPC: its parts, the exchangeable controller that
// drives it (one at a time, a pooled object of its own), the per-NPC links
// the controllers read, and the hook an alarm reaches it through.
#pragma once

#include "core/pool_manager.h"
#include "core/slow_update_proc.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"

#include <cstdint>
#include <optional>
#include <vector>

class HitEntity;
class BaseStatusNPC;
class TalkingObject;
class WaterSensor;
class BaseNPC;

// How an NPC of the smart controller reacts to trouble.
enum class ActionType : int32_t { Coward = 0, Neutral = 1, Agressive = 2 };

enum class PhraseType : int32_t { Greeting = 0, Alarm = 1, RunOut = 2, Attack = 3 };

class SpecificNPCLinks : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> Hips;
    Engine::Ref<Engine::GameObject> Head;
    Engine::Ref<Engine::GameObject> LeftHand;
    Engine::Ref<Engine::GameObject> RightHand;
    std::vector<Engine::Ref<Engine::Collider>> ModelColliders;
    // The template of the weapon holder the fighter takes from the pool.
    Engine::Ref<Engine::GameObject> UsingWeapons;
    ActionType SmartActionType = ActionType::Coward;
    float SmartSprintTime = 2;

    void Fields(Engine::FieldVisitor& v) override;
};

// The base of every exchangeable controller.
class BaseControllerNPC : public Engine::Component {
public:
    // Its state-machine asset is given to the NPC's animator at Init.
    Engine::Ref<Engine::Animator> AnimatorWithController;

    bool IsInited() const { return isInited; }
    BaseNPC* CurrentControlledNpc() const { return currentControlledNpc.Get(); }

    virtual void Init(BaseNPC* controlledNPC);
    virtual void DeInit();

    void Fields(Engine::FieldVisitor& v) override;

protected:
    bool isInited = false;
    Engine::Ref<BaseNPC> currentControlledNpc;
};

class BaseNPC : public Engine::Component, public Game::GlobalComponent::IInitable {
public:
    enum class NPCControllerType : int32_t { None = -1, Simple = 0, Smart = 1, Pedestrian = 2 };

    struct NPCControllerLink {
        NPCControllerType ControllerType = NPCControllerType::None;
        Engine::Ref<BaseControllerNPC> Controller;
        void Fields(Engine::FieldVisitor& v) {
            v.Field("ControllerType", ControllerType);
            v.Field("Controller", Controller);
        }
    };

    static constexpr float ToCheckSectorTime = 1;

    std::vector<NPCControllerLink> Controllers;
    // The calm controller the NPC starts with and goes back to.
    NPCControllerType QuietControllerType = NPCControllerType::Simple;
    Engine::Ref<Engine::Rigidbody> NPCRigidbody;
    Engine::Ref<Engine::Animator> NPCAnimator;
    Engine::Ref<Engine::GameObject> RootModel;
    Engine::Ref<SpecificNPCLinks> SpecificNpcLinks;
    Engine::Ref<BaseStatusNPC> StatusNpc;
    Engine::Ref<TalkingObject> NPCPhrases;
    Engine::Ref<::WaterSensor> WaterSensor;

    void Awake() override;
    void FixedUpdate() override;
    void Fields(Engine::FieldVisitor& v) override;

    // Taken from the pool: the quiet controller.
    void Init() override;
    // Returned to the pool: the active controller goes back to its pool.
    void DeInit() override;

    // The NPC heard of trouble caused by the disturber: unless the disturber
    // is a friend, it turns to its fighter and takes it as a target.
    virtual void OnAlarm(HitEntity* disturber);
    virtual void ChangeController(NPCControllerType type);
    // Yields the active controller afterwards, also when nothing changed.
    virtual void ChangeController(NPCControllerType type, BaseControllerNPC*& controller);

    void DeInitCurrentController();
    void TryTalk(PhraseType type);

    BaseControllerNPC* CurrentController() const { return currentNpcController.Get(); }
    NPCControllerType CurrentControllerType() const { return currentControllerType; }

protected:
    void InitController(BaseControllerNPC* controllerTemplate);
    void SlowUpdate();

    NPCControllerType currentControllerType = NPCControllerType::None;
    Engine::Ref<BaseControllerNPC> currentNpcController;
    std::optional<Game::GlobalComponent::SlowUpdateProc> slowUpdateProc;
    float toCheckSectorTimer = 0;
};

class HumanoidNPC : public BaseNPC {
public:
    // The smash attack's animation event: the fighter's explosion. Nothing
    // with any other controller (or none).
    void Smash();
};

// Every layer but "AmbiantSound", whose objects the NPCs' obstacle sensors
// ignore: their stays are then never formed (a crowd's sound spheres and
// sights overlap every sensor near them). `cached` is a sensor's own look-up
// of the layer, -1 while it has none.
uint32_t LayersButAmbiantSound(int cached);

// The walkers' obstacle trigger in front of the body.
class DummyNPCSensor : public Engine::Component {
public:
    float counter = 0;

    bool CanMove() const { return counter <= 0; }

    void Awake() override;
    void Update() override;
    void OnTriggerStay(Engine::Collider& other) override;
    uint32_t TriggerStayLayers() const override { return LayersButAmbiantSound(ambiantSoundLayer); }

private:
    int ambiantSoundLayer = -1;
};
