/*
 * Drives the entity registry through alarms, pool returns and kills, and checks who is told, who
 * is still counted and what the player earns. RegistryTest builds the shared world: a save store,
 * a faction table, the player and the managers. Tests then spawn probes into it, call the registry
 * and read the probes' counters. PooledRegistryTest adds a pool and a template on top, so the same
 * registry can be watched while one object is returned and taken again. The managers come first,
 * then the player's initialization and registration, and NPCs are spawned last.
 */
#include "ai/base_status_npc.h"
#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "core/persistant_data.h"
#include "core/pool_manager.h"
#include "platform/json.h"
#include "platform/physics.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "player/ragdoll_status.h"
#include "quests/game_event_manager.h"
#include "support/game_fixture.h"
#include "ui/player_info_manager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

using Engine::Vector3;
using Game::Character::PlayerInfoManager;
using Game::Character::Stats::LevelManager;
using Game::GlobalComponent::PersistantData;
using Game::GlobalComponent::PoolManager;
using Game::GlobalComponent::Qwest::GameEventManager;

namespace {

// An NPC status that counts the alarms it is given.
class AlarmProbe : public BaseStatusNPC {
public:
    // Does not call the base version, so an alarm leaves nothing behind but the count and the last
    // disturber. Being told twice in one alarm therefore shows up as 2.
    void OnStatusAlarm(HitEntity* disturber) override {
        ++alarms;
        lastDisturber = disturber;
    }
    int alarms = 0;
    HitEntity* lastDisturber = nullptr;
};
// The pooled fixture's template names this component in JSON, by its type name.
ENGINE_REGISTER(AlarmProbe);

// Stands in for the part that finishes a ragdoll, so a test can see when it is asked to and with
// which arguments.
class RecordingWakeUper : public RagdollWakeUper {
public:
    // The integer isBug is folded to a bool so that all four arguments fit one vector in call
    // order. A later call overwrites args, while calls keeps the total.
    void DeInitRagdoll(bool mainObjectDead, bool callOnDieEvent, bool instantly, int isBug) override {
        ++calls;
        args = {mainObjectDead, callOnDieEvent, instantly, isBug != 0};
    }
    int calls = 0;
    std::vector<bool> args;
};

// Shared by Wall and the player's sight mask. The mask is built as 1 << 12, a single bit, so
// colliders hide an NPC only when they are put on this layer.
constexpr int kWallLayer = 12;

class RegistryTest : public TestSupport::GameTest {
protected:
    // Builds the world in dependency order. The managers' object stays inactive until the faction
    // data, the character and the sight mask are set, so no manager becomes active with those
    // fields empty. The hero is initialized after that, and registered as the player last.
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore("Keep")->GetGameObject()->AddComponent<GameEventManager>();
        // The fixture owns the table, and the manager is handed a raw pointer to it.
        data = std::make_unique<FactionData>();
        // These numbers decide the kill tests: a Gang victim at -20 earns the player experience, a
        // Mafia victim at 20 counts as a friend and earns none. Civilians have no entry and are
        // treated as neutral.
        data->PlayerDefaultRelations = {{Faction::Gang, -20}, {Faction::Mafia, 20}};
        // Friendships between NPC factions, which the alarm uses to find the friends of a victim.
        // Yakuza and Police have no entry together, so the two can serve as victim and shooter.
        data->NpcRelationsList = {{Faction::Civilian, Faction::Police, Relations::Friendly},
                                  {Faction::Yakuza, Faction::Civilian, Relations::Friendly}};
        Engine::GameObject* managers = Make("Managers");
        managers->SetActive(false);
        managers->AddComponent<FactionsManager>()->factionData = data.get();
        heroObject = Make("Hero");
        hero = heroObject->AddComponent<Player>();
        hero->Faction = Faction::Player;
        sight = managers->AddComponent<PlayerManager>();
        sight->CharacterObj = heroObject;
        sight->PlayerSignlineMask = 1 << kWallLayer;
        managers->AddComponent<PlayerInteractionsManager>();
        managers->SetActive(true);
        hero->Initialization(true);
        EntityManager::Instance().RegisterPlayer(hero);
    }

