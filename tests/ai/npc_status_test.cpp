// The NPC's damageable status: the order of a hit and of a death, collision
// damage, the fall at speed, the ragdoll that takes its place, drops and loot.
#include "ai/base_status_npc.h"
#include "ai/body_part_damage_reciever.h"

#include "npc_fixture.h"
#include "platform/analytics.h"
#include "player/ragdoll_status.h"

#include <string>
#include <vector>

using namespace NpcTesting;

namespace {

// A coward beside the victim: what had happened to the victim when the alarm came.
class AlarmWitness : public HumanoidStatusNPC {
public:
    // Replaces the usual reaction with a recording, so the witness neither flees nor fights. The
    // values are read during the alarm itself, which is what lets a test tell what had happened
    // before it from what came after.
    void OnStatusAlarm(HitEntity*) override {
        ++alarms;
        if (HitEntity* v = victim.Get()) victimHealthAtAlarm = v->Health.Current;
        if (FactionsManager* f = FactionsManager::InstanceOrNull())
            policeAtAlarm = f->GetPlayerRelationsValue(Faction::Police);
    }
    // Left empty when no victim matters, as in the drowning test; the health is then not recorded.
    Engine::Ref<HitEntity> victim;
    int alarms = 0;
    // Start values that a real reading in these tests does not give. If the relation were never
    // read, 99 would not be below the police value before the hit, so a missed reading cannot pass
    // for a report.
    float victimHealthAtAlarm = -1;
    float policeAtAlarm = 99;
};
ENGINE_REGISTER(AlarmWitness);

class StatusTest : public NpcTest {
protected:
    // The base SetUp must come first, since NPC templates refer to the ragdoll, walker and fighter
    // templates it registers.
    void SetUp() override {
        NpcTest::SetUp();
        civilian = NpcTemplate("Civilian", Faction::Civilian, ActionType::Coward);
        gangster = NpcTemplate("Gangster", Faction::Gang, ActionType::Agressive);
    }
    // Builds a witness by hand instead of through the pool. The object is inactive until its
    // links, root and status are in place, and Initialization is called explicitly at the end.
    AlarmWitness* Witness(Vector3 at) {
        Engine::GameObject* go = Make("Witness");
        go->SetActive(false);
        go->transform().SetPosition(at);
        auto* links = go->AddComponent<SpecificNPCLinks>();
        // The coward type and the separate Mafia faction are set before activation, so the witness
        // starts life with them.
        links->SmartActionType = ActionType::Coward;
        go->AddComponent<BaseNPC>()->SpecificNpcLinks = links;
        auto* w = go->AddComponent<AlarmWitness>();
        w->Faction = Faction::Mafia;
        go->SetActive(true);
        w->Initialization(true);
        return w;
    }
    Engine::GameObject* civilian = nullptr;
    Engine::GameObject* gangster = nullptr;
};

// ---------------------------------------------------------------- hit and death order

struct OwnerCase {
    const char* name;
    int owner;  // 0 the player, 1 an NPC, 2 none
    // Whether the hit lowers the police's relation to the player.
    bool reported;
    // Whether a bystander gets the alarm. This needs an owner of some kind, but not the player.
    bool alarmed;
};

// The order is read from inside the alarm: health still at 100 means the damage has not landed,
// and a police value already lowered means the report was made.
TEST_F(StatusTest, AHitReportsThePlayerThenAlarmsThenHurtsByOwner) {
    const OwnerCase cases[] = {{"player", 0, true, true}, {"npc", 1, false, true}, {"none", 2, false, false}};
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner number also spaces the cases along x at 0, 30 and 60, which keeps the victim
        // and witness of one case apart from those left standing by the case before.
        HumanoidStatusNPC* victim = Spawn(civilian, Vector3(static_cast<float>(c.owner) * 30, 0, 0));
        AlarmWitness* witness = Witness(victim->transform().Position() + Vector3(2, 0, 0));
        witness->victim = victim;
        HumanoidStatusNPC* shooter = Spawn(gangster, victim->transform().Position() + Vector3(0, 0, 3));
        // The cast gives the branches of the conditional one common pointer type, as Player and
        // HumanoidStatusNPC are different classes.
        HitEntity* owner = c.owner == 0 ? static_cast<HitEntity*>(hero) : c.owner == 1 ? shooter : nullptr;
        // Read anew for every case because the player's hit lowers the relation for good, and the
        // later cases must be compared with that lowered value.
        float policeBefore = PoliceRelation();

        // Ten points against 100 health, so the victim survives and no death bookkeeping mixes
        // into the relation being measured.
        victim->OnHit(DamageType::Bullet, owner, 10, Vector3(), Vector3(), 0);

        EXPECT_EQ(PoliceRelation() < policeBefore, c.reported);
        EXPECT_EQ(witness->alarms, c.alarmed ? 1 : 0);
        if (c.alarmed) {
            EXPECT_FLOAT_EQ(witness->victimHealthAtAlarm, 100) << "the alarm comes before the damage";
            EXPECT_EQ(witness->policeAtAlarm < policeBefore, c.reported) << "the report comes before the alarm";
        }
        // Only a loss is asked for, not an amount, since the victim keeps its own Defence here.
        // Tests that check exact numbers reset Defence first.
        EXPECT_LT(victim->Health.Current, 100);
    }
}

