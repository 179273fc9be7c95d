/*
 * Exercises the player's standing with the factions from start-up to save and reload, against a
 * small table built by the fixture. Crimes, attacks on humans and direct changes lower a faction's
 * value; time without a crime brings the police value back to neutral, and stars and points are
 * read from that value. Friends of a changed faction move along with it, which ties most of these
 * rules to the table of faction pairs. Each manager works on its own lists, so a test can destroy
 * one and start another from the same table, and only what was saved through the profile carries
 * over.
 */
#include "ai/factions_manager.h"

#include "core/persistant_data.h"
#include "platform/ui.h"
#include "player/hit_entity.h"
#include "support/game_fixture.h"

#include <climits>
#include <cmath>
#include <memory>

namespace {

// Gives the tests a save store and a relation table but no manager, because several of them must
// prepare saved data or fields before the manager starts.
class FactionsTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        data = std::make_unique<FactionData>();
        // Gang starts at -3 instead of 0, so a test can tell a default that was applied from a
        // faction that merely has no entry.
        data->PlayerDefaultRelations = {{Faction::Police, 0}, {Faction::Civilian, 0}, {Faction::Gang, -3}};
        // Each pair is listed in one order only; the lookups have to find it from either side.
        data->NpcRelationsList = {{Faction::Civilian, Faction::Police, Relations::Friendly},
                                  {Faction::Military, Faction::Police, Relations::Friendly},
                                  {Faction::Gang, Faction::Police, Relations::Hostile}};
    }

    FactionsManager* Manager() { return MakeFactions(data.get()); }

    // Makes a new object on each call, so two humans of the same faction are still two different
    // victims.
    HitEntity* Human(Faction faction) {
        HitEntity* e = Make("Human")->AddComponent<HitEntity>();
        e->Faction = faction;
        return e;
    }

    // Advances the game time by whole seconds; the manager's periodic procedure
    // runs the recovery check at the first physics step and once a second after.
    void Seconds(FactionsManager*, int n) { Frames(n * 4, 0.25); }

    // Owned by the fixture and lent to the managers as a raw pointer, so it must stay alive while
    // a manager uses it. A test that makes two managers in a row gives both the same table.
    std::unique_ptr<FactionData> data;
};

// Covers the special cases ahead of the table: the player with itself and a faction with itself
// are friendly, and NoneFaction is neutral on either side.
TEST_F(FactionsTest, RelationRules) {
    FactionsManager* m = Manager();
    EXPECT_EQ(m->GetRelations(Faction::Player, Faction::Player), Relations::Friendly);
    EXPECT_EQ(m->GetRelations(Faction::NoneFaction, Faction::Police), Relations::Neutral);
    EXPECT_EQ(m->GetRelations(Faction::Police, Faction::NoneFaction), Relations::Neutral);
    EXPECT_EQ(m->GetRelations(Faction::Gang, Faction::Gang), Relations::Friendly);
    // The table holds this pair only as Gang, Police; both orders must read it.
    EXPECT_EQ(m->GetRelations(Faction::Police, Faction::Gang), Relations::Hostile);
    EXPECT_EQ(m->GetRelations(Faction::Gang, Faction::Police), Relations::Hostile);
    // This overload takes a relation instead of an amount. Mafia has no default entry, so the call
    // also has to create one, and Hostile ends at the lowest normalized value, -1.
    m->ChangePlayerRelations(Faction::Mafia, Relations::Hostile);
    EXPECT_EQ(m->GetRelations(Faction::Mafia, Faction::Player), Relations::Hostile);
    EXPECT_EQ(m->GetRelations(Faction::Player, Faction::Mafia), Relations::Hostile);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationNormalized(Faction::Mafia), -1);
}