    // Spawns an NPC directly, without the pool. The object is inactive while its position, links
    // and faction are filled in, and Init runs once it is active. Tests rely on the order of these
    // calls, since the registry lists NPCs in the order they were spawned.
    AlarmProbe* Npc(const std::string& name, Vector3 position, Faction faction, ActionType action) {
        Engine::GameObject* go = Make(name);
        go->SetActive(false);
        go->transform().SetPosition(position);
        auto* links = go->AddComponent<SpecificNPCLinks>();
        links->SmartActionType = action;
        go->AddComponent<BaseNPC>()->SpecificNpcLinks = links;
        auto* npc = go->AddComponent<AlarmProbe>();
        npc->Faction = faction;
        go->SetActive(true);
        npc->Init();
        return npc;
    }

    void Wall(Vector3 position, Vector3 size) {
        Engine::GameObject* go = Make("Wall");
        go->transform().SetPosition(position);
        go->SetLayer(kWallLayer);
        go->AddComponent<Engine::BoxCollider>()->SetSize(size);
    }

    // Advances in quarter-second frames, and the added 0.5 rounds to the nearest whole frame: 1
    // second gives 4.5, cut to 4 frames of 0.25.
    void Seconds(double s) { Frames(static_cast<int>(s * 4 + 0.5), 0.25); }

    EntityManager& Registry() { return EntityManager::Instance(); }

    std::unique_ptr<FactionData> data;
    Engine::GameObject* heroObject = nullptr;
    Player* hero = nullptr;
    PlayerManager* sight = nullptr;
};

// ---------------------------------------------------------------- the area alarm

TEST_F(RegistryTest, OneAlarmPerTwoSecondsPerDisturber) {
    AlarmProbe* coward = Npc("Coward", Vector3(5, 0, 0), Faction::Civilian, ActionType::Coward);
    AlarmProbe* other = Npc("OtherShooter", Vector3(6, 0, 0), Faction::Gang, ActionType::Agressive);
    Registry().OverallAlarm(hero, nullptr, Vector3(), 20);
    EXPECT_EQ(coward->alarms, 1);
    Seconds(1);
    Registry().OverallAlarm(hero, nullptr, Vector3(), 20);
    EXPECT_EQ(coward->alarms, 1);
    // Throttled per disturber: another one is heard at once.
    Registry().OverallAlarm(other, nullptr, Vector3(), 20);
    EXPECT_EQ(coward->alarms, 2);
    EXPECT_EQ(coward->lastDisturber, other);
    // Two seconds after the hero's first alarm but only one after the suppressed call. The alarm
    // is heard again, so a suppressed call does not restart the wait, and exactly two seconds is
    // enough.
    Seconds(1);
    Registry().OverallAlarm(hero, nullptr, Vector3(), 20);
    EXPECT_EQ(coward->alarms, 3);
    EXPECT_EQ(coward->lastDisturber, hero);
}

TEST_F(RegistryTest, WithoutADisturberNothingHappens) {
    AlarmProbe* coward = Npc("Coward", Vector3(5, 0, 0), Faction::Civilian, ActionType::Coward);
    // The coward is both in range and the victim, so the missing disturber is the only reason for
    // silence. Nothing is recorded for the throttle either.
    Registry().OverallAlarm(nullptr, coward, Vector3(), 20);
    EXPECT_EQ(coward->alarms, 0);
    EXPECT_EQ(Registry().OverallCallerCount(), 0u);
}

// One bystander and the number of times a single alarm should reach it.
struct ReachCase {
    const char* name;
    Vector3 position;
    Faction faction;
    ActionType action;
    int alarms;
};