// The handlers look at the world while the death is in progress, and the checks after OnHit look
// at it when the death is over. Together they fix the order: crime, ragdoll, DiedEvent,
// Entity_OnDie, drop, return to the pool.
TEST_F(StatusTest, ADeathBooksTheCrimeRagdollEventsDropAndPoolInOrder) {
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3(0, 0, 0));
    Engine::GameObject* npc = victim->GetGameObject();
    std::vector<std::string> order;
    float policeBefore = PoliceRelation();
    Engine::GameObject* body = nullptr;
    // The ragdoll has to be captured inside this handler, because the status has already dropped
    // its reference by the time OnHit returns.
    victim->DiedEvent.Add([&] {
        order.push_back("died");
        body = victim->CurrentRagdoll();
        EXPECT_TRUE(body) << "the ragdoll is in place before the died event";
        // One fatal hit costs exactly 2, from 0 to -2 here: the attack and the killing are both
        // booked.
        EXPECT_FLOAT_EQ(PoliceRelation(), policeBefore - 2) << "attack and crime are booked first";
    });
    victim->Entity_OnDie.Add([&](BaseStatusNPC* s) {
        order.push_back("entity");
        EXPECT_EQ(s, victim);
        EXPECT_EQ(InUse(money), 0u) << "the drop follows the event";
    });
    // 500 damage against 100 health kills with one hit. The whole death runs inside this call, so
    // the checks below need no frames in between.
    victim->OnHit(DamageType::Bullet, hero, 500, Vector3(), Vector3(0, 0, 1), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"died", "entity"}));
    EXPECT_EQ(InUse(money), 1u);
    EXPECT_FALSE(pool->IsInUse(npc)) << "the NPC went back to its pool";
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->ActiveSelf()) << "the body stays for its destroy time";
    EXPECT_FALSE(victim->CurrentRagdoll()) << "the pooled status forgets it";
    // The template's RagdollDestroyTime is 5 s. The extra 0.1 s adds five frames of 0.02 s, so the
    // check does not sit on the very frame of the return.
    Seconds(5.1);
    EXPECT_FALSE(pool->IsInUse(body));
}

// After the first hit the victim is already back in the pool, and the further calls reach it
// through the old pointer. They must add no event, crime, drop or body.
TEST_F(StatusTest, ADeathRunsOncePerLife) {
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3());
    int died = 0, entity = 0;
    victim->DiedEvent.Add([&] { ++died; });
    victim->Entity_OnDie.Add([&](BaseStatusNPC*) { ++entity; });
    victim->OnHit(DamageType::Bullet, hero, 500, Vector3(), Vector3(), 0);
    // Taken after the first death, so that the comparison below covers the repeated calls alone.
    float policeAfterDeath = PoliceRelation();
    // A second pellet of the same shot, and the contact that killed.
    victim->OnHit(DamageType::Bullet, hero, 500, Vector3(), Vector3(), 0);
    victim->OnDie();
    EXPECT_EQ(died, 1);
    EXPECT_EQ(entity, 1);
    EXPECT_FLOAT_EQ(PoliceRelation(), policeAfterDeath);
    EXPECT_EQ(InUse(money), 1u);
    EXPECT_EQ(InUse(ragdoll), 1u);
}

