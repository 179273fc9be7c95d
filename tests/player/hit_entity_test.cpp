/*
 * Drives HitEntity through hits, deaths and new lives, and checks health, armour, owned items and
 * the order of the events raised. The fixture builds plain entities or a full hero with managers,
 * and its listeners, quest receiver and blood effect write short words into one shared call log.
 * The tests compare that log as a joined string, so a change in the order of steps fails even when
 * the numbers still match. Tables of cases cover the damage steps and Die, while single tests
 * cover item use, refusals, resurrection and initialization. Set-up must precede the clearing of
 * the log, and the hit must follow it.
 */
#include "player/hit_entity.h"

#include "ai/entity_manager.h"
#include "combat/hit_effects.h"
#include "core/persistant_data.h"
#include "player/body_armor_manager.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "quests/game_event_manager.h"
#include "support/game_fixture.h"
#include "ui/game_item.h"
#include "ui/player_equipment_item_display.h"
#include "ui/shop_manager.h"
#include "world/pick_up_manager.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using Game::GlobalComponent::Qwest::GameEventManager;
using Game::GlobalComponent::Qwest::IEvent;

using Engine::Vector3;
using Game::Items::GameItem;

namespace {

// Returns the shared list by reference, so listeners, receiver and effect append to one sequence
// and their relative order can be compared.
std::vector<std::string>& Calls() { return TestSupport::CallLog::Calls(); }

// Keeps the victim and killer of the latest kill, and logs its own word so its turn before the
// hub's listeners is visible.
struct RecordingReceiver : IEvent {
    HitEntity* victim = nullptr;
    HitEntity* killer = nullptr;
    void NpcKilledEvent(Vector3, Faction, HitEntity* v, HitEntity* k) override {
        victim = v;
        killer = k;
        Calls().push_back("receiver");
    }
};

// Replaces the visible effect with a log entry, which shows where in a hit the effect is emitted.
struct RecordingBlood : BloodHitEffect {
    void Emit(Vector3) override { Calls().push_back("effect"); }
};

constexpr int kHealthKitId = 7;
constexpr int kArmorItemId = 8;

class HitEntityTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        hub = Make("Hub")->AddComponent<GameEventManager>();
        // The hub holds a plain pointer to a member of this fixture, so TearDown takes it back
        // before the fixture goes away.
        hub->SetEvent(&receiver);
        hub->NpcKilledEvent.Add([](Vector3, Faction, HitEntity*, HitEntity*) { Calls().push_back("listeners"); });
        Make("Blood")->AddComponent<RecordingBlood>();
    }
    void TearDown() override {
        // The hub pointer is null in the test that destroys the hub, hence the check.
        if (hub) hub->SetEvent(nullptr);
        // The armour is stored when its manager goes, while the store is still there.
        if (Engine::GameObject* m = managers.Get()) Engine::DestroyImmediate(m);
        EngineTest::TearDown();
    }

    // Order matters here. Max is set first because Initialization(true) fills health up to it, and
    // the listeners come last because Initialization drops the died listeners. Damage is logged as
    // a whole number, cut off after the decimal point.
    HitEntity* Entity(HitEntity* e, float health = 100) {
        e->Health.Max = health;
        e->Initialization(true);
        e->OnHitEvent.Add([](HitEntity*) { Calls().push_back("hit"); });
        e->DamageEvent.Add([](float d, HitEntity*) { Calls().push_back("damage " + std::to_string(int(d))); });
        e->DiedEvent.Add([] { Calls().push_back("died"); });
        return e;
    }
    HitEntity* Npc() { return Entity(Make("Npc")->AddComponent<HitEntity>()); }

    // The scene's hero, with its armour and the pick-up items of the shop.
    Player* Hero(float armour, int kits, bool kitsInGems = false) {
        Engine::GameObject* heroObject = Make("Hero");
        Player* player = heroObject->AddComponent<Player>();
        managers = Make("Managers");
        // The object stays inactive while its managers are added and CharacterObj is assigned, so
        // they are switched on together with the hero already known.
        managers->SetActive(false);
        managers->AddComponent<PlayerManager>()->CharacterObj = heroObject;
        managers->AddComponent<PlayerInteractionsManager>();
        BodyArmorManager* armourManager = managers->AddComponent<BodyArmorManager>();
        PickUpManager* pickUps = managers->AddComponent<PickUpManager>();
        managers->SetActive(true);
        GameItem* kit = Make("HealthKit")->AddComponent<GameItem>();
        kit->ID = kHealthKitId;
        // One flag sets both the price kind of the kit and, below, the table in which the kits are
        // counted. The two must agree, or the kits would be stored where the hero's kit lookup
        // doesn't count them.
        kit->ShopVariables.gemPrice = kitsInGems;
        GameItem* armourItem = Make("BodyArmor")->AddComponent<GameItem>();
        armourItem->ID = kArmorItemId;
        pickUps->HealthKitGameItem = kit;
        pickUps->BodyArmorGameItem = armourItem;
        armourManager->BodyArmor.Setup(armour, 100);
        ShopManager::SetBIValue(kHealthKitId, kits, kitsInGems);
        // The hero's health comes from its upgrade table.
        player->stats.upgradeValues.push_back(
            {"Health", Game::Character::Stats::StatsList::Health, std::vector<float>(6, 100.0f)});
        Entity(player);
        return player;
    }

    GameEventManager* hub = nullptr;
    // Filled by Hero only. In tests with plain entities it stays empty and TearDown skips the
    // destruction.
    Engine::Ref<Engine::GameObject> managers;
    RecordingReceiver receiver;
};