// Asking about a pair that the table lacks answers Neutral and also adds the pair to the manager's
// list.
TEST_F(FactionsTest, AnUnlistedPairIsNeutralAndListedAfterwards) {
    FactionsManager* m = Manager();
    EXPECT_EQ(m->GetNpcRelations(Faction::Yakuza, Faction::Mafia), Relations::Neutral);
    // Listed now, so a friendly change of Yakuza's friends finds the pair and skips it.
    m->ChangeFriendlyFactionsRelation(Faction::Yakuza, -5.0f);
    // Mafia is only neutral to Yakuza, so the loss of 5 is not passed on and its value stays 0.
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Mafia), 0);
    EXPECT_EQ(m->GetPlayerRelations(Faction::Zombie), Relations::Neutral);
}

// Each crime costs one point, and -10 is the floor for the police, where they are hostile and all
// five stars are lit.
TEST_F(FactionsTest, TenCrimesMakeThePoliceHostileTheEleventhChangesNothing) {
    FactionsManager* m = Manager();
    for (int i = 0; i < 10; ++i) m->CommitedACrime();
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -10);
    EXPECT_EQ(m->GetPlayerRelations(Faction::Police), Relations::Hostile);
    EXPECT_EQ(m->CopRelationStars(), 5);
    EXPECT_FLOAT_EQ(m->CopRelationPoints(), 10);
    // Friends of the police lose as much; their enemies are untouched.
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Civilian), -10);
    // Military has no default player value, yet as a friend of the police it gets an entry and the
    // full loss.
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Military), -10);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Gang), -3);

    // At the floor the crime is dropped as a whole: Civilian also stays at -10 and does not slide
    // on to -11.
    m->CommitedACrime();
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -10);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Civilian), -10);
}

// Stars are whole halves of the points: one crime shows 0 stars, two and three show 1, ten show 5.
TEST_F(FactionsTest, StarsAreHalfThePoliceValue) {
    FactionsManager* m = Manager();
    for (int i = 0; i < 10; ++i) {
        m->CommitedACrime();
        EXPECT_EQ(m->CopRelationStars(), (i + 1) / 2) << i + 1 << " crimes";
        EXPECT_FLOAT_EQ(m->CopRelationPoints(), float(i + 1));
    }
    // The conversion by itself knows no limit of five and must survive odd floats: 11.9 / 2 = 5.95
    // is cut to 5, not a number gives 0, and a value too large for an int gives INT_MAX, because
    // casting it directly would be undefined behaviour.
    EXPECT_EQ(FactionsManager::WantedStars(-11.9f), 5);
    EXPECT_EQ(FactionsManager::WantedStars(NAN), 0);
    EXPECT_EQ(FactionsManager::WantedStars(-1e30f), INT_MAX);
}

// A value that is not a number would stay so through every later addition, so the manager refuses
// such a change, keeps the old value and logs one warning for each refusal.
TEST_F(FactionsTest, ARelationChangeThatIsNotANumberIsRefused) {
    FactionsManager* m = Manager();
    m->CommitedACrime();
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        m->ChangePlayerRelations(Faction::Police, bad);
        EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -1) << bad;
        // The value is still -1, and half a point is not yet a star.
        EXPECT_EQ(m->CopRelationStars(), 0);
    }
    EXPECT_EQ(Log().Count(Engine::LogLevel::Warning), 3u);
    // From -1 two steps of 0.5 after the twenty clean seconds reach 0, well inside these thirty.
    Seconds(m, 30);  // recovery still works from the value as it was
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), 0);
}

TEST_F(FactionsTest, TheWantedSlidersShowTheStarsAndThePoints) {
    Engine::GameObject* go = Make("Factions");
    // The object stays inactive while the table and the sliders are assigned, so that the
    // manager's start-up finds them and can set the sliders' maximum values.
    go->SetActive(false);
    FactionsManager* m = go->AddComponent<FactionsManager>();
    m->factionData = data.get();
    auto* stars = Make("Stars")->AddComponent<Engine::Slider>();
    auto* points = Make("Points")->AddComponent<Engine::Slider>();
    m->CopRelationSlider = stars;
    m->CopRelationSubSlider = points;
    go->SetActive(true);
    EXPECT_FLOAT_EQ(stars->MaxValue(), 5);
    EXPECT_FLOAT_EQ(points->MaxValue(), 10);
    for (int i = 0; i < 3; ++i) m->CommitedACrime();
    EXPECT_FLOAT_EQ(stars->Value(), 1);
    EXPECT_FLOAT_EQ(points->Value(), 3);
}