// Without a ragdoll the replacement reports an error, but the death must still raise its event,
// drop its money and give the NPC back.
TEST_F(StatusTest, ASpentRagdollPoolStillFinishesTheDeath) {
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3());
    // Every ragdoll copy is taken already.
    for (int i = 0; i < 100; ++i) pool->GetFromPool(ragdoll);
    // The error is announced before the hit, because it is logged inside OnHit.
    ExpectError("Current ragdoll for object");
    Engine::GameObject* npc = victim->GetGameObject();
    int entity = 0;
    victim->Entity_OnDie.Add([&](BaseStatusNPC*) { ++entity; });
    victim->OnHit(DamageType::Bullet, hero, 500, Vector3(), Vector3(), 0);
    EXPECT_EQ(entity, 1);
    EXPECT_FALSE(victim->CurrentRagdoll());
    EXPECT_FALSE(pool->IsInUse(npc));
    EXPECT_EQ(InUse(money), 1u);
}

// ---------------------------------------------------------------- ragdoll replacement

TEST_F(StatusTest, AKnockDownCopiesThePoseAndCapsTheStartVelocity) {
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3(3, 0, 4));
    // The knock-down is set up from fields rather than by a hit: 40 damage, pushed along +x.
    victim->Ragdollable = true;
    victim->LastDamage = 40;
    victim->LastHitVector = Vector3(1, 0, 0);
    Engine::Transform* hipsOfModel = victim->transform().Find("Model/metarig/hips");
    // Lifts the model's hips to (3, 1, 4) in the world. The ragdoll's own hips sit at its root by
    // default, so copying just the root position would leave them at height 0 and fail the
    // comparison below.
    hipsOfModel->SetLocalPosition(Vector3(0, 1, 0));
    victim->ReplaceOnRagdoll(true);
    Engine::GameObject* body = victim->CurrentRagdoll();
    ASSERT_TRUE(body);
    // The stored damage is cut from 40 to 30. The resulting speed of 6 along the hit vector is a
    // fifth of 30; at that ratio an uncapped 40 would have given 8.
    EXPECT_FLOAT_EQ(victim->LastDamage, 30);
    EXPECT_TRUE(Engine::Vector3::Approximately(victim->RagdollStartVelocity(), Vector3(6, 0, 0)));
    Engine::Transform* hips = victim->GetRagdollHips();
    ASSERT_TRUE(hips);
    EXPECT_TRUE(Engine::Vector3::Approximately(hips->Position(), hipsOfModel->Position()));
    EXPECT_TRUE(Engine::Vector3::Approximately(hips->GetGameObject()->GetComponent<Engine::Rigidbody>()->Velocity(),
                                               Vector3(6, 0, 0)));
    // The layer name resolves through the test content settings chosen in the fixture.
    EXPECT_EQ(hips->GetGameObject()->Layer(), Engine::LayerMask::NameToLayer("SmallDynamic"));
    // The standing NPC is switched off while its body lies in its place, though it has not died.
    EXPECT_FALSE(victim->gameObject().ActiveSelf());
    // A second request in the same frame makes no second body.
    victim->ReplaceOnRagdoll(true);
    EXPECT_EQ(InUse(ragdoll), 1u);
}

TEST_F(StatusTest, TheRagdollIsForgottenWhenItGoesBackToThePool) {
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3());
    // This knock-down leaves the NPC alive, so the reference is still held when the body is
    // returned by hand below; in a death it would have been cleared with the NPC's own return to
    // the pool.
    victim->ReplaceOnRagdoll(true);
    ASSERT_TRUE(victim->CurrentRagdoll());
    pool->ReturnToPool(victim->CurrentRagdoll());
    EXPECT_FALSE(victim->CurrentRagdoll());
}

// ---------------------------------------------------------------- collisions and speed

struct ImpactCase {
    const char* name;
    float normalSpeed;  // relative velocity along the contact normal
    // True places the contact normal along the NPC's own forward, +z, and false against it.
    bool normalAlongForward;
    bool bigDynamic;
    float damage;  // 0: nothing happens
};