std::string Joined() { return TestSupport::CallLog::Joined(); }

// ---------------------------------------------------------------- the hit pipeline

struct HitCase {
    std::string name;
    DamageType type;
    float damage;
    // Empty means that the entity's defence is left as it was created, which differs from
    // explicitly setting a value.
    std::optional<float> defence;  // of the hit's type
    float piercing;
    bool immortal;
    bool player;
    float armour;  // player only
    int kits;      // player only
    float health;
    float armourAfter;
    int kitsAfter;
    // The damage after defence but before armour or a health kit, so it can be 30 while health
    // doesn't move.
    float lastDamage;
    // The expected call log, joined by spaces in the order the calls were made.
    std::string events;
};

// Lets the test framework print a case by its name instead of dumping its bytes.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class HitPipeline : public HitEntityTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitPipeline, HealthArmourKitsAndEventOrder) {
    const HitCase& c = GetParam();
    HitEntity* target = c.player ? Hero(c.armour, c.kits) : Npc();
    // Defence is set for the hit's own type and after initialization, so the hit meets exactly
    // this value.
    if (c.defence) target->Defence.SetValue(c.type, *c.defence);
    target->Immortal = c.immortal;
    HitEntity* shooter = Npc();
    // Drops whatever set-up logged, so the comparison below holds this hit's events alone.
    Calls().clear();

    target->OnHit(c.type, shooter, c.damage, Vector3(1, 2, 3), Vector3(0, 0, 1), c.piercing);

    EXPECT_FLOAT_EQ(target->Health.Current, c.health);
    EXPECT_NEAR(target->LastDamage, c.lastDamage, 1e-4f);
    // The owner, type and direction are recorded in every case of the table, even when the target
    // is immortal or the damage is fully blocked.
    EXPECT_EQ(target->LastHitOwner.Get(), shooter);
    EXPECT_EQ(target->LastDamageType, c.type);
    EXPECT_EQ(target->LastHitVector, Vector3(0, 0, 1));
    EXPECT_EQ(Joined(), c.events);
    // The armour manager is created by Hero, so for a plain entity there would be no instance to
    // ask.
    if (c.player) {
        EXPECT_FLOAT_EQ(BodyArmorManager::Instance()->BodyArmor.Current, c.armourAfter);
        EXPECT_EQ(ShopManager::GetBIValue(kHealthKitId, false), c.kitsAfter);
    }
}

// The listeners on the hit run first, then those on the damage, and the effect comes last. In a
// kill, the death events fall between hit and damage.
const std::string kHit = "hit damage 30 effect";
const std::string kKill = "hit died receiver listeners damage 150 effect";
// The hero's own death raises his died event but books no NPC kill.
const std::string kHeroKill = "hit died damage 150 effect";

