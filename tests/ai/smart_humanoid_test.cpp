// The fighter: target lists and tiers, temperament, the way back to calm,
// the ground projection, vehicles as targets, the senses and the voice.
#include "ai/smart_humanoid_controller.h"

#include "ai/npc_sensor.h"
#include "ai/talking_object.h"
#include "npc_fixture.h"
#include "platform/audio.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/driver_status.h"
#include "vehicles/vehicle_status.h"

using namespace NpcTesting;
using NPCControllerType = BaseNPC::NPCControllerType;

namespace {

// The three factions give the relations the tests need: to a gang fighter a civilian is an enemy,
// another gangster a friend and a mafioso neutral.
class FighterTest : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        gangster = NpcTemplate("Gangster", Faction::Gang, ActionType::Agressive);
        civilian = NpcTemplate("Civilian", Faction::Civilian, ActionType::Coward);
        mafioso = NpcTemplate("Mafioso", Faction::Mafia, ActionType::Coward);
    }
    // A gangster turned fighter at the origin.
    SmartHumanoidController* MakeFighter(HumanoidStatusNPC*& status, ActionType action = ActionType::Agressive) {
        // The action type is written before the switch to Smart, so the fighter starts with the
        // temperament under test. The NPC itself goes back to the caller through the reference.
        status = Spawn(gangster, Vector3());
        status->GetComponent<SpecificNPCLinks>()->SmartActionType = action;
        Root(status)->ChangeController(NPCControllerType::Smart);
        return Fighter(status);
    }
    Engine::GameObject* gangster = nullptr;
    Engine::GameObject* civilian = nullptr;
    Engine::GameObject* mafioso = nullptr;
};

// ---------------------------------------------------------------- lists and tiers

TEST_F(FighterTest, TargetTiersAndFilters) {
    HumanoidStatusNPC* self = nullptr;
    SmartHumanoidController* smart = MakeFighter(self);
    ASSERT_TRUE(smart);
    HumanoidStatusNPC* mate = Spawn(gangster, Vector3(1, 0, 0));
    // The distances work against the expected order: the neutral one is nearest at 2, the victim
    // stands at 8 and the attacker farthest at 20. A search by distance alone would fail the
    // checks below.
    HumanoidStatusNPC* neutral = Spawn(mafioso, Vector3(2, 0, 0));
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3(8, 0, 0));
    HumanoidStatusNPC* attacker = Spawn(civilian, Vector3(20, 0, 0));

    smart->AddTarget(mate, false);
    smart->AddTarget(self, false);
    EXPECT_TRUE(smart->TargetInSightSensor().empty()) << "friends and itself never enter";

    float range = 0;
    smart->AddTarget(neutral, false);
    EXPECT_EQ(smart->FindNearesEnemyTarget(range), nullptr) << "a neutral entity is no target";
    smart->IsFCKingManiac = true;
    EXPECT_EQ(smart->FindNearesEnemyTarget(range), neutral) << "but is one for a maniac";
    // The range comes back as a squared distance: the neutral stands 2 away, so it reads 4.
    EXPECT_FLOAT_EQ(range, 4);
    smart->IsFCKingManiac = false;

    // The neutral one is still listed and closer, but with the maniac flag off the search has to
    // pass over it.
    smart->AddTarget(victim, false);
    EXPECT_EQ(smart->FindNearesEnemyTarget(range), victim);
    smart->AddPersonalTarget(attacker);
    EXPECT_EQ(smart->FindNearesEnemyTarget(range), attacker) << "the personal tier comes first, however far";

    // A destroyed entity reads as absent and leaves the lists.
    Engine::DestroyImmediate(attacker->GetGameObject());
    // The search itself drops stale entries, so it has to run before the list is checked for being
    // empty.
    EXPECT_EQ(smart->FindNearesEnemyTarget(range), victim);
    EXPECT_TRUE(smart->PersonalTargets().empty());
    // A dead one leaves them too.
    victim->Dead = true;
    EXPECT_EQ(smart->FindNearesEnemyTarget(range), nullptr);
    // Being no valid target is not a reason to drop an entry: the neutral one stays listed, and
    // could be chosen again if the fighter became a maniac.
    EXPECT_EQ(smart->TargetInSightSensor().size(), 1u) << "only the neutral one is left";
}

