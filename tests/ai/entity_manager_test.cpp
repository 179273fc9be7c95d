/*
 * Checks the registry's basic bookkeeping with plain entities: who counts as living or killed, who
 * is the player, and which entity a search returns. Initialization(true) enters an entity, Die or
 * a fatal OnHit moves it to the killed, and destroying its object or loading a scene makes it
 * absent. The tests follow these moves through EnemyCount, EntityWasKilled and Find. Registration
 * order matters as well, because it settles which of several equally near entities is found.
 */
#include "ai/entity_manager.h"

#include "core/persistant_data.h"
#include "platform/json.h"
#include "player/hit_entity.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "quests/game_event_manager.h"
#include "support/game_fixture.h"

#include <string>
#include <vector>

using Game::GlobalComponent::Qwest::GameEventManager;
using Game::GlobalComponent::Qwest::IEvent;

using Engine::Vector3;

namespace {

class EntityManagerTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        // Kept across scene loads because one test replaces the scene halfway and goes on using
        // the registry afterwards.
        Engine::GameObject* hub = Make("Hub");
        Engine::DontDestroyOnLoad(hub);
        hub->AddComponent<GameEventManager>();
    }

    // Initialization is the step that registers the entity, so the position is set before it.
    // Without a position, entities share the origin, which the ordering test builds on.
    HitEntity* Entity(const char* name, Vector3 position = Vector3()) {
        Engine::GameObject* go = Make(name);
        go->transform().SetPosition(position);
        HitEntity* e = go->AddComponent<HitEntity>();
        e->Initialization(true);
        return e;
    }

    // Builds a complete local player for the tests that need one. The managers' object is inactive
    // until CharacterObj is set, and the player is initialized only once the managers are active.
    // RegisterPlayer is a separate step from Initialization.
    Player* Hero() {
        Engine::GameObject* heroObject = Make("Hero");
        Player* player = heroObject->AddComponent<Player>();
        Engine::GameObject* managers = Make("Managers");
        managers->SetActive(false);
        managers->AddComponent<PlayerManager>()->CharacterObj = heroObject;
        managers->AddComponent<PlayerInteractionsManager>();
        managers->SetActive(true);
        player->Initialization(true);
        EntityManager::Instance().RegisterPlayer(player);
        return player;
    }

    // Single mode replaces the current scene, so objects not marked DontDestroyOnLoad are gone
    // afterwards.
    void LoadEmptyScene() {
        Rt().LoadSceneFromJson(Engine::Json::Parse(R"({"name": "Next", "roots": []})"), "test",
                               Engine::LoadSceneMode::Single);
    }

    EntityManager& Registry() { return EntityManager::Instance(); }
};

TEST_F(EntityManagerTest, DeathMovesAnEntityToTheKilledUntilItRegistersAgain) {
    HitEntity* npc = Entity("Npc");
    EXPECT_EQ(Registry().EnemyCount(), 1u);
    EXPECT_FALSE(Registry().EntityWasKilled(npc));
    npc->Die();
    EXPECT_TRUE(Registry().EntityWasKilled(npc));
    EXPECT_EQ(Registry().EnemyCount(), 0u);
    npc->Initialization(true);
    EXPECT_FALSE(Registry().EntityWasKilled(npc));
    EXPECT_EQ(Registry().EnemyCount(), 1u);
    // Registering a living entity again must not enter it twice, so the count stays at 1.
    npc->Initialization(true);
    EXPECT_EQ(Registry().EnemyCount(), 1u);
}

TEST_F(EntityManagerTest, PlayerKillEventOnlyForThePlayersKills) {
    Player* hero = Hero();
    std::vector<HitEntity*> killed;
    Registry().PlayerKillEvent.Add([&](HitEntity* e) { killed.push_back(e); });
    HitEntity* byHero = Entity("A");
    HitEntity* byOther = Entity("B");
    byHero->OnHit(DamageType::Bullet, hero, 500, Vector3(), Vector3(), 0);
    // The killer here is an entity that is already dead and not the player. The victim is still
    // marked as killed, but the event stays silent.
    byOther->OnHit(DamageType::Bullet, byHero, 500, Vector3(), Vector3(), 0);
    EXPECT_EQ(killed, std::vector<HitEntity*>{byHero});
    EXPECT_TRUE(Registry().EntityWasKilled(byOther));
}

