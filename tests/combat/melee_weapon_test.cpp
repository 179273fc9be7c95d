// Melee strikes: the trigger window of each strike, one hit per entity per
// strike, who is spared, the player's alarm, and strikes cut short.
#include "combat/melee_weapon.h"

#include "ai/body_part_damage_reciever.h"
#include "ai/npc_fixture.h"
#include "combat/weapon_controller.h"
#include "player/ragdoll_status.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NpcTesting;
using Game::Character::Stats::StatsList;
using Game::Character::Stats::StatsMas;
using Game::Weapons::MeleeAttackState;
using Game::Weapons::MeleeDamageTrigger;
using Game::Weapons::MeleeWeapon;
using Game::Weapons::Weapon;

namespace {

// One damage report from a weapon, kept in the order it arrived. The tests count these records to
// tell a repeated hit from one that was ignored.
struct Hit {
    HitEntity* victim;
    float piercing;
};

class MeleeTest : public NpcTest {
protected:
    void SetAttackSpeed(float speed) {
        // The whole upgrade table is replaced by a single row, so an earlier speed leaves nothing
        // behind. Its six values are equal, so the speed does not depend on which of them is read.
        hero->stats.upgradeValues = {StatsMas{"", StatsList::MeleeWeaponAttackSpeed, std::vector<float>(6, speed), 0}};
    }

    // Fists on `owner` with two punches on hand triggers; each strike `length` long.
    MeleeWeapon* Fists(HitEntity* owner, float length = 1, float delay = 0.5f) {
        Engine::GameObject* weaponObject = Make("Fists", &owner->transform());
        // The object stays inactive while the strikes are filled in, so the weapon is activated
        // and initialised with its full list. The hands hang from the owner, not from the weapon,
        // so switching off the weapon's object does not switch off theirs.
        weaponObject->SetActive(false);
        auto* fists = weaponObject->AddComponent<MeleeWeapon>();
        fists->AttackDelay = delay;
        fists->Damage = 10;
        for (int hand = 0; hand < 2; ++hand) {
            Engine::GameObject* handObject = Make(hand ? "HandR" : "HandL", &owner->transform());
            handObject->transform().SetLocalPosition({0, 1, 0.5f});
            auto* box = handObject->AddComponent<Engine::BoxCollider>();
            box->SetIsTrigger(true);
            Game::Weapons::MeleeAnim strike;
            // Entry 0 is the left punch and entry 1 the right. Trigger() picks a hand by that
            // index, so the order must stay.
            strike.AnimationState = hand ? MeleeAttackState::PunchRight1 : MeleeAttackState::PunchLeft1;
            strike.DamageTrigger = handObject->AddComponent<MeleeDamageTrigger>();
            strike.AnimationLength = length;
            fists->MeleeAnimations.push_back(strike);
        }
        weaponObject->SetActive(true);
        fists->Init();
        // The handler records the hit, then passes it to the victim with the weapon's damage, so a
        // test can check both the number of hits and the health they cost.
        fists->InflictDamageEvent.Set(
            [this](Weapon* weapon, HitEntity* by, HitEntity* victim, Vector3 at, Vector3 dir, float piercing) {
                hits.push_back({victim, piercing});
                victim->OnHit(weapon->WeaponDamageType, by, weapon->Damage, at, dir, piercing);
            });
        return fists;
    }
    static MeleeDamageTrigger* Trigger(MeleeWeapon* fists, size_t i) {
        return fists->MeleeAnimations[i].DamageTrigger.Get();
    }
    HitEntity* Entity(const char* name, Faction faction, Vector3 at = {0, 1, 1}) {
        Engine::GameObject* go = Make(name);
        go->transform().SetPosition(at);
        go->AddComponent<Engine::BoxCollider>();
        auto* entity = go->AddComponent<HitEntity>();
        entity->Faction = faction;
        entity->Initialization(true);
        return entity;
    }
    int HitsOn(const HitEntity* victim) const {
        int n = 0;
        // Victims are compared by address, so a hit through a body part counts for the entity it
        // was rerouted to.
        for (const Hit& h : hits) n += h.victim == victim;
        return n;
    }