TEST_F(FighterTest, ThePlayerIsKeptWhenHeLeavesTheSightTrigger) {
    HumanoidStatusNPC* self = nullptr;
    SmartHumanoidController* smart = MakeFighter(self);
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3(8, 0, 0));
    smart->AddTarget(hero, false);
    smart->AddTarget(victim, false);
    // The second argument says that the entity left the sight trigger. With true the civilian goes
    // but the player stays; with false the player is removed as well.
    smart->RemoveTarget(hero, true);
    smart->RemoveTarget(victim, true);
    ASSERT_EQ(smart->TargetInSightSensor().size(), 1u);
    EXPECT_EQ(smart->TargetInSightSensor()[0].Get(), hero);
    smart->RemoveTarget(hero, false);
    EXPECT_TRUE(smart->TargetInSightSensor().empty());
}

TEST_F(FighterTest, AnInactivePlayerIsReplacedByHisStandIn) {
    HumanoidStatusNPC* self = nullptr;
    SmartHumanoidController* smart = MakeFighter(self);
    smart->AddPersonalTarget(hero);
    // The player is switched off but not destroyed, so the pointer remains valid and can be
    // compared with the result.
    hero->SetEnabled(false);
    float range = 0;
    // Removed, yet it still wins this pass (the stand-in is the hero himself here).
    EXPECT_EQ(smart->FindNearesEnemyTarget(range), hero);
}

// ---------------------------------------------------------------- temperament

TEST_F(FighterTest, ANeutralAtExactlyThirtyPercentRunsAway) {
    // The limit is inclusive. At 30 health, exactly thirty percent, a neutral fighter flees, and
    // one point more makes it fight.
    struct Case {
        float health;
        ActionState state;
    };
    const Case cases[] = {{30, ActionState::RunOut}, {31, ActionState::Enemy}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        HumanoidStatusNPC* self = nullptr;
        SmartHumanoidController* smart = MakeFighter(self, ActionType::Neutral);
        self->Health.Current = c.health;
        smart->AddPersonalTarget(hero);
        // SlowUpdate is called by hand so that the state is chosen at once, without letting time
        // run and health or targets change.
        smart->SlowUpdate();
        EXPECT_EQ(smart->CurrentActionState(), c.state);
        EXPECT_EQ(smart->EnemyTarget(), hero);
    }
}

TEST_F(FighterTest, ACowardSprintsAwayThenRuns) {
    HumanoidStatusNPC* self = nullptr;
    SmartHumanoidController* smart = MakeFighter(self, ActionType::Coward);
    smart->AddPersonalTarget(hero);
    smart->SlowUpdate();
    EXPECT_EQ(smart->CurrentActionState(), ActionState::RunOut);
    EXPECT_TRUE(smart->MoveToDestination());
    EXPECT_FLOAT_EQ(smart->MoveSpeed(), 2.5f);
    // The sprint at 2.5 is over within this time, but the speed is checked only after another
    // SlowUpdate, which gives the decision a chance to lower it to 1.
    Seconds(2.5);
    smart->SlowUpdate();
    EXPECT_FLOAT_EQ(smart->MoveSpeed(), 1);
}

TEST_F(FighterTest, WithNoTargetLeftItWaitsSearchesThenCalmsDown) {
    HumanoidStatusNPC* self = Spawn(gangster, Vector3());
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3(5, 0, 0));
    // The alarm makes a fighter out of a calm NPC and sets ChangeOnDummy, which a direct
    // ChangeController leaves false. The test confirms the flag before it relies on the return to
    // Simple.
    self->OnStatusAlarm(victim);
    SmartHumanoidController* smart = Fighter(self);
    ASSERT_TRUE(smart);
    ASSERT_TRUE(smart->ChangeOnDummy());
    victim->Dead = true;
    // The 0.5 wait falls by the 0.02 physics step once per 0.5 s run: 12.5 s.
    Seconds(12.2);
    EXPECT_FLOAT_EQ(smart->SearchingStartTime, 0);
    // The checks straddle both limits. At 12.2 s the search has not begun, at 13.2 s it has, and
    // its 3 s run from about 12.5 to 15.5. So the NPC is still Smart at 15.2 s and Simple again at
    // 16.7 s.
    Seconds(1.0);
    EXPECT_GT(smart->SearchingStartTime, 12);
    Seconds(2.0);
    EXPECT_EQ(Root(self)->CurrentControllerType(), NPCControllerType::Smart) << "3 s of search";
    Seconds(1.5);
    EXPECT_EQ(Root(self)->CurrentControllerType(), NPCControllerType::Simple);
}