// One alarm by a police shooter hurting a yakuza, at the origin with range 10;
// the player stands at the origin and a wall hides everything at z > 3.
TEST_F(RegistryTest, WhoIsReachedByAnAlarm) {
    // The wall is centred on z = 3 and 0.5 thick, so it fills z from 2.75 to 3.25. At 40 wide it
    // covers x from -20 to 20, leaving no line from the origin around it to the bystander at z =
    // 6.
    Wall(Vector3(0, 0, 3), Vector3(40, 4, 0.5f));
    // An NPC can be told once for what it is (a coward, or police) and once more as a friend of
    // the victim, which is how a Yakuza coward gets 2. The range is inclusive: a distance of 10 is
    // reached, 10.5 is not. The coward at z = 6 is in range but hidden, and the one of the
    // player's faction gets nothing although it is near and in sight.
    const ReachCase cases[] = {
        {"CowardInSight", {4, 0, 0}, Faction::Gang, ActionType::Coward, 1},
        {"PoliceInSight", {-4, 0, 0}, Faction::Police, ActionType::Agressive, 1},
        {"NeutralCivilianFriendOfTheVictim", {0, 0, -4}, Faction::Civilian, ActionType::Neutral, 1},
        {"NeutralStranger", {2, 0, -2}, Faction::Mafia, ActionType::Neutral, 0},
        {"AggressiveStranger", {-2, 0, -2}, Faction::Rednecks, ActionType::Agressive, 0},
        {"CowardFriendOfTheVictimTwice", {3, 0, -3}, Faction::Yakuza, ActionType::Coward, 2},
        {"CowardOnTheRangeEdge", {0, 0, -10}, Faction::Gang, ActionType::Coward, 1},
        {"CowardOutOfRange", {0, 0, -10.5f}, Faction::Gang, ActionType::Coward, 0},
        {"CowardBehindTheWall", {0, 0, 6}, Faction::Gang, ActionType::Coward, 0},
        {"PlayerSideStatus", {1, 0, 1}, Faction::Player, ActionType::Coward, 0},
    };
    std::vector<AlarmProbe*> npcs;
    for (const ReachCase& c : cases) npcs.push_back(Npc(c.name, c.position, c.faction, c.action));
    // Yakuza: friends with civilians, not with the police.
    AlarmProbe* victim = Npc("Victim", Vector3(1, 0, 0), Faction::Yakuza, ActionType::Coward);
    // Made a coward within range on purpose: as a bystander it would be told, so its count of 0
    // can come only from being the disturber.
    AlarmProbe* shooter = Npc("Shooter", Vector3(0, 0, -1), Faction::Police, ActionType::Coward);
    AlarmProbe* pooledAway = Npc("Inactive", Vector3(1, 0, -1), Faction::Gang, ActionType::Coward);
    // Switched off after Init, so it has already been through registration when the alarm goes
    // out.
    pooledAway->gameObject().SetActive(false);

    Registry().OverallAlarm(shooter, victim, Vector3(), 10);

    for (size_t i = 0; i < npcs.size(); ++i) EXPECT_EQ(npcs[i]->alarms, cases[i].alarms) << cases[i].name;
    EXPECT_EQ(victim->alarms, 1) << "a coward victim hears it as a coward, not as its own friend";
    EXPECT_EQ(shooter->alarms, 0) << "the disturber is never alarmed";
    EXPECT_EQ(pooledAway->alarms, 0);
    EXPECT_EQ(npcs[0]->lastDisturber, shooter);
}

TEST_F(RegistryTest, AGoneVictimOnlySkipsTheFriendsStep) {
    AlarmProbe* coward = Npc("Coward", Vector3(2, 0, 0), Faction::Gang, ActionType::Coward);
    AlarmProbe* friendOfVictim = Npc("Friend", Vector3(3, 0, 0), Faction::Civilian, ActionType::Neutral);
    AlarmProbe* victim = Npc("Victim", Vector3(1, 0, 0), Faction::Civilian, ActionType::Neutral);
    Engine::DestroyImmediate(&victim->gameObject());
    // The victim's object is destroyed before the call. Cowards are still told, but the neutral
    // civilian, who would be told as one of the victim's own faction, is not.
    Registry().OverallAlarm(hero, victim, Vector3(), 10);
    EXPECT_EQ(coward->alarms, 1);
    EXPECT_EQ(friendOfVictim->alarms, 0);
}

