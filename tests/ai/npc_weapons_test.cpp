// The fighter's weapons: the pooled holder, the choice by archetype, the
// attack picture, and the two state hooks that fire shots and strikes.
#include "ai/smart_humanoid_weapon_controller.h"

#include "npc_fixture.h"

using namespace NpcTesting;
using Game::Enemy::NPCMeleeHitAssistant;
using Game::Enemy::NPCShootingAssistant;
using Game::Enemy::SmartHumanoidWeaponController;
using Game::Weapons::WeaponArchetype;

namespace {

// A gun that counts the attacks it is asked for and whether the player's
// shot hook would have been told they are an NPC's.
class CountingGun : public Game::Weapons::RangedWeapon {
public:
    // The base attack is not called, so no bullet flies and no round is spent: the test sees how
    // often and for whom the gun was asked. The flag is copied during the call because it is
    // cleared again once the attack returns.
    void Attack(HitEntity*, HitEntity* victim) override {
        ++shots;
        lastVictim = victim;
        npcFlagAtShot = NPCShootingAssistant::NPCAttack;
    }
    // Answers from the separate ammo field, so a test can make the gun dry without touching its
    // magazine or reserve, which still work as in the base class.
    int AmmoCount() const override { return ammo; }
    int shots = 0;
    int ammo = 10;
    bool npcFlagAtShot = false;
    HitEntity* lastVictim = nullptr;
};
// Registration lets the templates below name this class as a component "type".
ENGINE_REGISTER(CountingGun);

// Real fists that also count the strikes they are asked for.
class CountingFists : public Game::Weapons::MeleeWeapon {
public:
    // Unlike the gun, this one passes the call on, because the tests also watch the damage
    // triggers that the real strike opens.
    void MeleeAttack(int attackState) override {
        ++strikes;
        MeleeWeapon::MeleeAttack(attackState);
    }
    int strikes = 0;
};
ENGINE_REGISTER(CountingFists);

class NpcWeaponsTest : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        // The gun is listed before the fists, so it is Weapons[0]. The trigger paths start with
        // "./Fists", so they are counted from the holder's root and not from the weapon.
        // AnimationState 0 belongs to the left hand and 1 to the right.
        Template(R"({"name": "TestHolder", "components": [{"type": "WeaponForSmartHumanoidNPC"}], "children": [
            {"name": "Gun", "components": [{"type": "CountingGun", "Archetype": 0, "AttackDelay": 0,
                "AmmoCartridgeCapacity": 10, "AmmoOutOfCartridgeCount": 20, "Damage": 7}]},
            {"name": "Fists", "components": [{"type": "CountingFists", "Archetype": 2, "AttackDelay": 0.5,
                "MeleeAnimations": [{"AnimationState": 0, "DamageTrigger": "./Fists/HandL", "AnimationLength": 1},
                                    {"AnimationState": 1, "DamageTrigger": "./Fists/HandR", "AnimationLength": 1}]}],
             "children": [
                {"name": "HandL", "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "MeleeDamageTrigger"}]},
                {"name": "HandR", "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "MeleeDamageTrigger"}]}]}]})");
        // A holder with no second weapon, for the cases where there is nothing to switch to.
        Template(R"({"name": "TestSingleGun", "components": [{"type": "WeaponForSmartHumanoidNPC"}], "children": [
            {"name": "Gun", "components": [{"type": "CountingGun", "Archetype": 0}]}]})");
        // The holder goes in through linksExtra, so the statusExtra before it must be passed as an
        // empty string.
        armed = NpcTemplate("ArmedGangster", Faction::Gang, ActionType::Agressive, "",
                            R"(, "UsingWeapons": "@TestHolder")");
        single =
            NpcTemplate("SingleGun", Faction::Gang, ActionType::Agressive, "", R"(, "UsingWeapons": "@TestSingleGun")");
    }
    // Spawns an NPC at the origin and switches it to its fighter, since the weapon controller
    // belongs to the fighter and is out of reach while the walker runs. The status comes back
    // through the second parameter.
    SmartHumanoidWeaponController* Weapons(Engine::GameObject* npcTemplate, HumanoidStatusNPC*& status) {
        status = Spawn(npcTemplate, Vector3());
        Root(status)->ChangeController(BaseNPC::NPCControllerType::Smart);
        return Fighter(status)->WeaponController.Get();
    }
    Engine::GameObject* armed = nullptr;
    Engine::GameObject* single = nullptr;
};

// Follows one holder from arming, through switching and a refused dry gun, to its return together
// with the NPC.
TEST_F(NpcWeaponsTest, TheHolderArmsTheFighterWithItsGunFirst) {
    HumanoidStatusNPC* status = nullptr;
    SmartHumanoidWeaponController* weapons = Weapons(armed, status);
    ASSERT_TRUE(weapons);
    ASSERT_EQ(weapons->Weapons.size(), 2u);
    ASSERT_TRUE(weapons->CurrentWeapon());
    EXPECT_EQ(weapons->CurrentArchetype(), WeaponArchetype::Ranged);
    EXPECT_TRUE(weapons->CurrentWeapon()->gameObject().ActiveSelf());
    EXPECT_TRUE(weapons->ActivateWeaponByType(WeaponArchetype::Melee));
    EXPECT_EQ(weapons->CurrentArchetype(), WeaponArchetype::Melee);
    // A dry gun is passed over.
    dynamic_cast<CountingGun*>(weapons->Weapons[0].Get())->ammo = 0;
    // The fists are current at this point, so the refusal means the dry gun was rejected and not
    // that it was already in hand.
    EXPECT_FALSE(weapons->ActivateWeaponByType(WeaponArchetype::Ranged));
    // Back in the pool the holder empties the list.
    Engine::GameObject* holder = weapons->CurrentInitedWeapons()->GetGameObject();
    pool->ReturnToPool(status->GetGameObject());
    // The controller's list is read after the NPC's return; the pooled object still exists, but
    // its weapons have gone back with the holder.
    EXPECT_TRUE(weapons->Weapons.empty());
    EXPECT_FALSE(pool->IsInUse(holder));
}

TEST_F(NpcWeaponsTest, ASingleDryGunIsKept) {
    HumanoidStatusNPC* status = nullptr;
    SmartHumanoidWeaponController* weapons = Weapons(single, status);
    auto* gun = dynamic_cast<CountingGun*>(weapons->CurrentWeapon());
    ASSERT_TRUE(gun);
    gun->ammo = 0;
    EXPECT_FALSE(weapons->CheckCurrentWeaponAmmoExist());
    EXPECT_FALSE(weapons->ActivateWeaponByType(WeaponArchetype::Melee));
    // Neither the empty gun nor the failed switch to melee may leave the fighter without a current
    // weapon.
    EXPECT_EQ(weapons->CurrentWeapon(), gun);
}

TEST_F(NpcWeaponsTest, TheFighterShootsFromAsFarAsItsLastListedGunReaches) {
    // Two guns with fists between them: the reach must come from the second gun, 40, and neither
    // stop at the first, 25, nor be lost at the fists.
    Template(R"({"name": "TwoGuns", "components": [{"type": "WeaponForSmartHumanoidNPC"}], "children": [
        {"name": "Near", "components": [{"type": "CountingGun", "Archetype": 0, "RangedFireDistanceNPC": 25}]},
        {"name": "Fists", "components": [{"type": "CountingFists", "Archetype": 2}]},
        {"name": "Far", "components": [{"type": "CountingGun", "Archetype": 0, "RangedFireDistanceNPC": 40}]}]})");
    Template(R"({"name": "FistsOnly", "components": [{"type": "WeaponForSmartHumanoidNPC"}], "children": [
        {"name": "Fists", "components": [{"type": "CountingFists", "Archetype": 2}]}]})");
    struct Case {
        // Also used to build the NPC template's name, such as "WithTwoGuns", so the cases register
        // under different names.
        const char* holder;
        float distance;
    } cases[] = {{"TwoGuns", 40}, {"FistsOnly", 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        Engine::GameObject* npcTemplate =
            NpcTemplate(std::string("With") + c.holder, Faction::Gang, ActionType::Agressive, "",
                        std::string(R"(, "UsingWeapons": "@)") + c.holder + "\"");
        HumanoidStatusNPC* status = nullptr;
        // Called for its effect of switching to the fighter and arming it; the returned controller
        // is not needed.
        Weapons(npcTemplate, status);
        EXPECT_FLOAT_EQ(Fighter(status)->RangeAttackDistance, c.distance);
    }
}