// Piercing is subtracted from defence, not below zero: 10 damage against 0.3 with 0.1 piercing is
// 10 * (1 - 0.2) = 8, while 0.5 piercing leaves the full 10. Armour works on the reduced damage:
// 30 at 0.5 defence takes 15, so 50 becomes 35. Armour of 10 still absorbs a hit of 30 whole and
// ends at 0. A fatal bullet or melee hit spends one kit and leaves health at 100, but a fatal
// explosion doesn't touch the kits.
const std::vector<HitCase> kHitCases = {
    {"PlainBullet", DamageType::Bullet, 30, {}, 0, false, false, 0, 0, 70, 0, 0, 30, kHit},
    {"DefenceLessPiercing", DamageType::Bullet, 10, 0.3f, 0.1f, false, false, 0, 0, 92, 0, 0, 8, "hit damage 8 effect"},
    {"PiercingAboveDefence", DamageType::Bullet, 10, 0.3f, 0.5f, false, false, 0, 0, 90, 0, 0, 10,
     "hit damage 10 effect"},
    {"DefenceOfOtherTypeIgnored", DamageType::Energy, 30, {}, 0, false, false, 0, 0, 70, 0, 0, 30, kHit},
    {"FullDefenceBlocks", DamageType::Explosion, 30, 1.0f, 0, false, false, 0, 0, 100, 0, 0, 0, "hit damage 0 effect"},
    {"ImmortalRecordsAndShowsOnly", DamageType::Bullet, 50, 0.2f, 0, true, false, 0, 0, 100, 0, 0, 40, "effect"},
    {"KillingHitOrder", DamageType::Bullet, 150, {}, 0, false, false, 0, 0, 0, 0, 0, 150, kKill},
    {"ArmourTakesMelee", DamageType::MeleeHit, 30, {}, 0, false, true, 50, 0, 100, 20, 0, 30, kHit},
    {"ArmourTakesBullet", DamageType::Bullet, 30, {}, 0, false, true, 50, 0, 100, 20, 0, 30, kHit},
    {"ArmourTakesExplosion", DamageType::Explosion, 30, {}, 0, false, true, 50, 0, 100, 20, 0, 30, kHit},
    {"ArmourTakesCollision", DamageType::Collision, 30, {}, 0, false, true, 50, 0, 100, 20, 0, 30, kHit},
    {"ArmourTakesEnergy", DamageType::Energy, 30, {}, 0, false, true, 50, 0, 100, 20, 0, 30, kHit},
    {"WaterSkipsArmour", DamageType::Water, 30, {}, 0, false, true, 50, 0, 70, 50, 0, 30, kHit},
    {"InstantSkipsArmour", DamageType::Instant, 30, {}, 0, false, true, 50, 0, 70, 50, 0, 30, kHit},
    {"ArmourTakesAllHoweverLittleIsLeft", DamageType::Bullet, 30, {}, 0, false, true, 10, 0, 100, 0, 0, 30, kHit},
    {"ArmourAfterDefence", DamageType::Bullet, 30, 0.5f, 0, false, true, 50, 0, 100, 35, 0, 15, "hit damage 15 effect"},
    {"HealthKitSavesFromBullet",
     DamageType::Bullet,
     150,
     {},
     0,
     false,
     true,
     0,
     1,
     100,
     0,
     0,
     150,
     "hit damage 150 effect"},
    {"HealthKitSavesFromMelee",
     DamageType::MeleeHit,
     150,
     {},
     0,
     false,
     true,
     0,
     2,
     100,
     0,
     1,
     150,
     "hit damage 150 effect"},
    {"HealthKitNotForExplosion", DamageType::Explosion, 150, {}, 0, false, true, 0, 1, 0, 0, 1, 150, kHeroKill},
    {"NoKitKills", DamageType::Bullet, 150, {}, 0, false, true, 0, 0, 0, 0, 0, 150, kHeroKill},
};

// The case names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(HitEntity, HitPipeline, ::testing::ValuesIn(kHitCases),
                         [](const auto& info) { return info.param.name; });

// A hero with 50 armour and one kit exists at the same time, so the test would notice if the
// shared managers were consulted for any entity. The fatal hit has to leave both amounts as they
// were.
TEST_F(HitEntityTest, AnNpcNeverUsesThePlayersArmourOrKits) {
    Hero(50, 1);
    HitEntity* npc = Npc();
    npc->OnHit(DamageType::Bullet, nullptr, 150, Vector3(), Vector3(), 0);
    EXPECT_TRUE(npc->IsDead());
    EXPECT_FLOAT_EQ(BodyArmorManager::Instance()->BodyArmor.Current, 50);
    EXPECT_EQ(ShopManager::GetBIValue(kHealthKitId, false), 1);
}