TEST_F(FighterTest, AHitResetsTheWaitAndAddsTheAttacker) {
    HumanoidStatusNPC* self = Spawn(gangster, Vector3());
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3(5, 0, 0));
    self->OnStatusAlarm(victim);
    SmartHumanoidController* smart = Fighter(self);
    // A nearly spent wait makes the reset visible: the hit has to bring it back to the full 0.5,
    // which puts the search off again.
    smart->BackToTargetSearching = 0.1f;
    self->OnHit(DamageType::MeleeHit, victim, 1, Vector3(), Vector3(), 0);
    EXPECT_FLOAT_EQ(smart->BackToTargetSearching, 0.5f);
    // The alarm and the hit name the same entity, and the personal list ends up with a single
    // entry for it.
    EXPECT_EQ(smart->PersonalTargets().size(), 1u);
}

// ---------------------------------------------------------------- pool reuse

TEST_F(FighterTest, AReusedFighterCarriesNothingOfItsLastNpc) {
    HumanoidStatusNPC* first = Spawn(gangster, Vector3());
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3(5, 0, 0));
    first->OnStatusAlarm(victim);
    SmartHumanoidController* smart = Fighter(first);
    Engine::GameObject* copy = smart->GetGameObject();
    // The flag and the extra target are planted so that the reuse has something to clear.
    smart->IsFCKingManiac = true;
    smart->AddTarget(hero, true);
    pool->ReturnToPool(first->GetGameObject());
    // Returning the NPC also shuts down its fighter. The component lives on in the pool, which is
    // why smart can still be read here and after the reuse.
    EXPECT_FALSE(smart->IsInited());

    // Another NPC (of another template) gets the pooled fighter copy.
    HumanoidStatusNPC* second =
        Spawn(NpcTemplate("Gangster2", Faction::Gang, ActionType::Agressive), Vector3(30, 0, 0));
    ASSERT_NE(second, first);
    Root(second)->ChangeController(NPCControllerType::Smart);
    // Without this match the checks below would look at an idle copy and prove nothing about
    // reuse.
    ASSERT_EQ(Fighter(second)->GetGameObject(), copy);
    EXPECT_TRUE(smart->PersonalTargets().empty());
    EXPECT_TRUE(smart->TargetInSightSensor().empty());
    EXPECT_TRUE(smart->SecondaryTargetInSightSensor().empty());
    EXPECT_FALSE(smart->IsFCKingManiac) << "the template's temper is back";
    EXPECT_FALSE(smart->ChangeOnDummy());
    // The first NPC's hits no longer reach it.
    first->OnHitEvent.Raise(victim);
    EXPECT_TRUE(smart->PersonalTargets().empty());
}

// ---------------------------------------------------------------- ground projection

TEST_F(FighterTest, AGroundProjectionFallsBackToTheTargetsPosition) {
    HumanoidStatusNPC* self = nullptr;
    SmartHumanoidController* smart = MakeFighter(self);
    // There is no ground yet, so the projection finds nothing below and has to give back the
    // target's own position, height 40 included.
    heroObject->transform().SetPosition(Vector3(5, 40, 5));
    EXPECT_TRUE(Engine::Vector3::Approximately(smart->ProjectionOnGround(hero, 100), Vector3(5, 40, 5)))
        << "never the world's origin";
    Engine::GameObject* ground = Make("Ground");
    // The box is 1 high and centred at -0.5, so its top lies at y = 0 and the expected point is
    // (5, 0, 5).
    ground->transform().SetPosition(Vector3(0, -0.5f, 0));
    ground->AddComponent<Engine::BoxCollider>()->SetSize(Vector3(100, 1, 100));
    // The ground was moved and sized after the last physics step. The sync makes the query see it
    // where it is now.
    Engine::Physics::SyncTransforms();
    EXPECT_TRUE(Engine::Vector3::Approximately(smart->ProjectionOnGround(hero, 100), Vector3(5, 0, 5)));
}

// ---------------------------------------------------------------- vehicles