// The same speed of 11.9 gives three results: nothing from the front, 23.8 (twice the speed) from
// behind, and 21.42 (1.8 times the speed) from the front by a BigDynamic body. The last case has a
// negative speed of -15 and must cost 15 health, not add it.
TEST_F(StatusTest, CollisionImpactsByDirectionLayerAndSign) {
    const ImpactCase cases[] = {
        {"11.9 in front", 11.9f, false, false, 0},
        {"11.9 from behind", 11.9f, true, false, 23.8f},
        {"11.9 by a heavy body", 11.9f, false, true, 21.42f},
        {"-15 parting", -15, true, false, 15},
    };
    int big = Engine::LayerMask::NameToLayer("BigDynamic");
    for (const ImpactCase& c : cases) {
        SCOPED_TRACE(c.name);
        HumanoidStatusNPC* victim = Spawn(civilian, Vector3());
        // A default Defence replaces the template's, so the expected figures are not reduced by
        // it.
        victim->Defence = ::Defence();
        Engine::GameObject* car = Make("Car");
        if (c.bigDynamic) car->SetLayer(big);
        auto* box = car->AddComponent<Engine::BoxCollider>();
        // The collision is put together by hand with one contact and passed straight to the
        // handler, so no physics step has to produce exactly this speed.
        Engine::Collision hit;
        hit.collider = box;
        // The NPC faces +z; a body closing along its forward hits it from behind.
        Vector3 normal = c.normalAlongForward ? Vector3(0, 0, 1) : Vector3(0, 0, -1);
        // Scaling the normal makes the velocity along it equal to normalSpeed, sign included: (0,
        // 0, 1) times -15 gives (0, 0, -15), whose part along the normal is -15.
        hit.relativeVelocity = normal * c.normalSpeed;
        Engine::ContactPoint contact;
        contact.normal = normal;
        hit.contacts.push_back(contact);
        victim->OnCollisionEnter(hit);
        if (c.damage == 0) {
            EXPECT_FLOAT_EQ(victim->Health.Current, 100);
            EXPECT_FALSE(victim->CurrentRagdoll());
        } else {
            // The tolerance absorbs float rounding in products such as 21.42, which should leave
            // 78.58.
            EXPECT_NEAR(victim->Health.Current, 100 - c.damage, 1e-3f) << "never a heal";
            EXPECT_TRUE(victim->CurrentRagdoll()) << "a strong impact knocks the NPC over";
        }
    }
}

// The jumps come at 1 s, 2 s and 3 s, and 10 m in a second is above the limit of 8. The first two
// leave the NPC standing, and by 4 s it is down.
TEST_F(StatusTest, MovingFasterThanEightFellsTheNpcOnlyAfterTwoSeconds) {
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3());
    Engine::Transform& t = victim->transform();
    // Teleported 10 m a second during the first two seconds: nothing.
    for (int s = 0; s < 2; ++s) {
        Seconds(1);
        t.SetPosition(t.Position() + Vector3(10, 0, 0));
    }
    EXPECT_FALSE(victim->CurrentRagdoll());
    Seconds(1);
    t.SetPosition(t.Position() + Vector3(10, 0, 0));
    // A further second gives the speed check time to notice the last jump, since moving the
    // transform does nothing until frames run.
    Seconds(1);
    EXPECT_TRUE(victim->CurrentRagdoll());
}

// ---------------------------------------------------------------- drops and loot

TEST_F(StatusTest, DropChancesFollowThePlayersStats) {
    using Game::Character::Stats::StatsList;
    struct DropCase {
        float chance;
        // Bounds, both inclusive, on how many of the 30 drops hold a health pack. The same bounds
        // serve for armour. For chance 25 they reach 7 to either side of the expected 15.
        size_t minPacks, maxPacks;
    };
    // 30 deaths each: 0 never drops, 50 always, 25 about half.
    const DropCase cases[] = {{0, 0, 0}, {25, 8, 22}, {50, 30, 30}};
    // DropPickup is called directly on one living NPC, so the loop needs no deaths or respawns.
    HumanoidStatusNPC* npc = Spawn(civilian, Vector3());
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.chance);
        Game::Character::Stats::StatsMas health, armor;
        health.stat = StatsList::HealthPickupChance;
        health.values = {c.chance};
        armor.stat = StatsList::BodyArmorPickupChance;
        armor.values = {c.chance};
        // Replaces the whole list for the case, and Init must follow for the hero's stats to take
        // up the new values.
        hero->stats.upgradeValues = {health, armor};
        hero->stats.Init();
        // The same seed before every case makes the counts repeatable and independent of how many
        // random numbers the previous case used.
        Engine::Random::InitState(7);
        size_t moneys = 0, packs = 0, armours = 0;
        for (int i = 0; i < 30; ++i) {
            // InUse tells what is out now, so each round is counted as a difference. The
            // differences are taken before the pick-ups are returned; these are unsigned numbers,
            // and a return in between could make them wrap around.
            size_t moneyBefore = InUse(money), packsBefore = HealthPacksInUse(), armoursBefore = InUse(armour);
            npc->DropPickup();
            moneys += InUse(money) - moneyBefore;
            packs += HealthPacksInUse() - packsBefore;
            armours += InUse(armour) - armoursBefore;
            ReturnPlacedPickUps();
        }
        EXPECT_EQ(moneys, 30u) << "money always drops";
        EXPECT_GE(packs, c.minPacks);
        EXPECT_LE(packs, c.maxPacks);
        EXPECT_GE(armours, c.minPacks);
        EXPECT_LE(armours, c.maxPacks);
    }
    size_t moneyBefore = InUse(money);
    // The last case's chance of 50, which always drops, is still in force, so an empty result here
    // comes from this flag alone.
    pickUps->m_isNotLooting = true;
    npc->DropPickup();
    EXPECT_EQ(InUse(money), moneyBefore) << "looting switched off drops nothing";
}

