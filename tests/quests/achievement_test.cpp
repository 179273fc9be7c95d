// Achievements: the tiers and what they pay, the tier and the record kept
// apart, the kinds' own counting, and their progress across saves.
#include "quests/achievement.h"

#include "core/base_profile.h"
#include "platform/storage.h"
#include "quest_fixture.h"
#include "ui/ui_game.h"
#include "vehicles/drivable_tank.h"
#include "vehicles/vehicle_status.h"

#include <string>
#include <vector>

namespace {

using namespace QuestTesting;
using Game::GlobalComponent::BaseProfile;
using Game::Vehicle::DrivableVehicle;
using Game::Vehicle::VehicleList;
using Record = Achievement::SaveLoadAchievmentStruct;
using Deth = SuicideAchievment::DethType;

// Three tiers, paired by index: 10 kills pay 100, 50 pay 500 and 100 pay 1000. The starting target
// equals the first tier's, and achievementName is also the key under which the record is stored in
// BaseProfile.
const char* kKill = R"({"type": "KillAchievement", "name": "Kill", "achievementName": "Street Cleaner",
    "achiveParams": {"achiveTarget": 10}, "killtarget": [10, 50, 100], "rewardvalue": [100, 500, 1000]})";

// The tests put achievements into a hub with Scene and then raise the hub's events by hand, so no
// fight, ride or crash has to be played out. Restart followed by a second Scene is how they check
// what was saved. An achievement pointer from before a Restart belongs to the old run and has to
// be fetched again with Asset.
class AchievementTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        hero = Hero();
    }
    template <class T = Achievement>
    T* Asset(const std::string& json) {
        // The cast gives null when the type named in the JSON is not a T.
        return dynamic_cast<T*>(Rt().RegisterAsset(Engine::Json::Parse(json), "test"));
    }
    // A game scene's hub holding the achievements, created and started.
    void Scene(std::vector<Achievement*> list) {
        auto* data = Asset<AchievementData>(R"({"type": "AchievementData", "name": "Achievements"})");
        for (Achievement* a : list) data->achievements.emplace_back(a);
        // The list is handed over inside MakeHub's callback, and the frame after it completes the
        // start that loads each achievement's stored state.
        MakeHub([data](GameEventManager& h) { h.achievementData = data; });
        Frame();
    }
    // A new run of the game: the assets are read from content again, the
    // save file and the preferences stay.
    void Restart() {
        RestartRuntime();
        MakeScene();
        // The hero of the previous run went with its runtime, so the pointer is renewed.
        hero = Hero();
    }
    // With the default null victim a kill by the hero still counts, since it is not known to be a
    // vehicle. The table test relies on that.
    void Kills(int n, HitEntity* killer, HitEntity* victim = nullptr) {
        for (int i = 0; i < n; ++i) hub->NpcKilledEvent.Raise(Vector3(), Faction::Gang, victim, killer);
    }
    // A vehicle's kind is the Name on its specific part, which sits on an object of its own and is
    // reached through VehicleSpecificPrefab.
    DrivableVehicle* Vehicle(VehicleList name) {
        Engine::GameObject* part = Make("Part");
        auto* specific = part->AddComponent<Game::Vehicle::VehicleSpecific>();
        specific->Name = name;
        auto* vehicle = Make("Car")->AddComponent<DrivableVehicle>();
        vehicle->VehicleSpecificPrefab = specific;
        return vehicle;
    }
    static int Money() { return PlayerInfoManager::Money(); }

    Player* hero = nullptr;
};