class VehicleTargetTest : public FighterTest {
protected:
    // Builds a car 6 units away with its status and its driver on child objects. The body collider
    // is handed back because the sight sensor is given the collider and has to find the car from
    // it.
    Game::Vehicle::DrivableVehicle* Car(bool armored, Engine::Collider*& body) {
        Engine::GameObject* car = Make("Car");
        car->transform().SetPosition(Vector3(6, 0, 0));
        body = car->AddComponent<Engine::BoxCollider>();
        auto* vehicle = car->AddComponent<Game::Vehicle::DrivableVehicle>();
        Engine::GameObject* statusObject = Make("Status", &car->transform());
        auto* status = statusObject->AddComponent<Game::Vehicle::VehicleStatus>();
        // Armour and faction are set before Initialization, so the status starts up with its final
        // values.
        status->IsArmored = armored;
        status->Faction = Faction::Civilian;
        status->Initialization(true);
        Engine::GameObject* seat = Make("Seat", &car->transform());
        auto* driver = seat->AddComponent<Game::Enemy::DriverStatus>();
        driver->Faction = Faction::Civilian;
        // The second argument is the reverse of armored: a driver can be hit only in a car without
        // armour.
        driver->Init(nullptr, !armored);
        vehicle->CurrentDriver = driver;
        return vehicle;
    }
};

TEST_F(VehicleTargetTest, TheSightTriggerTakesACarOrItsExposedDriver) {
    for (bool armored : {false, true}) {
        SCOPED_TRACE(armored ? "armoured" : "exposed");
        HumanoidStatusNPC* self = nullptr;
        SmartHumanoidController* smart = MakeFighter(self);
        auto* sensor = Make("Sight")->AddComponent<NPCSensor>();
        sensor->SmartNpcController = smart;
        Engine::Collider* body = nullptr;
        Game::Vehicle::DrivableVehicle* car = Car(armored, body);
        // The trigger is called directly with the car's body, so no physics step or overlap is
        // needed. An armoured car enters the main list as its vehicle status, while an unarmoured
        // one puts only its driver on the secondary list.
        sensor->OnTriggerEnter(*body);
        if (armored) {
            ASSERT_EQ(smart->TargetInSightSensor().size(), 1u);
            EXPECT_EQ(smart->TargetInSightSensor()[0].Get(), car->GetVehicleStatus());
            EXPECT_TRUE(smart->SecondaryTargetInSightSensor().empty());
        } else {
            ASSERT_EQ(smart->SecondaryTargetInSightSensor().size(), 1u);
            EXPECT_EQ(smart->SecondaryTargetInSightSensor()[0].Get(), car->CurrentDriver.Get());
            EXPECT_TRUE(smart->TargetInSightSensor().empty());
        }
        // The fighter goes back before the next pass, so the second case starts with empty lists
        // and no rival from the first.
        pool->ReturnToPool(self->GetGameObject());
    }
}

TEST_F(VehicleTargetTest, ADriverInAnArmouredCarIsAttackedAsTheCar) {
    HumanoidStatusNPC* self = nullptr;
    SmartHumanoidController* smart = MakeFighter(self);
    Engine::Collider* body = nullptr;
    Game::Vehicle::DrivableVehicle* car = Car(true, body);
    // The driver is what goes on the list, yet the search answers with his vehicle's status. A
    // caller must not expect to get back the same entity it added.
    smart->AddTarget(car->CurrentDriver.Get(), true);
    float range = 0;
    EXPECT_EQ(smart->FindNearesEnemyTarget(range), car->GetVehicleStatus());
}

// ---------------------------------------------------------------- obstacle triggers

TEST_F(FighterTest, ObstacleTriggersMarkTheirSide) {
    HumanoidStatusNPC* self = nullptr;
    SmartHumanoidController* smart = MakeFighter(self);
    auto* left = Make("Left")->AddComponent<SmartHumanoidCollisionTrigger>();
    // The sensor type picks the flag a stay sets, so a left sensor must leave frontBlocked alone.
    left->SensorType = HumanoidSensorType::Left;
    left->HumanoidController = smart;
    Engine::GameObject* wall = Make("Wall");
    auto* wallCollider = wall->AddComponent<Engine::BoxCollider>();
    left->OnTriggerStay(*wallCollider);
    EXPECT_TRUE(smart->leftBlocked);
    EXPECT_FALSE(smart->frontBlocked);
    wall->SetLayer(Engine::LayerMask::NameToLayer("AmbiantSound"));
    // The first stay left the flag true and nothing here resets it, so it is cleared by hand;
    // otherwise the last check would see the old value.
    smart->leftBlocked = false;
    left->OnTriggerStay(*wallCollider);
    EXPECT_FALSE(smart->leftBlocked) << "ambient sound zones block nothing";
}