TEST_F(NpcWeaponsTest, TheAttackPictureFollowsTheWeapon) {
    HumanoidStatusNPC* status = nullptr;
    SmartHumanoidWeaponController* weapons = Weapons(armed, status);
    // Every weapon counts its last attack from game time 0 and waits its
    // delay (at least a second) before the first.
    Seconds(1.1);
    // The result is a reference to a record that the next call overwrites, so what is expected of
    // the idle picture must be checked before asking for the next one.
    Game::Weapons::AttackState& idle = weapons->UpdateAttackState(false);
    EXPECT_FALSE(idle.Aim);
    EXPECT_EQ(idle.RangedWeaponType, Game::Weapons::RangedWeaponType::Pistol) << "written even without attacking";
    Game::Weapons::AttackState& shooting = weapons->UpdateAttackState(true);
    EXPECT_EQ(&shooting, &idle) << "one record for every frame";
    EXPECT_TRUE(shooting.Aim);
    EXPECT_EQ(shooting.RangedAttackState, Game::Weapons::RangedAttackState::Shoot);
    EXPECT_TRUE(shooting.CanAttack);
    weapons->ActivateWeaponByType(WeaponArchetype::Melee);
    Game::Weapons::AttackState& melee = weapons->UpdateAttackState(true);
    EXPECT_FALSE(melee.Aim);
    EXPECT_TRUE(melee.CanAttack);
    // Zero is a valid strike, so any value from 0 up means that a move was chosen.
    EXPECT_GE(static_cast<int>(melee.MeleeAttackState), 0);
}