    std::vector<Hit> hits;
};

TEST_F(MeleeTest, TheTriggerOpensAtAFifthOfTheStrikeAndClosesAtItsEndScaledByTheStat) {
    struct Case {
        float speed, opens, closes, delay;
    };
    // The strike is 1 s long and the delay 0.5 s as designed; both are divided by the speed. At
    // speed 2 the strike lasts 0.5 s, so the window opens at 0.5 / 5 = 0.1 s and closes at 0.5 s,
    // and the delay becomes 0.25 s.
    for (Case c : {Case{1, 0.2f, 1.0f, 0.5f}, Case{2, 0.1f, 0.5f, 0.25f}}) {
        SCOPED_TRACE(c.speed);
        SetAttackSpeed(c.speed);
        MeleeWeapon* fists = Fists(hero);
        EXPECT_FLOAT_EQ(fists->AttackDelay, c.delay);
        MeleeDamageTrigger* left = Trigger(fists, 0);
        MeleeDamageTrigger* right = Trigger(fists, 1);
        fists->MeleeAttack(static_cast<int>(MeleeAttackState::PunchLeft1));
        EXPECT_EQ(fists->GetMeleeAttackState(), static_cast<int>(MeleeAttackState::Idle)) << "cooldown from the strike";
        // Each edge is sampled 0.02 s before and after it, to leave room for the frame step. At
        // speed 1 the samples fall at 0.18, 0.22, 0.98 and 1.02 s after the strike.
        Seconds(c.opens - 0.02);
        EXPECT_FALSE(left->AttackStatus());
        Seconds(0.04);
        EXPECT_TRUE(left->AttackStatus());
        EXPECT_FALSE(right->AttackStatus()) << "only the strike played opens";
        Seconds(c.closes - c.opens - 0.04);
        EXPECT_TRUE(left->AttackStatus());
        Seconds(0.04);
        EXPECT_FALSE(left->AttackStatus());
        // The hero keeps these fists as a child, so they are switched off and left to run out
        // before the next case adds another pair.
        fists->gameObject().SetActive(false);
        Seconds(1);
    }
}

TEST_F(MeleeTest, ASlowerStatNeverUndoesFasterTimingsAndAZeroStatIsIgnored) {
    SetAttackSpeed(2);
    MeleeWeapon* fists = Fists(hero);
    // Speed 1 would bring the delay back to 0.5 s, but the shorter 0.25 s already reached is kept.
    SetAttackSpeed(1);
    fists->UpdateStats(hero);
    EXPECT_FLOAT_EQ(fists->AttackDelay, 0.25f);
    EXPECT_FLOAT_EQ(fists->MeleeAnimations[0].AnimationLength, 0.5f);
    // A faster stat scales the designed values, not the ones already scaled: 0.5 / 4 = 0.125 s,
    // where dividing the current 0.25 s again would give 0.0625 s.
    SetAttackSpeed(4);
    fists->UpdateStats(hero);
    EXPECT_FLOAT_EQ(fists->AttackDelay, 0.125f);
    EXPECT_FLOAT_EQ(fists->MeleeAnimations[1].AnimationLength, 0.25f);

    // A hero without a speed row reads 0: the windows stay as designed.
    hero->stats.upgradeValues.clear();
    MeleeWeapon* unscaled = Fists(hero);
    EXPECT_FLOAT_EQ(unscaled->AttackDelay, 0.5f);
    EXPECT_FLOAT_EQ(unscaled->MeleeAnimations[0].AnimationLength, 1);
}

TEST_F(MeleeTest, EachEntityIsHitOncePerStrikeAndOnlyEnemiesAre) {
    HitEntity* gangster = Entity("Owner", Faction::Gang, {0, 0, 0});
    MeleeWeapon* fists = Fists(gangster);
    MeleeDamageTrigger* hand = Trigger(fists, 0);
    // Nobody assigned the owner by hand: setting up the weapon under the gangster passed it on to
    // the trigger.
    EXPECT_EQ(hand->owner.Get(), gangster);
    HitEntity* civilian = Entity("Civilian", Faction::Civilian);
    HitEntity* friendGang = Entity("Friend", Faction::Gang);
    // A body part of the enemy and of the owner, and a collider of nobody.
    Engine::GameObject* arm = Make("Arm");
    auto* armCollider = arm->AddComponent<Engine::BoxCollider>();
    arm->AddComponent<BodyPartDamageReciever>()->RerouteEntity = civilian;
    Engine::GameObject* ownArm = Make("OwnArm");
    auto* ownArmCollider = ownArm->AddComponent<Engine::BoxCollider>();
    ownArm->AddComponent<BodyPartDamageReciever>()->RerouteEntity = gangster;
    auto* wall = Make("Wall")->AddComponent<Engine::BoxCollider>();

    // The colliders are handed to the trigger directly, without physics, so the order of contacts
    // is fixed. The arm comes first and marks the civilian as hit; the civilian's own collider and
    // the second touch of the arm are then repeats.
    hand->SetAttackStatus(true);
    hand->OnTriggerEnter(*armCollider);
    hand->OnTriggerEnter(*civilian->GetComponent<Engine::Collider>());
    hand->OnTriggerEnter(*armCollider);
    hand->OnTriggerEnter(*friendGang->GetComponent<Engine::Collider>());
    hand->OnTriggerEnter(*ownArmCollider);
    hand->OnTriggerEnter(*gangster->GetComponent<Engine::Collider>());
    hand->OnTriggerEnter(*wall);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].victim, civilian) << "the body part stands for its entity";
    EXPECT_EQ(hits[0].piercing, 0);
    // One hit of 10 leaves 90. A second hit in the same strike would leave 80.
    EXPECT_FLOAT_EQ(civilian->Health.Current, 90);
    EXPECT_FLOAT_EQ(friendGang->Health.Current, friendGang->Health.Max);

    // The next strike opens the trigger again and hurts again.
    hand->SetAttackStatus(false);
    hand->SetAttackStatus(true);
    hand->OnTriggerEnter(*civilian->GetComponent<Engine::Collider>());
    EXPECT_EQ(HitsOn(civilian), 2);
}