// Both obstacle sensors tell the physics that they ignore the stays of the
// sound layer and of no other, also before their own look-up of it.
TEST_F(FighterTest, ObstacleSensorsIgnoreTheStaysOfTheSoundLayerOnly) {
    // All bits are set but the sound layer's. If that layer were number 3, the mask would be
    // 0xFFFFFFF7.
    const uint32_t allButSound = ~(1u << Engine::LayerMask::NameToLayer("AmbiantSound"));
    Engine::GameObject* go = Make("Sensors");
    // Components added to an inactive object do not wake up, so the first two checks see the mask
    // before any start-up code has run.
    go->SetActive(false);
    auto* trigger = go->AddComponent<SmartHumanoidCollisionTrigger>();
    auto* dummy = go->AddComponent<DummyNPCSensor>();
    EXPECT_EQ(trigger->TriggerStayLayers(), allButSound);
    EXPECT_EQ(dummy->TriggerStayLayers(), allButSound);
    // Activation lets the components wake and look the layer up; the answer has to stay the same.
    go->SetActive(true);
    EXPECT_EQ(trigger->TriggerStayLayers(), allButSound);
    EXPECT_EQ(dummy->TriggerStayLayers(), allButSound);
}

// ---------------------------------------------------------------- phrases

class PhraseTest : public FighterTest {
protected:
    // The voice is built on an inactive child so that its audio source and phrases are there
    // before it wakes. Its one clip lasts 1.5 s, the length behind the times in the tests.
    TalkingObject* Voice(HumanoidStatusNPC* npc, float chance) {
        Engine::AudioClip::Create("Hey", 1.5f);
        Engine::GameObject* go = Make("Voice", &npc->transform());
        go->SetActive(false);
        go->AddComponent<Engine::AudioSource>();
        auto* voice = go->AddComponent<TalkingObject>();
        Phrase greeting;
        greeting.Type = PhraseType::Greeting;
        greeting.Clips = {"Hey"};
        greeting.ChanceToProc = chance;
        // The alarm is a copy of the greeting with the same clip and chance, and differs in type
        // alone. The greeting stays first, as a test changes it by index 0.
        Phrase alarm = greeting;
        alarm.Type = PhraseType::Alarm;
        voice->Phrases = {greeting, alarm};
        go->SetActive(true);
        Root(npc)->NPCPhrases = voice;
        return voice;
    }
};

TEST_F(PhraseTest, APhraseImposesASilenceByItsChance) {
    HumanoidStatusNPC* npc = Spawn(civilian, Vector3());
    TalkingObject* voice = Voice(npc, 1);
    float now = Engine::Time::TimeSinceStart();
    voice->TalkPhraseOfType(PhraseType::Greeting);
    EXPECT_FLOAT_EQ(voice->NextAvaibleTalkTime(), now + 3) << "a played clip silences for twice its length";
    voice->TalkPhraseOfType(PhraseType::Alarm);
    EXPECT_FLOAT_EQ(voice->NextAvaibleTalkTime(), now + 3) << "any phrase waits for the silence";
    TalkingObject* shy = Voice(Spawn(civilian, Vector3(3, 0, 0)), 0);
    // A chance of 0 could still pass on a random draw of exactly 0, so -1 makes the failure
    // certain. No frame has run since now was read, so it still serves as the base for the 1.5 s.
    shy->Phrases[0].ChanceToProc = -1;
    shy->TalkPhraseOfType(PhraseType::Greeting);
    EXPECT_FLOAT_EQ(shy->NextAvaibleTalkTime(), now + 1.5f) << "a failed chance still waits one length";
}

TEST_F(PhraseTest, OnlyACalmWalkerGreets) {
    HumanoidStatusNPC* npc = Spawn(civilian, Vector3());
    TalkingObject* voice = Voice(npc, 1);
    EXPECT_TRUE(voice->IsGreetingAvaible());
    Root(npc)->ChangeController(NPCControllerType::Smart);
    EXPECT_FALSE(voice->IsGreetingAvaible());
    // Having no controller at all must also read as not calm, and the question has to be
    // answerable in that state.
    Root(npc)->DeInitCurrentController();
    EXPECT_FALSE(voice->IsGreetingAvaible());
}

}  // namespace