TEST_F(RegistryTest, NobodyIsInSightWithoutAPlayer) {
    AlarmProbe* coward = Npc("Coward", Vector3(2, 0, 0), Faction::Gang, ActionType::Coward);
    // Sight is judged from the player, so with the hero destroyed even a coward two units away
    // counts as unseen. The search without the sight test still finds both NPCs, which shows that
    // range is not what fails here.
    Engine::DestroyImmediate(heroObject);
    AlarmProbe* shooter = Npc("Shooter", Vector3(), Faction::Gang, ActionType::Agressive);
    Registry().OverallAlarm(shooter, nullptr, Vector3(), 10);
    EXPECT_EQ(coward->alarms, 0);
    EXPECT_EQ(Registry().FindAllClosestNPCs(Vector3(), 10, false).size(), 2u);
}

TEST_F(RegistryTest, FindAllClosestNPCsInRegistryOrder) {
    Wall(Vector3(0, 0, 3), Vector3(40, 4, 0.5f));
    AlarmProbe* a = Npc("A", Vector3(0, 0, 5), Faction::Gang, ActionType::Coward);
    Make("PlainEntity")->AddComponent<HitEntity>()->Initialization(true);
    AlarmProbe* b = Npc("B", Vector3(1, 0, 0), Faction::Gang, ActionType::Coward);
    Npc("Far", Vector3(30, 0, 0), Faction::Gang, ActionType::Coward);
    // A stands 5 away and B only 1, yet A comes first: the result follows registration, not
    // distance. The plain entity at the origin is nearest of all but is no NPC, and Far lies
    // beyond the range. Asking for sight then drops A, which is behind the wall.
    EXPECT_EQ(Registry().FindAllClosestNPCs(Vector3(), 10, false), (std::vector<BaseStatusNPC*>{a, b}));
    EXPECT_EQ(Registry().FindAllClosestNPCs(Vector3(), 10, true), (std::vector<BaseStatusNPC*>{b}));
}

TEST_F(RegistryTest, SingleAlarmOnlyForAnNpcVictim) {
    AlarmProbe* npc = Npc("Npc", Vector3(50, 0, 0), Faction::Gang, ActionType::Agressive);
    HitEntity* plain = Make("Plain")->AddComponent<HitEntity>();
    // The NPC is 50 units off and aggressive, so neither range nor temperament matters for a
    // single alarm. Of the four calls only this one has both a disturber and an NPC victim; had
    // the null disturber been passed on, the count would be 2.
    Registry().SingleAlarm(hero, npc);
    Registry().SingleAlarm(nullptr, npc);
    Registry().SingleAlarm(hero, plain);
    Registry().SingleAlarm(hero, nullptr);
    EXPECT_EQ(npc->alarms, 1);
    EXPECT_EQ(npc->lastDisturber, hero);
}

// Disturbers that were never pooled used to stay recorded for the run; a gone
// one is dropped when the next disturber is recorded.
TEST_F(RegistryTest, GoneDisturbersDoNotStayRecorded) {
    for (int i = 0; i < 5; ++i) {
        AlarmProbe* shooter = Npc("Shooter", Vector3(), Faction::Gang, ActionType::Agressive);
        Registry().OverallAlarm(shooter, nullptr, Vector3(), 10);
        Engine::DestroyImmediate(&shooter->gameObject());
    }
    Registry().OverallAlarm(hero, nullptr, Vector3(), 10);
    EXPECT_EQ(Registry().OverallCallerCount(), 1u);
}

// ---------------------------------------------------------------- across a pool return

class PooledRegistryTest : public RegistryTest {
protected:
    // The pool and the template need the base world, so the base setup runs first. The template's
    // faction 3 is Faction::Gang, which the first pooled test asserts before relying on it.
    void SetUp() override {
        RegistryTest::SetUp();
        Make("Pool")->AddComponent<PoolManager>();
        npcTemplate = Rt().RegisterTemplate(
            Engine::Json::Parse(R"({"name": "Thug", "components": {"AlarmProbe": {"Faction": 3}}})"), "Thug");
    }
    // Unlike Npc, this makes no Init call. The copy is registered by the time it is handed out, as
    // the enemy count right after a Take shows.
    AlarmProbe* Take(Vector3 position) {
        return PoolManager::Instance().GetFromPool<AlarmProbe>(npcTemplate, position);
    }
    Engine::GameObject* npcTemplate = nullptr;
};