// The tier index lives in the preferences and the record in the profile, so the two can disagree
// after a save. Each case stores one combination, loads it, adds kills and checks what was paid
// and where both ended up.
TEST_F(AchievementTest, TieredTargetsArePaidFromWhereverTheStoredTierAndRecordStand) {
    struct Case {
        const char* name;
        int storedTier;  // -1: none
        bool hasRecord;
        // The initialisers below give isDone, then the counter, then the target.
        Record record;
        int kills;
        // Target and reward are checked before any kill, to separate a loading error from a
        // counting error.
        int targetAfterLoad;
        int rewardAfterLoad;
        int paid;
        int targetAtEnd;
        int tierAtEnd;
    };
    // The counter runs on through the tiers. With 50 fresh kills the 10th pays 100 and raises the
    // target to 50, and the 50th pays 500 and raises it to 100, 600 in all. With 101 kills the
    // 100th adds 1000, and the last one adds nothing. Where tier and record disagree the record
    // decides: stored tier 2 with an open target of 10 loads as the first tier, and a finished
    // target of 10 loads as the second even with tier 0 stored. A tier of 7 ends as 2, the last
    // index.
    const std::vector<Case> cases = {
        {"fresh, 9 kills", -1, false, {}, 9, 10, 100, 0, 10, 0},
        {"fresh, 10 kills", -1, false, {}, 10, 10, 100, 100, 50, 1},
        {"fresh, 50 kills", -1, false, {}, 50, 10, 100, 600, 100, 2},
        {"fresh, 101 kills", -1, false, {}, 101, 10, 100, 1600, 100, 2},
        {"completed, killed before the save", 1, true, {true, 10, 10}, 40, 50, 500, 500, 100, 2},
        {"completed, the tier not stored", 0, true, {true, 10, 10}, 40, 50, 500, 500, 100, 2},
        {"tier ahead of the record", 2, true, {false, 3, 10}, 7, 10, 100, 100, 50, 1},
        {"tier beyond the table, all done", 7, true, {true, 100, 100}, 5, 100, 1000, 0, 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Completing a tier changes the asset in memory, so each case needs a fresh one.
        Restart();
        // Preferences and the profile outlive a restart, so what the previous case left there is
        // removed by hand.
        Engine::Preferences::DeleteAll();
        BaseProfile::ClearValue("Street Cleaner");
        // The tier and the record are stored before the scene is made, because they are read as
        // the hub starts.
        if (c.storedTier >= 0) Engine::Preferences::SetInt("value", c.storedTier);
        if (c.hasRecord) BaseProfile::StoreValue(c.record, "Street Cleaner");
        auto* kill = Asset<KillAchievement>(kKill);
        Scene({kill});
        EXPECT_EQ(kill->achiveParams.achiveTarget, c.targetAfterLoad);
        EXPECT_EQ(kill->Rewards.MoneyReward, c.rewardAfterLoad);
        // Money is compared as a difference, so payments from earlier cases do not matter.
        int before = Money();
        Kills(c.kills, hero);
        EXPECT_EQ(Money() - before, c.paid);
        EXPECT_EQ(kill->achiveParams.achiveTarget, c.targetAtEnd);
        EXPECT_EQ(Engine::Preferences::GetInt("value", 0), c.tierAtEnd);
        // The counter continues from the stored record and stops at the last target: 101 fresh
        // kills give 100, and 100 stored plus 5 stays 100.
        EXPECT_EQ(kill->achiveParams.achiveCounter, std::min(c.record.achiveCounter + c.kills, 100));
    }
}

TEST_F(AchievementTest, OnlyThePlayersKillsOfNonVehiclesCount) {
    auto* kill = Asset<KillAchievement>(kKill);
    Scene({kill});
    HitEntity* npc = Make("Npc")->AddComponent<HitEntity>();
    // VehicleStatus is itself a HitEntity, so the wreck can be passed as a victim and has to be
    // told apart by its type.
    auto* car = Make("Wreck")->AddComponent<Game::Vehicle::VehicleStatus>();
    // Three rejected kinds of kill: by someone else, of a vehicle, and with no killer at all.
    Kills(3, npc);
    Kills(3, hero, car);
    Kills(3, nullptr);
    EXPECT_EQ(kill->achiveParams.achiveCounter, 0);
    // The same NPC as a victim of the hero counts, which shows that the zero above is not simply a
    // missing subscription.
    Kills(2, hero, npc);
    EXPECT_EQ(kill->achiveParams.achiveCounter, 2);
}

TEST_F(AchievementTest, AReloadAfterACompletionBeforeTheHubSavesCountsOn) {
    auto* kill = Asset<KillAchievement>(kKill);
    Scene({kill});
    Kills(10, hero);
    // isDone is set by finishing one tier, although two more follow.
    EXPECT_TRUE(kill->achiveParams.isDone);
    // The level is reloaded: a new hub, the asset as it is in memory, the
    // record as the completion saved it (target 10).
    Engine::DestroyImmediate(hub->GetGameObject());
    Scene({kill});
    // The saved record still says done at 10 while the asset has moved on to 50. Loading has to
    // arrive at 50 without paying the first tier again or skipping the second.
    EXPECT_EQ(kill->achiveParams.achiveTarget, 50);
    int before = Money();
    // The 10 kills from before the reload are kept, so 40 more reach 50.
    Kills(40, hero);
    EXPECT_EQ(Money() - before, 500);
}

TEST_F(AchievementTest, AnUnreadableRecordIsReplacedAndSavedWithoutListeningTwice) {
    // A plain string lies under the key where a record is expected, so reading it as a record
    // fails.
    BaseProfile::StoreValue(std::string("not a record"), "Street Cleaner");
    auto* kill = Asset<KillAchievement>(kKill);
    Scene({kill});
    // After the start the stored value reads back as the achievement's own current state.
    EXPECT_EQ(BaseProfile::ResolveValue("Street Cleaner", Record()), kill->achiveParams);
    Kills(1, hero);
    // With two subscriptions, one kill would be counted as 2.
    EXPECT_EQ(kill->achiveParams.achiveCounter, 1);
}

TEST_F(AchievementTest, SuicideNeedsEachListedCauseOnceInAnyOrderAndPaysOnce) {
    const char* json = R"({"type": "SuicideAchievment", "name": "Suicide", "achievementName": "Daredevil",
        "Rewards": {"MoneyReward": 1000}, "deathYouNeed": [1, 2, 3]})";
    auto* suicide = Asset<SuicideAchievment>(json);
    Scene({suicide});
    // The JSON gives no target, so 3 comes from the length of the list.
    EXPECT_EQ(suicide->achiveParams.achiveTarget, 3);
    int before = Money();
    // The first Falling counts and leaves the list, so the second finds nothing to remove.
    // Shooting is not listed. Explosion brings the counter to 2 of 3.
    for (Deth cause : {Deth::Falling, Deth::Falling, Deth::Shooting, Deth::Explosion})
        hub->PlayerDeadEvent.Raise(cause);
    EXPECT_EQ(suicide->achiveParams.achiveCounter, 2);
    EXPECT_EQ(Money(), before);
    hub->PlayerDeadEvent.Raise(Deth::Drowing);
    EXPECT_EQ(Money() - before, 1000);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "deth = Drowing"));
    // The list is empty by now, so another death neither counts nor pays.
    hub->PlayerDeadEvent.Raise(Deth::Drowing);
    EXPECT_EQ(Money() - before, 1000);

    hub->SaveAchievements();  // the list is saved empty
    Restart();
    suicide = Asset<SuicideAchievment>(json);  // its content lists all three again
    Scene({suicide});
    EXPECT_TRUE(suicide->achiveParams.isDone);
    // The saved empty list has to win over the content's three causes. Otherwise the deaths below
    // could earn the reward a second time.
    EXPECT_TRUE(suicide->deathYouNeed.empty());
    before = Money();
    for (Deth cause : {Deth::Drowing, Deth::Falling, Deth::Explosion}) hub->PlayerDeadEvent.Raise(cause);
    EXPECT_EQ(Money(), before);
}