// The kits are priced in gems here, so the count must fall from 3 to 2 in the gem table. The
// display has to be told once, with the amount that remains.
TEST_F(HitEntityTest, HealthKitCountedInItsPriceTableAndShownOnTheHud) {
    Player* hero = Hero(0, 3, true);
    std::vector<int> shown;
    // The listener captures the local list by reference, which stays valid for the hit made below
    // in the same test.
    PlayerEquipmentItemDisplay::OnAmountChanged().Add([&](GameItem* item, int amount) {
        EXPECT_EQ(item->ID, kHealthKitId);
        shown.push_back(amount);
    });
    hero->OnHit(DamageType::Bullet, nullptr, 500, Vector3(), Vector3(), 0);
    EXPECT_FALSE(hero->IsDead());
    EXPECT_EQ(ShopManager::GetBIValue(kHealthKitId, true), 2);
    EXPECT_EQ(shown, std::vector<int>{2});
}

// A hit of 30 empties the armour of 10. The one owned item is then used up, the armour goes to its
// maximum of 100, and the excess 20 doesn't reach health.
TEST_F(HitEntityTest, EmptiedArmourRefillsFromAnOwnedArmourItem) {
    Player* hero = Hero(10, 0);
    ShopManager::SetBIValue(kArmorItemId, 1, false);
    hero->OnHit(DamageType::Bullet, nullptr, 30, Vector3(), Vector3(), 0);
    EXPECT_FLOAT_EQ(BodyArmorManager::Instance()->BodyArmor.Current, 100);
    EXPECT_EQ(ShopManager::GetBIValue(kArmorItemId, false), 0);
    EXPECT_FLOAT_EQ(hero->Health.Current, 100);
}

TEST_F(HitEntityTest, KillingHitReportsVictimAndKiller) {
    HitEntity* victim = Npc();
    HitEntity* killer = Npc();
    victim->OnHit(DamageType::Bullet, killer, 500, Vector3(), Vector3(), 0);
    EXPECT_EQ(receiver.victim, victim);
    EXPECT_EQ(receiver.killer, killer);
    // Besides the events, the death is booked with the entity manager, which is asked for the
    // victim directly.
    EXPECT_TRUE(EntityManager::Instance().EntityWasKilled(victim));
}

TEST_F(HitEntityTest, AHitWithoutOwnerPassesNone) {
    HitEntity* npc = Npc();
    // Starts as a non-null pointer, so a null afterwards proves that the listener ran and was
    // handed no owner.
    HitEntity* seen = npc;
    npc->OnHitEvent.Add([&](HitEntity* owner) { seen = owner; });
    npc->OnHit(DamageType::Bullet, nullptr, 10, Vector3(), Vector3(), 0);
    EXPECT_EQ(seen, nullptr);
    EXPECT_FALSE(npc->LastHitOwner);
}

// ---------------------------------------------------------------- death

TEST_F(HitEntityTest, OnDieRunsOncePerLife) {
    HitEntity* npc = Npc();
    // The first call logs all three words. The second OnDie and the direct call to the event step
    // must add nothing, since the entity is already dead.
    npc->OnDie();
    npc->OnDie();
    npc->OnDieEventCaller();
    EXPECT_EQ(Joined(), "died receiver listeners");
}

// Scenes without quests have no hub: the death is booked and the hit's own
// steps still run, as a level-up skips the hub.
TEST_F(HitEntityTest, AKillWithoutAQuestHubSkipsIt) {
    // The hub must be gone before the hit. Clearing the pointer as well keeps TearDown from using
    // a destroyed object.
    Engine::DestroyImmediate(&hub->gameObject());
    hub = nullptr;
    HitEntity* npc = Npc();
    Calls().clear();
    npc->OnHit(DamageType::Bullet, nullptr, 150, Vector3(), Vector3(), 0);
    EXPECT_EQ(Joined(), "hit died damage 150 effect");
    EXPECT_TRUE(npc->IsDead());
    EXPECT_TRUE(EntityManager::Instance().EntityWasKilled(npc));
}