TEST_F(PooledRegistryTest, APooledEntityCountsAsAbsent) {
    AlarmProbe* npc = Take(Vector3(2, 0, 0));
    ASSERT_EQ(npc->Faction, Faction::Gang);
    EXPECT_EQ(Registry().EnemyCount(), 2u);  // with the hero
    EXPECT_EQ(Registry().Find(Vector3(2, 0, 0), 1, "Player"), npc);
    PoolManager::Instance().ReturnToPool(npc);
    EXPECT_EQ(Registry().EnemyCount(), 1u);
    // The hero at the origin is still registered but stands 2 away from the searched point,
    // outside the radius of 1, so it cannot be found in place of the returned NPC.
    EXPECT_EQ(Registry().Find(Vector3(2, 0, 0), 1, "Player"), nullptr);
    EXPECT_TRUE(Registry().FindAllClosestNPCs(Vector3(), 10, false).empty());

    AlarmProbe* again = Take(Vector3(2, 0, 0));
    EXPECT_EQ(again, npc);
    EXPECT_EQ(Registry().EnemyCount(), 2u);
}

TEST_F(PooledRegistryTest, AKilledCopyStaysKilledInThePoolUntilItsNextLife) {
    AlarmProbe* npc = Take(Vector3(2, 0, 0));
    npc->Die();
    PoolManager::Instance().ReturnToPool(npc);
    EXPECT_TRUE(Registry().EntityWasKilled(npc));
    // The pool hands out the same object, so its old death has to be undone: taking it clears both
    // the registry's killed mark and the entity's own dead state.
    AlarmProbe* again = Take(Vector3());
    ASSERT_EQ(again, npc);
    EXPECT_FALSE(Registry().EntityWasKilled(npc));
    EXPECT_FALSE(npc->IsDead());
}

TEST_F(PooledRegistryTest, APooledDisturberIsForgottenOnReturn) {
    AlarmProbe* coward = Npc("Coward", Vector3(5, 0, 0), Faction::Civilian, ActionType::Coward);
    AlarmProbe* shooter = Take(Vector3());
    Registry().OverallAlarm(shooter, nullptr, Vector3(), 20);
    EXPECT_EQ(Registry().OverallCallerCount(), 1u);
    PoolManager::Instance().ReturnToPool(shooter);
    EXPECT_EQ(Registry().OverallCallerCount(), 0u);
    // Its next life is a new disturber, heard at once.
    AlarmProbe* again = Take(Vector3());
    ASSERT_EQ(again, shooter);
    // No time passes between the two alarms. If the record had survived the return, the two-second
    // wait would swallow this one and the coward would stay at 1.
    Registry().OverallAlarm(again, nullptr, Vector3(), 20);
    EXPECT_EQ(coward->alarms, 2);
    // A disturber that is no pooled copy (the player) stays recorded.
    Registry().OverallAlarm(hero, nullptr, Vector3(), 20);
    EXPECT_EQ(Registry().OverallCallerCount(), 2u);
}