// A single large change is cut at the police floor: -30 from 0 ends at -10.
TEST_F(FactionsTest, ChangesByAmountStayWithinTheFiveStars) {
    FactionsManager* m = Manager();
    m->ChangePlayerRelations(Faction::Police, -30.0f);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -10);
    EXPECT_EQ(m->CopRelationStars(), 5);
    // Other factions are free numbers.
    m->ChangePlayerRelations(Faction::Gang, -30.0f);
    // Gang has no floor, so the whole amount counts: -3 - 30 = -33.
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Gang), -33);
}

// Nothing comes back during the first twenty seconds without a crime; from then on each second
// returns half a point.
TEST_F(FactionsTest, RecoveryAfterTwentyCleanSecondsUpToNeutral) {
    FactionsManager* m = Manager();
    for (int i = 0; i < 4; ++i) m->CommitedACrime();
    Seconds(m, 20);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -4);
    Seconds(m, 1);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -3.5f);
    // Civilian recovers in step with the police, just as it lost in step with them.
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Civilian), -3.5f);
    // Seven more seconds return 7 * 0.5 = 3.5, which brings -3.5 exactly to 0.
    Seconds(m, 7);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), 0);
    EXPECT_EQ(m->CopRelationStars(), 0);
    // Further clean time must not push the value above neutral and make the police friendly.
    Seconds(m, 5);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), 0);
}

TEST_F(FactionsTest, ACrimeRestartsTheCleanTime) {
    FactionsManager* m = Manager();
    m->CommitedACrime();
    m->CommitedACrime();
    Seconds(m, 15);
    m->CommitedACrime();
    // By now 35 seconds have passed since the first crimes but only 20 since the last one, and the
    // last one is what counts.
    Seconds(m, 20);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -3);
    Seconds(m, 1);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -2.5f);
}

// A full step from -0.3 would overshoot to 0.2, so the last step has to be cut at 0.
TEST_F(FactionsTest, RecoveryStopsAtNeutralFromAnyValue) {
    FactionsManager* m = Manager();
    m->ChangePlayerRelations(Faction::Police, -0.3f);
    Seconds(m, 22);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), 0);
}

// The manager remembers whom the player attacked, so a second blow on the same civilian costs
// nothing, while another civilian costs one more point.
TEST_F(FactionsTest, AttackingAHumanCountsOncePerVictimAndOnlyFriendsOfThePolice) {
    FactionsManager* m = Manager();
    HitEntity* civilian = Human(Faction::Civilian);
    m->PlayerAttackHuman(civilian);
    m->PlayerAttackHuman(civilian);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -1);
    m->PlayerAttackHuman(Human(Faction::Gang));
    // Gang is hostile to the police and Mafia has no pair with them, which makes it neutral;
    // attacking either is no crime.
    m->PlayerAttackHuman(Human(Faction::Mafia));
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -1);
    m->PlayerAttackHuman(Human(Faction::Civilian));
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -2);
}

// Guards the split between the shared table and the manager's own lists: changes made at play time
// must not be written back into the table.
TEST_F(FactionsTest, PoliceHostilityDoesNotLeakIntoTheNextScene) {
    FactionsManager* first = Manager();
    for (int i = 0; i < 10; ++i) first->CommitedACrime();
    // This unlisted pair is added to the manager's list; the table must still hold its three pairs
    // afterwards.
    first->GetNpcRelations(Faction::Boss, Faction::Zombie);
    EXPECT_FLOAT_EQ(data->PlayerDefaultRelations[0].RelationValue, 0);
    EXPECT_EQ(data->NpcRelationsList.size(), 3u);
    // The first manager has to be gone before the second starts, as Instance must then give the
    // second one.
    Engine::DestroyImmediate(&first->gameObject());

    FactionsManager* second = Manager();
    EXPECT_FLOAT_EQ(second->GetPlayerRelationsValue(Faction::Police), 0);
    EXPECT_EQ(second->GetPlayerRelations(Faction::Police), Relations::Neutral);
    EXPECT_EQ(FactionsManager::Instance(), second);
}