// Head and chest are separate colliders whose receivers point to the same status, so the
// once-per-strike rule has to compare the status and not the collider that was touched.
TEST_F(MeleeTest, ABoneOfAKnockedDownBodyStandsForTheBody) {
    HitEntity* gangster = Entity("Owner", Faction::Gang, {0, 0, 0});
    MeleeDamageTrigger* hand = Trigger(Fists(gangster), 1);
    Engine::GameObject* body = Make("Body");
    auto* status = body->AddComponent<RagdollStatus>();
    status->Faction = Faction::Civilian;
    Engine::GameObject* head = Make("head", &body->transform());
    auto* headCollider = head->AddComponent<Engine::BoxCollider>();
    head->AddComponent<RagdollDamageReciever>()->RdStatus = status;
    Engine::GameObject* chest = Make("chest", &body->transform());
    auto* chestCollider = chest->AddComponent<Engine::BoxCollider>();
    chest->AddComponent<RagdollDamageReciever>()->RdStatus = status;
    hand->SetAttackStatus(true);
    hand->OnTriggerEnter(*headCollider);
    hand->OnTriggerEnter(*chestCollider);
    ASSERT_EQ(hits.size(), 1u) << "one hit for the whole body";
    EXPECT_EQ(hits[0].victim, status);
}

TEST_F(MeleeTest, APlayerSwingRaisesTheAlarmEvenWhenNothingIsHit) {
    SetAttackSpeed(1);
    MeleeWeapon* fists = Fists(hero);
    EXPECT_EQ(EntityManager::Instance().OverallCallerCount(), 0u);
    // The fists hold only the two punches, so this kick matches no entry and has no trigger to
    // open. The alarm therefore cannot depend on finding the strike.
    fists->MeleeAttack(static_cast<int>(MeleeAttackState::HighKickRight1));
    EXPECT_EQ(EntityManager::Instance().OverallCallerCount(), 1u) << "an unknown strike still alarms";

    HitEntity* gangster = Entity("Owner", Faction::Gang, {5, 0, 0});
    MeleeWeapon* npcFists = Fists(gangster);
    npcFists->MeleeAttack(static_cast<int>(MeleeAttackState::PunchLeft1));
    EXPECT_EQ(EntityManager::Instance().OverallCallerCount(), 1u) << "an NPC's swing raises none";
}