TEST_F(AchievementTest, AnUnfinishedSuicideListIsSavedAndRead) {
    const char* json = R"({"type": "SuicideAchievment", "name": "Suicide", "achievementName": "Daredevil",
        "deathYouNeed": [1, 2, 3]})";
    auto* suicide = Asset<SuicideAchievment>(json);
    Scene({suicide});
    hub->PlayerDeadEvent.Raise(Deth::Falling);
    hub->SaveAchievements();
    Restart();
    suicide = Asset<SuicideAchievment>(json);
    Scene({suicide});
    // The causes still open keep their order: 1 was Falling, which leaves 2 and 3.
    EXPECT_EQ(suicide->deathYouNeed, (std::vector<Deth>{Deth::Drowing, Deth::Explosion}));
    // The counter comes from the record and agrees with the list: three causes less the two still
    // open.
    EXPECT_EQ(suicide->achiveParams.achiveCounter, 1);
}

TEST_F(AchievementTest, TaxiTimeAddsUpAcrossRidesAndSavesAndRepeatsOnceUsedUp) {
    const char* json = R"({"type": "TaxiDriverAchievement", "name": "Taxi", "achievementName": "Taxi Driver",
        "Rewards": {"MoneyReward": 500}})";
    // One complete ride in a new cab. The timer must run between getting in and getting out, and
    // stand still afterwards.
    auto ride = [&](TaxiDriverAchievement* taxi, float seconds) {
        DrivableVehicle* cab = Vehicle(VehicleList::Taxi);
        hub->GetIntoVehicle.Raise(cab);
        EXPECT_TRUE(taxi->isTimerOn);
        // Quarter seconds add up exactly, so the saved whole seconds are the driven ones.
        Frames(static_cast<int>(seconds * 4), 0.25);
        hub->GetOutVehicleEvent.Raise(cab);
        EXPECT_FALSE(taxi->isTimerOn);
    };
    // The handler is the component that frames reach, since the achievement is an asset and not
    // part of the scene. It has to be made again after each restart and pointed at the new asset.
    auto scene = [&] {
        auto* taxi = Asset<TaxiDriverAchievement>(json);
        Scene({taxi});
        Make("TaxiTimer")->AddComponent<TaxiDriverAchievementHandler>()->taxiAchievement = taxi;
        return taxi;
    };
    TaxiDriverAchievement* taxi = scene();
    // A vehicle of another kind does not start the timer.
    hub->GetIntoVehicle.Raise(Vehicle(VehicleList::Police));
    EXPECT_FALSE(taxi->isTimerOn);
    ride(taxi, 300);
    EXPECT_FLOAT_EQ(taxi->timeLeft, 300);
    hub->SaveAchievements();

    Restart();
    taxi = scene();
    // The remaining time is saved and takes the place of the asset's starting value.
    EXPECT_FLOAT_EQ(taxi->timeLeft, 300);
    int before = Money();
    // 300 seconds are left, so this ride uses them up with 10 to spare. The extra 10 pay nothing
    // more: the gain is exactly one reward.
    ride(taxi, 310);
    EXPECT_EQ(Money() - before, 500);
    EXPECT_TRUE(taxi->achiveParams.isDone);
    // Used up: every later ride completes again on its first frame.
    ride(taxi, 1);
    // One more reward on top of the first, for a ride of a single second.
    EXPECT_EQ(Money() - before, 1000);
}