// Instance demands a manager and throws without one; InstanceOrNull is the call for code that can
// go on without it.
TEST_F(FactionsTest, InstanceWithoutAManagerThrows) { EXPECT_THROW(FactionsManager::Instance(), std::runtime_error); }

}  // namespace

namespace {

// The start-up with saved arrays: loaded first, then the defaults fill the gaps.
class SavedRelationsTest : public FactionsTest {
protected:
    // Loads the arrays while the object is still inactive, because the saved entries must be in
    // the list before start-up adds defaults for the factions that are missing.
    FactionsManager* ManagerWithSave(std::vector<int32_t> factions, std::vector<float> values) {
        Engine::GameObject* go = Make("Factions");
        go->SetActive(false);
        FactionsManager* m = go->AddComponent<FactionsManager>();
        m->LoadPlayerRelations(factions, values);
        m->factionData = data.get();
        go->SetActive(true);
        return m;
    }
};

// Police and Civilian are left out, so the wanted level is not carried into the next session. Gang
// is saved although nothing changed it, and Yakuza got its entry from the change by 4.
TEST_F(SavedRelationsTest, SavingSkipsPoliceAndCivilians) {
    FactionsManager* m = Manager();
    m->ChangePlayerRelations(Faction::Police, -8.0f);
    m->ChangePlayerRelations(Faction::Civilian, -2.0f);
    m->ChangePlayerRelations(Faction::Yakuza, 4.0f);
    std::vector<int32_t> factions;
    std::vector<float> values;
    m->SavedPlayerRelations(factions, values);
    // The two arrays are matched by index: Gang goes with -3 and Yakuza with 4.
    EXPECT_EQ(factions, (std::vector<int32_t>{int32_t(Faction::Gang), int32_t(Faction::Yakuza)}));
    EXPECT_EQ(values, (std::vector<float>{-3, 4}));
}

// An entry for the police is ignored even if the arrays contain one: -8 is dropped and the default
// 0 is used.
TEST_F(SavedRelationsTest, LoadingRestoresSavedAndTakesPoliceFromTheDefaults) {
    FactionsManager* m = ManagerWithSave({int32_t(Faction::Gang), int32_t(Faction::Police)}, {-7, -8});
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Gang), -7);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), 0);
}

// 13 and -1 are no factions and are skipped together with their values, so Zombie at index 3 still
// gets -4. Boss at index 4 has no value and is left out.
TEST_F(SavedRelationsTest, LoadingSkipsUnknownFactionsAndUnpairedIndices) {
    FactionsManager* m = ManagerWithSave(
        {int32_t(Faction::Mafia), 13, -1, int32_t(Faction::Zombie), int32_t(Faction::Boss)}, {-1, -2, -3, -4});
    std::vector<Faction> listed;
    for (const PlayerRelations& r : m->PlayerRelationsList()) listed.push_back(r.NpcFaction);
    // Loaded entries come first in saved order, then the defaults that were not loaded in table
    // order.
    EXPECT_EQ(listed, (std::vector<Faction>{Faction::Mafia, Faction::Zombie, Faction::Police, Faction::Civilian,
                                            Faction::Gang}));
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Zombie), -4);
}

// A value without a faction has nothing to belong to, so only the three defaults are listed.
TEST_F(SavedRelationsTest, NoSavedFactionsKeepsTheList) {
    FactionsManager* m = ManagerWithSave({}, {5});
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Gang), -3);
    EXPECT_EQ(m->PlayerRelationsList().size(), 3u);
}

}  // namespace

#include "core/base_profile.h"
#include "core/pool_manager.h"
#include "platform/json.h"