TEST_F(HitEntityTest, AHitOnADeadEntityOnlyLogs) {
    HitEntity* npc = Npc();
    npc->OnHit(DamageType::Bullet, nullptr, 40, Vector3(), Vector3(), 0);
    // OnDie kills without touching health, which stays at 100 - 40 = 60. That makes it possible to
    // see below that a later hit takes nothing more.
    npc->OnDie();
    Calls().clear();
    HitEntity* other = Npc();
    Calls().clear();
    npc->OnHit(DamageType::Bullet, other, 30, Vector3(), Vector3(1, 0, 0), 0);
    EXPECT_EQ(Joined(), "");
    EXPECT_FLOAT_EQ(npc->Health.Current, 60);
    EXPECT_FLOAT_EQ(npc->LastDamage, 40);
    // The first hit had no owner, so an empty owner shows that the hit by the other entity wasn't
    // recorded.
    EXPECT_FALSE(npc->LastHitOwner);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Enemy died !!"));
}

// A hit whose damage is not finite is refused where it enters: no event
// carries it, and the entity stays killable.
TEST_F(HitEntityTest, ADamageThatIsNotFiniteIsRefusedWithAWarning) {
    HitEntity* npc = Npc();
    npc->OnHit(DamageType::Bullet, nullptr, 40, Vector3(), Vector3(), 0);
    Calls().clear();
    // All three values are tried in a row on the same entity; the state from the earlier hit of 40
    // must survive each of them.
    for (float damage : {NAN, INFINITY, -INFINITY})
        npc->OnHit(DamageType::Bullet, nullptr, damage, Vector3(), Vector3(), 0);
    EXPECT_EQ(Joined(), "");
    EXPECT_FLOAT_EQ(npc->Health.Current, 60);
    EXPECT_FLOAT_EQ(npc->LastDamage, 40);
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Warning, "refused a damage of NaN"));
    // Exactly the remaining 60 is enough to kill: reaching zero counts as death. It also shows
    // that health is still an ordinary number.
    npc->OnHit(DamageType::Bullet, nullptr, 60, Vector3(), Vector3(), 0);
    EXPECT_TRUE(npc->IsDead());
}

struct DieCase {
    std::string name;
    // Empty leaves the Instant defence as created, and the expected damage then treats it as 0.
    std::optional<float> instantDefence;
    bool dies;
    float healthAfter;
};

void PrintTo(const DieCase& c, std::ostream* os) { *os << c.name; }

class DieAsInstantHit : public HitEntityTest, public ::testing::WithParamInterface<DieCase> {};

// Die goes through the defence step: twice the health, reduced by the Instant
// defence, so only a defence above one half leaves health over.
TEST_P(DieAsInstantHit, TwiceTheHealthThroughDefence) {
    const DieCase& c = GetParam();
    HitEntity* npc = Npc();
    // Health goes from 100 to 80 here and to 79 by the bullet, so Die deals 2 * 79 = 158. At 0.5
    // defence 79 gets through and just kills. At 0.6 only 63.2 does, leaving 15.8.
    npc->Health.Change(-20);
    if (c.instantDefence) npc->Defence.SetValue(DamageType::Instant, *c.instantDefence);
    HitEntity* owner = Npc();
    // Leaves Bullet as the last damage type, so finding Instant afterwards proves that Die
    // recorded its own hit.
    npc->OnHit(DamageType::Bullet, owner, 1, Vector3(), Vector3(), 0);
    npc->Die(owner);
    EXPECT_EQ(npc->IsDead(), c.dies);
    EXPECT_NEAR(npc->Health.Current, c.healthAfter, 1e-4f);
    EXPECT_EQ(npc->LastDamageType, DamageType::Instant);
    EXPECT_NEAR(npc->LastDamage, 158 * (1 - c.instantDefence.value_or(0)), 1e-3f);
    EXPECT_EQ(npc->LastHitOwner.Get(), owner);
}

INSTANTIATE_TEST_SUITE_P(HitEntity, DieAsInstantHit,
                         ::testing::Values(DieCase{"NoDefence", {}, true, 0}, DieCase{"HalfDefence", 0.5f, true, 0},
                                           DieCase{"MoreThanHalf", 0.6f, false, 79 - 158 * 0.4f},
                                           DieCase{"FullDefence", 1.0f, false, 79}),
                         [](const auto& info) { return info.param.name; });