TEST_F(AchievementTest, TheCarThiefCountsEachListedCarOnce) {
    // A tiered kind with one tier: 2 cars pay 300. The two numbers in carsYouNeed stand for Taxi
    // and Police.
    auto* thief = Asset<CarThiefAchievement>(R"({"type": "CarThiefAchievement", "name": "Thief",
        "achievementName": "Car Thief", "achiveParams": {"achiveTarget": 2}, "killtarget": [2],
        "rewardvalue": [300], "carsYouNeed": [23, 15]})");
    Scene({thief});
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "InitCalled CarThiefAchievement"));
    int before = Money();
    // The first taxi counts and is struck off, the second is no longer listed, and the jeep was
    // not on the list, which leaves the counter at 1.
    for (VehicleList car : {VehicleList::Taxi, VehicleList::Taxi, VehicleList::Jeep})
        hub->GetIntoVehicle.Raise(Vehicle(car));
    EXPECT_EQ(thief->achiveParams.achiveCounter, 1);
    EXPECT_EQ(thief->carsYouNeed, std::vector<VehicleList>{VehicleList::Police});
    hub->SaveAchievements();
    Restart();
    thief = Asset<CarThiefAchievement>(R"({"type": "CarThiefAchievement", "name": "Thief",
        "achievementName": "Car Thief", "achiveParams": {"achiveTarget": 2}, "killtarget": [2],
        "rewardvalue": [300], "carsYouNeed": [23, 15]})");
    Scene({thief});
    // Content lists both cars again, but the saved list with one car left replaces it. The police
    // car then takes the counter from 1 to 2 and pays the tier.
    EXPECT_EQ(thief->carsYouNeed, std::vector<VehicleList>{VehicleList::Police});
    before = Money();
    hub->GetIntoVehicle.Raise(Vehicle(VehicleList::Police));
    EXPECT_EQ(Money() - before, 300);
}