namespace {

using Game::GlobalComponent::BaseProfile;
using Game::GlobalComponent::PoolManager;

// Goes through the real profile: the first manager saves, and the second one reads the arrays by
// itself during its start-up.
TEST_F(FactionsTest, SavedThroughTheProfileAndLoadedAtTheNextStart) {
    FactionsManager* first = Manager();
    first->ChangePlayerRelations(Faction::Gang, -4.0f);
    first->ChangePlayerRelations(Faction::Police, -8.0f);
    first->SavePlayerRelations();
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("PlayerRelationsFactions"),
              (std::vector<int32_t>{int32_t(Faction::Gang)}));
    // -3 from the defaults and the change of -4 give -7; the police value of -8 is not stored.
    EXPECT_EQ(BaseProfile::ResolveArray<float>("PlayerRelationsValues"), (std::vector<float>{-7}));
    Engine::DestroyImmediate(&first->gameObject());

    FactionsManager* second = Manager();
    EXPECT_FLOAT_EQ(second->GetPlayerRelationsValue(Faction::Gang), -7);
    EXPECT_FLOAT_EQ(second->GetPlayerRelationsValue(Faction::Police), 0);
    Engine::DestroyImmediate(&second->gameObject());

    // Clearing is static and works with no manager alive. It removes both arrays instead of
    // storing empty ones, and the next manager falls back to Gang's default of -3.
    FactionsManager::ClearPlayerRelations();
    EXPECT_FALSE(BaseProfile::ResolveArray<int32_t>("PlayerRelationsFactions").has_value());
    EXPECT_FALSE(BaseProfile::ResolveArray<float>("PlayerRelationsValues").has_value());
    EXPECT_FLOAT_EQ(Manager()->GetPlayerRelationsValue(Faction::Gang), -3);
}

// Stored numbers are not taken on trust: 99 is no faction and is dropped with its -5, Yakuza keeps
// 6, and Civilian's -9 gives way to the default 0.
TEST_F(FactionsTest, SavedFactionNumbersAreCheckedOnLoad) {
    BaseProfile::StoreArray(std::vector<int32_t>{99, int32_t(Faction::Yakuza), int32_t(Faction::Civilian)},
                            "PlayerRelationsFactions");
    BaseProfile::StoreArray(std::vector<float>{-5, 6, -9}, "PlayerRelationsValues");
    FactionsManager* m = Manager();
    std::vector<Faction> listed;
    for (const PlayerRelations& r : m->PlayerRelationsList()) listed.push_back(r.NpcFaction);
    EXPECT_EQ(listed, (std::vector<Faction>{Faction::Yakuza, Faction::Police, Faction::Civilian, Faction::Gang}));
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Civilian), 0);
}

TEST_F(FactionsTest, RecoveryRunsOnTheManagersOwnPhysicsSteps) {
    FactionsManager* m = Manager();
    for (int i = 0; i < 4; ++i) m->CommitedACrime();
    // One thousand steps of 0.02 make twenty seconds, the end of the clean time with nothing
    // recovered yet.
    Frames(20 * 50, 0.02);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -4);
    // Eight more seconds are just enough for the eight half points from -4 to 0.
    Frames(8 * 50, 0.02);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), 0);
    EXPECT_EQ(m->CopRelationStars(), 0);
}

// The pool hands out the same component for a new person, so the memory of attacked victims must
// not outlive the victim's return to the pool.
TEST_F(FactionsTest, ARecycledVictimCountsAgain) {
    FactionsManager* m = Manager();
    Make("Pool")->AddComponent<PoolManager>();
    Engine::GameObject* walker = Rt().RegisterTemplate(
        Engine::Json::Parse(R"({"name": "Walker", "components": {"HitEntity": {"Faction": 2}}})"), "Walker");
    auto& pool = PoolManager::Instance();
    HitEntity* civilian = pool.GetFromPool<HitEntity>(walker);
    m->PlayerAttackHuman(civilian);
    m->PlayerAttackHuman(civilian);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -1);
    pool.ReturnToPool(civilian);
    HitEntity* again = pool.GetFromPool<HitEntity>(walker);
    // Without the very same component the last check would only repeat the case of two different
    // victims.
    ASSERT_EQ(again, civilian);
    m->PlayerAttackHuman(again);
    EXPECT_FLOAT_EQ(m->GetPlayerRelationsValue(Faction::Police), -2);
}

}  // namespace