TEST_F(EntityManagerTest, GoneEntitiesCountAsAbsentAfterASceneLoad) {
    HitEntity* killed = Entity("Killed");
    Entity("Living");
    Engine::GameObject* survivor = Make("Survivor");
    Engine::DontDestroyOnLoad(survivor);
    HitEntity* kept = survivor->AddComponent<HitEntity>();
    kept->Initialization(true);
    killed->Die();
    // Living and Survivor; the killed one no longer counts. The load then removes Living, leaving
    // the survivor alone, and four fresh entities bring the count to 5.
    ASSERT_EQ(Registry().EnemyCount(), 2u);

    LoadEmptyScene();
    EXPECT_EQ(Registry().EnemyCount(), 1u);
    EXPECT_EQ(Registry().Find(Vector3(), 100, "Player"), kept);

    // New entities may take the memory of the old ones; none reads as killed.
    for (int i = 0; i < 4; ++i) {
        HitEntity* fresh = Entity("Fresh");
        EXPECT_FALSE(Registry().EntityWasKilled(fresh));
    }
    EXPECT_EQ(Registry().EnemyCount(), 5u);
}

TEST_F(EntityManagerTest, FindTakesTheNearestWithinTheRadius) {
    HitEntity* near = Entity("Near", Vector3(3, 0, 0));
    HitEntity* far = Entity("Far", Vector3(0, 0, 6));
    // At distance 1 it would win the first search, but entities carrying the tag passed to Find
    // are skipped.
    Entity("Tagged", Vector3(1, 0, 0))->gameObject().SetTag("Player");
    EXPECT_EQ(Registry().Find(Vector3(), 10, "Player"), near);
    // Distance is measured from the given point: Far is 1 away from here and Near about 5.8, so
    // the answer changes with the point.
    EXPECT_EQ(Registry().Find(Vector3(0, 0, 5), 10, "Player"), far);
    EXPECT_EQ(Registry().Find(Vector3(), 3, "Player"), nullptr);  // strictly within
    Engine::DestroyImmediate(&near->gameObject());
    EXPECT_EQ(Registry().Find(Vector3(), 10, "Player"), far);
}

TEST_F(EntityManagerTest, PlayerIsTheFirstLocalRegisteredHuman) {
    EXPECT_EQ(Registry().Player(), nullptr);
    Player* remote = Make("Remote")->AddComponent<Player>();
    remote->Remote = true;
    // The remote player and the plain entity are registered ahead of the hero, so returning simply
    // the first entry would give the wrong one. Once the hero is destroyed the answer is null
    // again, with no fallback to the remote player.
    Registry().RegisterPlayer(remote);
    Registry().RegisterPlayer(Entity("NotHuman"));
    EXPECT_EQ(Registry().Player(), nullptr);
    Player* hero = Hero();
    EXPECT_EQ(Registry().Player(), hero);
    Engine::DestroyImmediate(&hero->gameObject());
    EXPECT_EQ(Registry().Player(), nullptr);
}

// Entities at one spot: Find's nearest is the first live one in registration
// order. Removals, deaths and registrations past the sets' clean-ups keep it.
TEST_F(EntityManagerTest, RegistrationOrderHoldsOverManyDeathsAndReturns) {
    std::vector<HitEntity*> all;
    for (int i = 0; i < 60; ++i) all.push_back(Entity(("E" + std::to_string(i)).c_str()));
    std::vector<HitEntity*> order = all;
    // Compares the registry with order, the model list the test maintains by hand. The count is
    // asserted first; if that fails, only the lambda is left and the test itself goes on.
    auto expectFirst = [&] {
        ASSERT_EQ(Registry().EnemyCount(), order.size());
        EXPECT_EQ(Registry().Find(Vector3(), 1, "Player"), order.empty() ? nullptr : order.front());
    };
    // The first forty die one by one; every other one comes back at the end.
    for (int i = 0; i < 40; ++i) {
        // This entity is at the front of order on each pass, because those that come back are
        // appended behind the untouched ones. After the loop 60 - 40 + 20 = 40 remain, starting
        // with number 40.
        all[i]->Die();
        order.erase(order.begin());
        expectFirst();
        if (i % 2 == 0) {
            all[i]->Initialization(true);
            order.push_back(all[i]);
            expectFirst();
        }
    }
    // A destroyed one drops out where it stood; registering again changes nothing.
    Engine::DestroyImmediate(&order.front()->gameObject());
    order.erase(order.begin());
    // All of these are still registered, so they must keep their places rather than move to the
    // end.
    for (HitEntity* e : order) e->Initialization(true);
    expectFirst();
    // The survivors in order: each death hands Find to the next.
    while (!order.empty()) {
        order.front()->Die();
        EXPECT_TRUE(Registry().EntityWasKilled(order.front()));
        order.erase(order.begin());
        expectFirst();
    }
}

}  // namespace