TEST_F(PooledRegistryTest, ClearingAnAreaReturnsItsNpcsAndFinishesItsBodiesLater) {
    AlarmProbe* inside = Take(Vector3(3, 0, 0));
    AlarmProbe* outside = Take(Vector3(30, 0, 0));
    HitEntity* plain = Make("Plain")->AddComponent<HitEntity>();
    plain->Initialization(true);

    // Makes a registered ragdoll whose finishing is recorded. The recorder is linked before
    // registration, and is returned so that the test can read its calls.
    auto body = [&](const char* name, Vector3 position) {
        Engine::GameObject* go = Make(name);
        go->transform().SetPosition(position);
        auto* status = go->AddComponent<RagdollStatus>();
        auto* wakeUper = go->AddComponent<RecordingWakeUper>();
        status->wakeUper = wakeUper;
        Registry().RegisterLivingRagdoll(status);
        return wakeUper;
    };
    RecordingWakeUper* near = body("NearBody", Vector3(0, 0, 4));
    RecordingWakeUper* far = body("FarBody", Vector3(0, 0, 40));
    RecordingWakeUper* gone = body("GoneBody", Vector3(0, 0, 1));
    Registry().UnregisterRagdoll(gone->GetGameObject()->GetComponent<RagdollStatus>());

    // NPCs within 5 go back to the pool during the call itself, while bodies are only scheduled.
    // NearBody at 4 qualifies, FarBody at 40 does not, and GoneBody at 1 is in range but was
    // unregistered beforehand.
    Registry().ReturnToPoolAllEnemiesAroundPoint(Vector3(), 5);
    EXPECT_FALSE(PoolManager::Instance().IsInUse(inside->GetGameObject()));
    EXPECT_TRUE(PoolManager::Instance().IsInUse(outside->GetGameObject()));
    EXPECT_TRUE(plain->gameObject().ActiveSelf()) << "only NPCs go to the pool";
    EXPECT_EQ(near->calls, 0);
    // After 3 frames of 0.05, or 0.15 seconds, the body is untouched; by 0.25 seconds it has been
    // finished exactly once.
    Frames(3, 0.05);
    EXPECT_EQ(near->calls, 0);
    Frames(2, 0.05);
    EXPECT_EQ(near->calls, 1);
    EXPECT_EQ(near->args, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(far->calls, 0);
    EXPECT_EQ(gone->calls, 0);
}

// ---------------------------------------------------------------- kill bookkeeping

struct KillCase {
    const char* name;
    Faction victimFaction;
    bool byPlayer;
    int experience;
    bool killEvent;
};
// The test list names each case by this: the default print shows the
// case's bytes, pointers and padding included, which differ between runs.
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KillExperience : public RegistryTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillExperience, TruncatedAndOnlyForThePlayersNonFriendlyKills) {
    const KillCase& c = GetParam();
    Make("Economy")->AddComponent<PlayerInfoManager>();
    LevelManager* levels = Make("Levels")->AddComponent<LevelManager>();
    // Set well above the 100 points one kill brings, so the kill does not reach the next level.
    levels->ExpForNextLevel = 1000;
    int killEvents = 0;
    Registry().PlayerKillEvent.Add([&](HitEntity*) { ++killEvents; });
    AlarmProbe* victim = Npc("Victim", Vector3(), c.victimFaction, ActionType::Neutral);
    // The fraction tells truncation from rounding: 100.7 must become 100, where rounding would
    // give 101.
    victim->ExperienceForAKill = 100.7f;
    // The cast gives both branches a common type, since Player and AlarmProbe pointers do not
    // convert to each other.
    HitEntity* killer =
        c.byPlayer ? static_cast<HitEntity*>(hero) : Npc("Killer", Vector3(), Faction::Gang, ActionType::Agressive);
    // A hit of 500 kills at once, so experience, event and killed mark all come from this one call
    // and can be read straight after it.
    victim->OnHit(DamageType::Bullet, killer, 500, Vector3(), Vector3(), 0);
    EXPECT_EQ(PlayerInfoManager::Experience(), c.experience);
    EXPECT_EQ(killEvents, c.killEvent ? 1 : 0);
    EXPECT_TRUE(Registry().EntityWasKilled(victim));
}

INSTANTIATE_TEST_SUITE_P(Registry, KillExperience,
                         ::testing::Values(KillCase{"HostileByPlayer", Faction::Gang, true, 100, true},
                                           KillCase{"NeutralByPlayer", Faction::Civilian, true, 100, true},
                                           KillCase{"FriendlyByPlayer", Faction::Mafia, true, 0, true},
                                           KillCase{"ByAnotherNpc", Faction::Civilian, false, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