// The flag matters when an NPC starts a life: the first is spawned before the value is set, the
// next two after it, and the last one after it is off again.
TEST_F(StatusTest, LootContainersFollowTheRemoteFlagAndNeverShareAnId) {
    HumanoidStatusNPC* a = Spawn(civilian, Vector3());
    EXPECT_FALSE(a->Loot()) << "the flag reads false until the remote value arrives";
    Engine::Analytics::Shared().SetDefaults(Engine::Json::Parse(R"({"TVX512_loot_int": true})"), nullptr);
    HumanoidStatusNPC* b = Spawn(civilian, Vector3());
    HumanoidStatusNPC* c = Spawn(civilian, Vector3());
    ASSERT_TRUE(b->Loot());
    ASSERT_TRUE(c->Loot());
    // Both NPCs are alive at the same time, so they must hold two separate containers.
    EXPECT_NE(b->Loot(), c->Loot());
    EXPECT_EQ(b->Loot()->gameObject().Name(), b->Loot()->ID() + "'s loot");
    // With a container present the drop is listed inside it, here as a single entry.
    b->DropPickup();
    EXPECT_EQ(b->Loot()->PickUps().size(), 1u);
    // The flag goes off again: a new life keeps no container of the last one.
    Engine::Analytics::Shared().SetDefaults(Engine::Json::Parse(R"({"TVX512_loot_int": false})"), nullptr);
    // The NPC is returned so that the next Spawn can reuse a copy that had a container, which is
    // how a leftover would show.
    pool->ReturnToPool(b->GetGameObject());
    HumanoidStatusNPC* again = Spawn(civilian, Vector3());
    EXPECT_FALSE(again->Loot());
}

// ---------------------------------------------------------------- body parts and drowning

TEST_F(StatusTest, BodyPartsForwardTheirFactorButNotForMelee) {
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3());
    // With a default Defence the health falls by exactly the forwarded amount.
    victim->Defence = ::Defence();
    auto* head = Make("Head")->AddComponent<BodyPartDamageReciever>();
    // The head is a separate object, not a child of the victim; this reference is the one link
    // between them.
    head->RerouteEntity = victim;
    // The bullet is multiplied: 10 times 3 takes the health from 100 to 70. The melee hit passes
    // through as plain 10, down to 60; multiplied, it would have left 40.
    head->DamageCounter = 3;
    head->OnHit(DamageType::Bullet, nullptr, 10, Vector3(), Vector3(), 0);
    EXPECT_FLOAT_EQ(victim->Health.Current, 70);
    head->OnHit(DamageType::MeleeHit, nullptr, 10, Vector3(), Vector3(), 0);
    EXPECT_FLOAT_EQ(victim->Health.Current, 60);
}

TEST_F(StatusTest, DrowningHurtsWithoutAnOwner) {
    HumanoidStatusNPC* victim = Spawn(civilian, Vector3());
    victim->Defence = ::Defence();
    // One metre away, closer than the witness that does hear the alarm in the hit test, so
    // distance is not why it stays silent.
    AlarmWitness* witness = Witness(Vector3(1, 0, 0));
    // The first argument is kept as the last water height. The call costs 6 health and names no
    // owner, so as with an ownerless hit no alarm goes out.
    victim->Drowning(2.5f, 0.5f);
    EXPECT_FLOAT_EQ(victim->Health.Current, 94);
    EXPECT_TRUE(victim->IsInWater);
    EXPECT_FLOAT_EQ(victim->LastWaterHeight, 2.5f);
    EXPECT_EQ(witness->alarms, 0);
}

}  // namespace
