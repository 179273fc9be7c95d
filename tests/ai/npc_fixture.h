// A small city for the humanoid NPCs: the pool, the factions, the hero and
// his access, the pick-up factory, and NPC templates with their walker,
// fighter and ragdoll, built from JSON in the test.
#pragma once

#include "ai/base_npc.h"
#include "ai/base_status_npc.h"
#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "ai/simple_humanoid_controller.h"
#include "ai/smart_humanoid_controller.h"
#include "core/pool_manager.h"
#include "platform/json.h"
#include "platform/physics.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "support/game_fixture.h"
#include "world/pick_up_manager.h"

#include <memory>
#include <string>

namespace NpcTesting {

using Engine::Vector3;
using Game::GlobalComponent::PoolManager;

// Two states driven by one bool: setting Walk moves Idle to Walk, clearing it moves back. The Walk
// clip carries a velocity of 1.4 along z, while Idle has none.
constexpr const char* kWalkerAnimator = R"({
  "parameters": [{"name": "Walk", "type": "bool"}],
  "clips": {"Idle": {"length": 1, "loop": true}, "Walk": {"length": 1, "loop": true, "velocity": [0, 0, 1.4]}},
  "layers": [{"name": "Base", "default": "Idle", "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Walk", "clip": "Walk"}],
    "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Walk", "mode": "if"}]},
                    {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Walk", "mode": "ifNot"}]}]}]
})";

// A wide set of parameters over a single Idle state with no transitions. Writing a parameter
// therefore leaves the state as it is, and the weapon tests set "Melee" and call the state hooks
// by hand instead of waiting for the animator to reach an attack.
constexpr const char* kFighterAnimator = R"({
  "parameters": [
    {"name": "Forward", "type": "float"}, {"name": "Turn", "type": "float"},
    {"name": "StrafeDir", "type": "float"}, {"name": "OnGround", "type": "bool"},
    {"name": "Strafe", "type": "bool"}, {"name": "IsMoving", "type": "bool"},
    {"name": "DoMelee", "type": "bool"}, {"name": "Melee", "type": "int"},
    {"name": "MeleeWeaponType", "type": "int"}, {"name": "RangedWeaponType", "type": "int"},
    {"name": "RangedWeaponShoot", "type": "bool"}, {"name": "RangedWeaponRecharge", "type": "bool"},
    {"name": "ForceGet", "type": "bool"}, {"name": "DeadInCar", "type": "bool"},
    {"name": "VehicleType", "type": "int"}, {"name": "StartInCar", "type": "trigger"},
    {"name": "DoSmash", "type": "bool"}],
  "clips": {"Idle": {"length": 1, "loop": true}},
  "layers": [{"name": "Base", "default": "Idle", "states": [{"name": "Idle", "clip": "Idle"}]}]
})";

// SetUp builds the world in dependency order and leaves the templates registered by name. A test
// then makes its own NPC template with NpcTemplate, takes copies of it with Spawn, and reads the
// outcome through the pool's use counts, the faction relations and the NPC's own fields.
class NpcTest : public TestSupport::GameTest {
protected:
    // The tests' content: its layer table names "BigDynamic", "SmallDynamic" and "AmbiantSound".
    Engine::RuntimeSettings Settings() const override { return TestContentSettings(); }
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore("Keep");
        data = std::make_unique<FactionData>();
        // Police starts at 0, so a crime booked against the player shows as a drop below 0. Gang
        // alone starts off negative.
        data->PlayerDefaultRelations = {
            {Faction::Gang, -20}, {Faction::Mafia, 0}, {Faction::Police, 0}, {Faction::Civilian, 0}};
        data->NpcRelationsList = {{Faction::Civilian, Faction::Police, Relations::Friendly},
                                  {Faction::Gang, Faction::Civilian, Relations::Hostile},
                                  {Faction::Gang, Faction::Gang, Relations::Friendly},
                                  {Faction::Civilian, Faction::Civilian, Relations::Friendly}};
        Engine::GameObject* managers = Make("Managers");
        // The managers' object stays inactive while components are added, so that factionData and
        // CharacterObj are already filled in when SetActive(true) below brings the managers to
        // life together.
        managers->SetActive(false);
        factions = managers->AddComponent<FactionsManager>();
        factions->factionData = data.get();
        pool = managers->AddComponent<PoolManager>();
        heroObject = Make("Hero");
        // The hero stands 50 m behind the origin, away from the spot where most tests spawn their
        // NPCs.
        heroObject->transform().SetPosition(Vector3(0, 0, -50));
        hero = heroObject->AddComponent<Player>();
        hero->Faction = Faction::Player;
        access = managers->AddComponent<PlayerManager>();
        access->CharacterObj = heroObject;
        managers->AddComponent<PlayerInteractionsManager>();
        pickUps = managers->AddComponent<PickUpManager>();
        managers->SetActive(true);
        // The hero is initialized after the managers are active, and registered with the entity
        // manager only once he is initialized.
        hero->Initialization(true);
        EntityManager::Instance().RegisterPlayer(hero);