TEST_F(AchievementTest, CollectionsReadAStartedManagerAndCompleteOnTheirSetOnly) {
    auto* manager = Make("Collections")->AddComponent<CollectionPickUpsManager>();
    manager->totalAmmount[CollectionPickUpsManager::CollectionTypes::Rope] = 10;
    manager->countAmmount[CollectionPickUpsManager::CollectionTypes::Rope] = 4;
    // Marked as started by hand, so that the achievements read the amounts set above instead of
    // waiting for the manager.
    manager->initialized = true;
    auto* rope = Asset(R"({"type": "GetTalvoroCollectionAchievement", "name": "Rope",
        "achievementName": "Rope Collector", "Rewards": {"MoneyReward": 50}})");
    auto* hook = Asset(R"({"type": "GetOvalisCollectionAchievement", "name": "Hook", "achievementName": "Hooks"})");
    Scene({rope, hook});
    // The JSON names neither target nor progress. Both are taken from the manager, 10 in total and
    // 4 found.
    EXPECT_EQ(rope->achiveParams.achiveTarget, 10);
    EXPECT_EQ(rope->achiveParams.achiveCounter, 4);
    // Each element adds one to the achievement of its own collection: rope goes from 4 to 5 and
    // hook from 0 to 1.
    manager->OnElementTakenEvent.Raise(CollectionPickUpsManager::CollectionTypes::Rope);
    manager->OnElementTakenEvent.Raise(CollectionPickUpsManager::CollectionTypes::Hook);
    EXPECT_EQ(rope->achiveParams.achiveCounter, 5);
    EXPECT_EQ(hook->achiveParams.achiveCounter, 1);
    int before = Money();
    // Completion comes from this event and not from the counter, which stands at 5 of 10 when the
    // reward is paid. The name in the event selects the achievement, so the hook stays open.
    hub->PickUpCollectionEvent.Raise("Rope");
    EXPECT_EQ(Money() - before, 50);
    EXPECT_TRUE(rope->achiveParams.isDone);
    EXPECT_FALSE(hook->achiveParams.isDone);
}

TEST_F(AchievementTest, ASinkingTankPaysEveryTimeAndACompletionShowsThePanel) {
    auto* drown = Asset(R"({"type": "DrownTankAchievement", "name": "Drown", "achievementName": "Submarine",
        "Rewards": {"MoneyReward": 70}})");
    Scene({drown});
    int before = Money();
    // The event is raised for any sinking vehicle, and the jeep shows that the type is checked.
    hub->VehicleDrawingEvent.Raise(Vehicle(VehicleList::Jeep));
    EXPECT_EQ(Money(), before);
    auto* tank = Make("Tank")->AddComponent<Game::Vehicle::DrivableTank>();
    hub->VehicleDrawingEvent.Raise(tank);
    hub->VehicleDrawingEvent.Raise(tank);
    // Two raises at 70 each. Being done does not stop this kind from paying again.
    EXPECT_EQ(Money() - before, 140);
    EXPECT_EQ(panel->Header(), "Achievment unlocked");
    // The panel is opened for an achievement, so there is no quest to show on it.
    EXPECT_EQ(panel->Mission(), nullptr);
    // Without the HUD's popup the completion goes on and says so.
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Warning, "without the HUD's achievement popup"));
}

TEST_F(AchievementTest, ThePopupShowsTheNameAndHidesAMissingPicture) {
    Engine::GameObject* hudObject = Make("Hud");
    auto* hud = hudObject->AddComponent<Game::UI::UIGame>();
    Engine::GameObject* popup = Make("Popup", &hudObject->transform());
    // Starts hidden, so that finding it active later proves the completion showed it.
    popup->SetActive(false);
    Engine::GameObject* picture = Make("Picture", &popup->transform());
    picture->AddComponent<Engine::Image>();
    auto* name = Make("AchevmentNameText", &popup->transform())->AddComponent<Engine::Text>();
    hud->achievmentUI = popup;
    // The achievement names no picture, so the picture's object has to be switched off while the
    // text is still filled in.
    auto* drown = Asset(R"({"type": "DrownTankAchievement", "name": "Drown", "achievementName": "Submarine"})");
    Scene({drown});
    hub->VehicleDrawingEvent.Raise(Make("Tank")->AddComponent<Game::Vehicle::DrivableTank>());
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_FALSE(picture->ActiveSelf());
    EXPECT_EQ(name->GetText(), "Submarine");
}

}  // namespace