TEST_F(MeleeTest, AStrikeCutShortLeavesNoTriggerOpen) {
    SetAttackSpeed(1);
    MeleeWeapon* fists = Fists(hero);
    MeleeDamageTrigger* left = Trigger(fists, 0);
    // Hidden while open: the closing sequence is lost with the weapon's object.
    fists->MeleeAttack(static_cast<int>(MeleeAttackState::PunchLeft1));
    // Half a second is inside the window of 0.2 to 1 s, so the trigger is open when the weapon is
    // hidden.
    Seconds(0.5);
    ASSERT_TRUE(left->AttackStatus());
    fists->gameObject().SetActive(false);
    // The hand's object is still active, as it is no child of the weapon. The trigger has to be
    // closed explicitly, or it would go on hurting whoever touches it.
    EXPECT_FALSE(left->AttackStatus());
    fists->gameObject().SetActive(true);
    Seconds(1);
    EXPECT_FALSE(left->AttackStatus());

    // Put away before the window opens and taken again: nothing opens later.
    Seconds(1);
    fists->MeleeAttack(static_cast<int>(MeleeAttackState::PunchLeft1));
    Seconds(0.1);
    // The weapon is put away 0.1 s into the strike, before the opening at 0.2 s. Init then brings
    // the hands back, and the check comes 0.4 s after the strike, when a surviving sequence would
    // have the trigger open.
    fists->DeInit();
    EXPECT_FALSE(left->gameObject().ActiveSelf());
    fists->Init();
    EXPECT_TRUE(left->gameObject().ActiveSelf());
    Seconds(0.3);
    EXPECT_FALSE(left->AttackStatus());
}

TEST_F(MeleeTest, DamageFollowsTheWeaponIntoEveryTrigger) {
    MeleeWeapon* fists = Fists(hero);
    // Each trigger holds a damage value of its own, so a change on the weapon has to be copied to
    // all of its strikes.
    fists->SetDamage(42);
    EXPECT_EQ(Trigger(fists, 0)->Damage, 42);
    EXPECT_EQ(Trigger(fists, 1)->Damage, 42);
}

TEST_F(MeleeTest, ThePlayersMeleeStateStrikesOncePerVisitWithTheMoveReadAtEntry) {
    SetAttackSpeed(1);
    MeleeWeapon* fists = Fists(hero);
    auto* holder = heroObject->AddComponent<Game::Weapons::WeaponController>();
    // The weapon is made current by hand, without a weapon set. The hook gets only the animator
    // and has to find this controller from it.
    holder->currentWeapon = fists;
    auto* animator = heroObject->AddComponent<Engine::Animator>();
    animator->SetController(
        Engine::AnimatorController::FromJson(Engine::Json::Parse(R"({"parameters": [{"name": "Melee", "type": "int"}],
            "clips": {"Idle": {"length": 1, "loop": true}},
            "layers": [{"name": "Base", "default": "Idle", "states": [{"name": "Idle", "clip": "Idle"}]}]})"),
                                             "HeroMelee"));
    animator->SetInteger("Melee", static_cast<int>(MeleeAttackState::PunchRight1));
    Game::Weapons::MeleeHitAssistant hook;
    Engine::AnimatorStateInfo info;
    hook.OnStateEnter(*animator, info, 0);
    // The parameter changes between entry and the first update. If the updates read it again, the
    // left hand would open instead of the right.
    animator->SetInteger("Melee", static_cast<int>(MeleeAttackState::PunchLeft1));
    for (int i = 0; i < 3; ++i) hook.OnStateUpdate(*animator, info, 0);
    EXPECT_EQ(hook.weaponController.Get(), holder);
    // A 1 s strike opens at 0.2 s, so after 0.3 s the chosen hand is open.
    Seconds(0.3);
    EXPECT_TRUE(Trigger(fists, 1)->AttackStatus()) << "the right hand, read at entry";
    EXPECT_FALSE(Trigger(fists, 0)->AttackStatus());
}

}  // namespace