// An earlier hit has set an owner, so Die without one must overwrite it and not merely leave it
// alone. The receiver's killer is null for the same reason.
TEST_F(HitEntityTest, DieWithoutOwnerRecordsNone) {
    HitEntity* npc = Npc();
    npc->OnHit(DamageType::Bullet, Npc(), 1, Vector3(), Vector3(), 0);
    npc->Die();
    EXPECT_TRUE(npc->IsDead());
    EXPECT_FALSE(npc->LastHitOwner);
    EXPECT_EQ(receiver.killer, nullptr);
}

// ---------------------------------------------------------------- new lives

TEST_F(HitEntityTest, ResurrectOnlyRevivesTheDeadAndKeepsTheirListeners) {
    HitEntity* npc = Npc();
    int resurrected = 0;
    npc->ResurrectedEvent.Add([&] { ++resurrected; });
    // On a living entity Resurrect does nothing, not even raise its event.
    npc->Resurrect();
    EXPECT_EQ(resurrected, 0);

    npc->OnHit(DamageType::Bullet, nullptr, 500, Vector3(), Vector3(), 0);
    npc->Resurrect();
    EXPECT_EQ(resurrected, 1);
    EXPECT_FALSE(npc->IsDead());
    EXPECT_FLOAT_EQ(npc->Health.Current, 100);
    // Coming back also takes the entity off the list of the killed.
    EXPECT_FALSE(EntityManager::Instance().EntityWasKilled(npc));
    Calls().clear();
    // A second death raises the full set of events again, including the died listener added before
    // the first life ended.
    npc->OnDie();
    EXPECT_EQ(Joined(), "died receiver listeners");
}

TEST_F(HitEntityTest, InitializationStartsANewLifeAndDropsDiedListeners) {
    HitEntity* npc = Npc();
    npc->OnHit(DamageType::Explosion, nullptr, 40, Vector3(), Vector3(), 0);
    npc->OnDie();
    // With false, health is kept: it stays at 60 although the entity lives again. The last damage
    // type goes back to Instant from Explosion.
    npc->Initialization(false);
    EXPECT_FALSE(npc->IsDead());
    EXPECT_FLOAT_EQ(npc->Health.Current, 60);
    EXPECT_EQ(npc->LastDamageType, DamageType::Instant);
    EXPECT_FALSE(EntityManager::Instance().EntityWasKilled(npc));
    Calls().clear();
    npc->OnDie();
    // The died word is missing because Initialization dropped the entity's own died listeners. The
    // receiver and the hub's listeners belong to the hub and stay.
    EXPECT_EQ(Joined(), "receiver listeners");

    npc->Initialization(true);
    EXPECT_FLOAT_EQ(npc->Health.Current, 100);
}

TEST_F(HitEntityTest, HealthPickUpHealsTheLivingWithinMax) {
    HitEntity* npc = Npc();
    npc->OnHit(DamageType::Bullet, nullptr, 30, Vector3(), Vector3(), 0);
    // 70 + 50 is capped at the maximum of 100. The result is false although health rose, and also
    // for the dead below, so it doesn't tell whether anything was healed.
    EXPECT_FALSE(npc->OnHealthPickUp(50));
    EXPECT_FLOAT_EQ(npc->Health.Current, 100);
    npc->Die();
    EXPECT_FALSE(npc->OnHealthPickUp(50));
    EXPECT_FLOAT_EQ(npc->Health.Current, 0);
}

TEST_F(HitEntityTest, ShootOffsetFollowsTheEntitysAxes) {
    HitEntity* npc = Npc();
    npc->SetNPCShootVectorOffset(Vector3(0, 2, 1));
    // A quarter turn about y carries the local z axis onto the world x axis, so the offset (0, 2,
    // 1) comes out as (1, 2, 0).
    npc->transform().SetRotation(Engine::Quaternion::Euler(0, 90, 0));
    Vector3 world = npc->NPCShootVectorOffset();
    EXPECT_NEAR(world.x, 1, 1e-5f);
    EXPECT_NEAR(world.y, 2, 1e-5f);
    EXPECT_NEAR(world.z, 0, 1e-5f);
    // The limit is inclusive: at 100 health, a damage of 100 would kill and 99 would not.
    EXPECT_TRUE(npc->DeadByDamage(100));
    EXPECT_FALSE(npc->DeadByDamage(99));
}

}  // namespace