// The template gives a magazine of 10 and 20 spare rounds. Taking the gun moves 10 of them into
// the magazine, leaving 10 loaded and 10 in reserve.
TEST_F(NpcWeaponsTest, TheCurrentWeaponHurtsByItsOwnDamageAndAReusedHolderStartsFull) {
    HumanoidStatusNPC* status = nullptr;
    SmartHumanoidWeaponController* weapons = Weapons(armed, status);
    auto* gun = dynamic_cast<CountingGun*>(weapons->CurrentWeapon());
    ASSERT_TRUE(gun);
    EXPECT_EQ(gun->WeaponOwner.Get(), status);
    EXPECT_EQ(gun->AmmoInCartridgeCount(), 10) << "the magazine is loaded when the gun is taken";
    EXPECT_EQ(gun->AmmoOutOfCartridgeCount, 10);
    HumanoidStatusNPC* victim = Spawn(single, Vector3(5, 0, 0));
    const float before = victim->Health.Current;
    // The event is raised by hand because this gun's Attack does not shoot. It leads to the damage
    // handling that was attached when the gun was taken, and costs the victim the gun's 7 points.
    gun->InflictDamageEvent.Raise(gun, status, victim, Vector3(5, 1, 0), Vector3(1, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(victim->Health.Current, before - gun->Damage) << "plain damage, no stat multiplier";
    // The holder goes back with its gun's magazine in the reserve, and a
    // second fighter's copy starts with the spare rounds it first had.
    gun->AmmoOutOfCartridgeCount = 3;
    pool->ReturnToPool(status->GetGameObject());
    EXPECT_EQ(gun->AmmoInCartridgeCount(), 0);
    // The old fighter's handler must be gone, or the next owner's hits would also be booked
    // through it.
    EXPECT_FALSE(gun->InflictDamageEvent.HasListeners());
    HumanoidStatusNPC* second = nullptr;
    SmartHumanoidWeaponController* again = Weapons(armed, second);
    // The checks below mean something only for the very same gun, so the test stops here if
    // another copy was handed out.
    ASSERT_EQ(again->CurrentWeapon(), gun) << "the pooled holder is reused";
    EXPECT_EQ(gun->AmmoInCartridgeCount(), 10);
    // The 3 set above must not carry over: with the 10 put back it would make 13, and loading
    // would leave 3 instead of 10.
    EXPECT_EQ(gun->AmmoOutOfCartridgeCount, 10);
}

// The hook is a local object driven by hand with made-up state times, so the test decides exactly
// which updates fall before the 9 % mark.
TEST_F(NpcWeaponsTest, TheShootingHookWaitsNinePercentAndRestartsOnReentry) {
    HumanoidStatusNPC* status = nullptr;
    SmartHumanoidWeaponController* weapons = Weapons(armed, status);
    auto* gun = dynamic_cast<CountingGun*>(weapons->CurrentWeapon());
    // Gives the fighter its target; the hook passes no victim itself, yet the shot must arrive
    // with this one.
    weapons->Attack(hero);
    Engine::Animator& animator = *Root(status)->NPCAnimator;
    NPCShootingAssistant hook;
    Engine::AnimatorStateInfo info;
    hook.OnStateEnter(animator, info, 0);
    // All three times lie below 0.09, so none may fire.
    const float times[] = {0.02f, 0.05f, 0.08f};
    for (float t : times) {
        info.normalizedTime = t;
        hook.OnStateUpdate(animator, info, 0);
    }
    EXPECT_EQ(gun->shots, 0) << "no shot in the first 9 %";
    // 0.1 is past the mark. Of the three updates at this time two fire, so one is spent on ending
    // the wait.
    info.normalizedTime = 0.1f;
    hook.OnStateUpdate(animator, info, 0);
    hook.OnStateUpdate(animator, info, 0);
    hook.OnStateUpdate(animator, info, 0);
    EXPECT_EQ(gun->shots, 2) << "then one asked for on every update";
    EXPECT_EQ(gun->lastVictim, hero);
    EXPECT_TRUE(gun->npcFlagAtShot);
    // The flag is static and shared by all hooks; left set, it would mark a later shot of the
    // player as an NPC's.
    EXPECT_FALSE(NPCShootingAssistant::NPCAttack) << "cleared when the attack returns";
    hook.OnStateEnter(animator, info, 0);
    info.normalizedTime = 0.05f;
    // Two updates, because after a finished wait one alone might not fire. Neither may shoot at
    // 0.05 after the new entry.
    hook.OnStateUpdate(animator, info, 0);
    hook.OnStateUpdate(animator, info, 0);
    EXPECT_EQ(gun->shots, 2) << "re-entry restarts the wait";
}

// The parameter is 1 at entry and is changed to 0 before the first update, so a hook that read it
// late would strike with the left hand instead of the right.
TEST_F(NpcWeaponsTest, AMeleeVisitStrikesOnceWithTheMoveReadAtEntry) {
    HumanoidStatusNPC* status = nullptr;
    SmartHumanoidWeaponController* weapons = Weapons(armed, status);
    weapons->ActivateWeaponByType(WeaponArchetype::Melee);
    auto* fists = dynamic_cast<CountingFists*>(weapons->CurrentWeapon());
    Engine::Animator& animator = *Root(status)->NPCAnimator;
    animator.SetInteger("Melee", 1);
    NPCMeleeHitAssistant hook;
    Engine::AnimatorStateInfo info;
    hook.OnStateEnter(animator, info, 0);
    animator.SetInteger("Melee", 0);
    // Four updates within one visit to the state must still give a single strike.
    for (int i = 0; i < 4; ++i) hook.OnStateUpdate(animator, info, 0);
    EXPECT_EQ(fists->strikes, 1);
    EXPECT_EQ(hook.meleeAttackState, 1);
    // The strike read at entry is the one that opens: the right hand, a fifth into it.
    auto* left = fists->MeleeAnimations[0].DamageTrigger.Get();
    auto* right = fists->MeleeAnimations[1].DamageTrigger.Get();
    ASSERT_TRUE(left && right);
    EXPECT_EQ(right->owner.Get(), status) << "the fighter's own status, not its holder";
    // A fifth of the 1 s animation is 0.2 s, so at 0.3 s the right hand's trigger is open. After
    // one more second, 1.3 s in all, the animation is over and it must be closed.
    Seconds(0.3);
    EXPECT_TRUE(right->AttackStatus());
    EXPECT_FALSE(left->AttackStatus());
    Seconds(1);
    EXPECT_FALSE(right->AttackStatus());
    // A new entry allows a new strike, even though the parameter has stayed at 0 since the first
    // visit.
    hook.OnStateEnter(animator, info, 0);
    hook.OnStateUpdate(animator, info, 0);
    EXPECT_EQ(fists->strikes, 2);
}

TEST_F(NpcWeaponsTest, TheHooksForgetAFighterThatWentBackToThePool) {
    HumanoidStatusNPC* status = nullptr;
    SmartHumanoidWeaponController* weapons = Weapons(armed, status);
    auto* gun = dynamic_cast<CountingGun*>(weapons->CurrentWeapon());
    Engine::Animator& animator = *Root(status)->NPCAnimator;
    NPCShootingAssistant hook;
    Engine::AnimatorStateInfo info;
    hook.OnStateEnter(animator, info, 0);
    // Going back to the walker takes the fighter away while the hook is still inside the state it
    // entered with it.
    Root(status)->ChangeController(BaseNPC::NPCControllerType::Simple);
    // Far past the 9 % wait, and updated twice so that the wait would be over: the missing
    // fighter, not the timing, keeps the gun silent.
    info.normalizedTime = 0.5f;
    hook.OnStateUpdate(animator, info, 0);
    hook.OnStateUpdate(animator, info, 0);
    EXPECT_EQ(gun->shots, 0) << "no fighter, no shot";
}

}  // namespace