        money = Template(R"({"name": "Money", "components": {"MoneyPickup": {}}})");
        healthPack = Template(R"({"name": "HealthPack", "components": {"HealthPickup": {"HealthPackType": 0}}})");
        healthPackMedium =
            Template(R"({"name": "HealthPackMedium", "components": {"HealthPickup": {"HealthPackType": 1}}})");
        healthPackLarge =
            Template(R"({"name": "HealthPackLarge", "components": {"HealthPickup": {"HealthPackType": 2}}})");
        armour = Template(R"({"name": "Armour", "components": {"BodyArmorPickUp": {}}})");
        // The list must be complete before RegisterTemplates runs below. It holds the PickUp
        // component of a template, not its game object.
        for (Engine::GameObject* t : {money, healthPack, healthPackMedium, healthPackLarge, armour})
            pickUps->Pickups.emplace_back(t->GetComponent<PickUp>());
        pickUps->RegisterTemplates();
        // The metarig/hips path is the same as the one under Model in NpcTemplate, so a pose can
        // be matched bone by bone. The hips have their own Rigidbody, which is where the
        // knock-down test reads the start velocity.
        ragdoll = Template(R"({"name": "TestRagdoll", "components": [{"type": "Rigidbody"}],
            "children": [{"name": "metarig", "children": [{"name": "hips", "components": [{"type": "Rigidbody"}]}]}]})");
        // Both animator controllers are registered under the names that the walker and fighter
        // templates below use in their "controller" fields.
        Engine::AnimatorController::Register(
            "TestWalkerAnimator",
            Engine::AnimatorController::FromJson(Engine::Json::Parse(kWalkerAnimator), "TestWalkerAnimator"));
        Engine::AnimatorController::Register(
            "TestFighterAnimator",
            Engine::AnimatorController::FromJson(Engine::Json::Parse(kFighterAnimator), "TestFighterAnimator"));
        // The template's Animator starts disabled and serves as the source of a controller:
        // AnimatorWithController "." points at the component on this same object. The NPC has an
        // Animator of its own, declared in NpcTemplate.
        walker = Template(R"({"name": "TestWalker", "components": [
            {"type": "Animator", "controller": "TestWalkerAnimator", "enabled": false},
            {"type": "SimpleHumanoidController", "AnimatorWithController": "."}]})");
        fighter = Template(R"({"name": "TestFighter", "components": [
            {"type": "Animator", "controller": "TestFighterAnimator", "enabled": false},
            {"type": "SmartHumanoidAnimationController"},
            {"type": "SmartHumanoidWeaponController"},
            {"type": "SmartHumanoidController", "AnimatorWithController": ".", "AnimationController": ".",
             "WeaponController": "."}]})");
    }

    // The registration name is taken from the document itself, so the JSON needs a string "name".
    // Other templates refer to the result as "@" plus that name.
    Engine::GameObject* Template(const std::string& json) {
        Engine::Json::Value doc = Engine::Json::Parse(json);
        std::string name = doc["name"].get<std::string>();
        return Rt().RegisterTemplate(doc, name);
    }

    // An NPC template: a humanoid with a walker and a fighter; `extra` adds
    // fields to the status, `linksExtra` to the links.
    Engine::GameObject* NpcTemplate(const std::string& name, Faction faction, ActionType action,
                                    const std::string& statusExtra = "", const std::string& linksExtra = "") {
        // The extras are pasted straight after a number, so a non-empty one must begin with a
        // comma, as in `, "UsingWeapons": "@TestHolder"`. An empty string leaves the JSON as it
        // is. The enum values are written as integers. QuietControllerType 0 is the number of the
        // walker's entry in Controllers, and 1 is the fighter's.
        std::string json =
            R"({"name": ")" + name + R"(", "components": [
            {"type": "Rigidbody", "constraints": 112},
            {"type": "CapsuleCollider", "height": 1.8, "radius": 0.3, "center": [0, 0.9, 0]},
            {"type": "Animator"},
            {"type": "SpecificNPCLinks", "SmartActionType": )" +
            std::to_string(static_cast<int>(action)) + linksExtra + R"(},
            {"type": "HumanoidStatusNPC", "Faction": )" +
            std::to_string(static_cast<int>(faction)) +
            R"(, "Health": {"Name": "Health", "Max": 100}, "Ragdoll": "@TestRagdoll", "RagdollDestroyTime": 5)" +
            statusExtra + R"(},
            {"type": "HumanoidNPC", "QuietControllerType": 0, "NPCRigidbody": ".", "NPCAnimator": ".",
             "RootModel": "./Model", "SpecificNpcLinks": ".", "StatusNpc": ".",
             "Controllers": [{"ControllerType": 0, "Controller": "@TestWalker"},
                             {"ControllerType": 1, "Controller": "@TestFighter"}]}],
            "children": [{"name": "Model", "children": [{"name": "metarig", "children": [{"name": "hips"}]}]}]})";
        return Template(json);
    }

    // The NPC belongs to the pool. Once it has been returned, by a death or by ReturnToPool, a
    // later Spawn may hand out the same object, so an old pointer can come to mean a new life.
    HumanoidStatusNPC* Spawn(Engine::GameObject* npcTemplate, Vector3 at) {
        return pool->GetFromPool<HumanoidStatusNPC>(npcTemplate, at);
    }
    static HumanoidNPC* Root(HitEntity* status) { return status->GetComponent<HumanoidNPC>(); }
    // Gives null while the NPC runs another controller such as the walker, so switch it to Smart
    // first. The status must sit on an object that has a HumanoidNPC.
    static SmartHumanoidController* Fighter(HitEntity* status) {
        return dynamic_cast<SmartHumanoidController*>(Root(status)->CurrentController());
    }
    float PoliceRelation() { return factions->GetPlayerRelationsValue(Faction::Police); }
    // The pool is asked by template name, so templates counted here need distinct names. A
    // template without a pool entry counts as 0, which lets a test read the number before the
    // first copy is taken. The value is the number out at this moment, not a running total.
    size_t InUse(Engine::GameObject* pickUp) const {
        const PoolManager::PoolConfig* config = pool->Config(pickUp->Name());
        return config ? static_cast<size_t>(config->ItemsInUse) : 0;
    }
    // A health drop may come in any of three sizes, so tests that only ask whether one fell add
    // them up.
    size_t HealthPacksInUse() const { return InUse(healthPack) + InUse(healthPackMedium) + InUse(healthPackLarge); }
    // Gives every placed pick-up back, so that the cap of placed ones never
    // takes a drop away while a test counts them.
    void ReturnPlacedPickUps() {
        // Empty slots and inactive pick-ups are passed over, and PlacedCount is read again on
        // every turn because returning a pick-up may change the list.
        for (size_t i = 0; i < pickUps->PlacedCount(); ++i)
            if (PickUp* p = pickUps->PlacedAt(i); p && p->GetGameObject()->ActiveSelf()) pool->ReturnToPool(p);
    }
    // Half a step is added before the cast because the cast cuts off the fraction. For 5.1 s at
    // 0.02 s the quotient may land just under 255, and without the half it would run 254 frames.
    void Seconds(double s, double dt = 0.02) { Frames(static_cast<int>(s / dt + 0.5), dt); }

    // The fixture owns the faction data. The manager gets it as a plain pointer from data.get(),
    // so it must stay alive as long as the manager uses it.
    std::unique_ptr<FactionData> data;
    // These pointers are filled by SetUp and own nothing. They are null in a constructor of a
    // derived fixture, so derived fixtures build on them after calling NpcTest::SetUp.
    FactionsManager* factions = nullptr;
    PoolManager* pool = nullptr;
    Engine::GameObject* heroObject = nullptr;
    Player* hero = nullptr;
    PlayerManager* access = nullptr;
    PickUpManager* pickUps = nullptr;
    Engine::GameObject* money = nullptr;
    Engine::GameObject* healthPack = nullptr;
    Engine::GameObject* healthPackMedium = nullptr;
    Engine::GameObject* healthPackLarge = nullptr;
    Engine::GameObject* armour = nullptr;
    Engine::GameObject* ragdoll = nullptr;
    Engine::GameObject* walker = nullptr;
    Engine::GameObject* fighter = nullptr;
};

}  // namespace NpcTesting
