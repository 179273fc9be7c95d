// The task kinds: what each makes when it starts, the events it answers and
// what it leaves behind.
#include "ai/base_status_npc.h"
#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "combat/weapon_controller.h"
#include "core/base_profile.h"
#include "quest_fixture.h"
#include "ui/game_item_kinds.h"
#include "ui/items_manager.h"
#include "ui/player_store_profile.h"
#include "ui/shop_manager.h"
#include "ui/ui_highlights_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/race_manager.h"
#include "vehicles/vehicle_status.h"
#include "world/closed_room.h"

using namespace QuestTesting;
using Code::Managers::QuestsManager::Tasks::RaceTask;
using Game::Vehicle::DrivableVehicle;
using RaceState = Code::Game::Race::Utils::RaceState;

namespace {

// Runs each task kind inside a small quest chain and checks what it creates, which events move it
// on and what it cleans up. Start hands the chain to the hub, which starts the first task; the
// test then raises events on the hub, the entity registry or a manager, as the game would. Probe
// tasks placed before or after the tested one count their starts, which shows whether the chain
// moved on, went back or stayed. Vehicle tests also depend on the state Car writes into the shared
// interactions manager, so that state has to be set before the matching event is raised.
class TaskTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        // The hub gets this one pickup template, so a task asking for a kind it does not match has
        // nothing to drop. The template itself does not turn up in DroppedItems, which the tests
        // expect to be empty before the first drop.
        itemTemplate = Template(R"({"name": "Case", "components": {"QuestPickUp": {"type": 6},
            "SphereCollider": {"isTrigger": true}}})");
        MakeHub(
            [this](GameEventManager& h) { h.questPickUps.emplace_back(itemTemplate->GetComponent<QuestPickUp>()); });
        hero = Hero();
        access = PlayerInteractionsManager::Instance();
    }
    // The order of the chain is the order the tasks run in. A task that can finish at once does so
    // inside StartQwest, so by the time the quest is returned a later task may already be the
    // current one.
    Quest* Start(const std::string& name, std::vector<BaseTask*> chain, float limit = 0) {
        Quest* quest = AddQuest(name, std::move(chain), limit);
        hub->StartQwest(quest);
        return quest;
    }
    // A vehicle the player drives (a controller is bound) or has just left.
    DrivableVehicle* Car(Vector3 at, bool driven) {
        Engine::GameObject* go = Make("Car");
        go->transform().SetPosition(at);
        auto* car = go->AddComponent<DrivableVehicle>();
        // Driving is two facts that have to agree, a bound controller and inVehicle. Tests that
        // leave the car clear both by hand before raising the exit event, while
        // LastDrivableVehicle keeps pointing at the car.
        if (driven) car->controller = go->AddComponent<Game::Vehicle::VehicleController>();
        access->LastDrivableVehicle = car;
        access->inVehicle = driven;
        return car;
    }
    HitEntity* Npc(Faction faction) {
        auto* npc = Make("Npc")->AddComponent<BaseStatusNPC>();
        npc->Faction = faction;
        return npc;
    }
    // Copies the search result into a vector so that tests can take its size and index it; a
    // pickup returned to the pool is no longer among the results.
    std::vector<QuestPickUp*> DroppedItems() const {
        std::vector<QuestPickUp*> out;
        for (QuestPickUp* item : Engine::FindObjectsOfType<QuestPickUp>()) out.push_back(item);
        return out;
    }
    Engine::GameObject* itemTemplate = nullptr;
    Player* hero = nullptr;
    PlayerInteractionsManager* access = nullptr;
};

TEST_F(TaskTest, ReachPointPlacesAScaledPointAndMovesOnWhenThePlayerWalksIn) {
    auto& reach = Task<ReachPointTask>();
    auto& after = Task<Probe>();
    reach.PointPosition = Vector3(10, 0, 4);
    reach.AdditionalPointRadius = 2;
    Start("Walk", {&reach, &after});
    // The raw pointer is kept because the task lets go of its point on arrival, and the test still
    // has to look at that point afterwards.
    QwestPoint* point = reach.point.Get();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->Task, &reach);
    EXPECT_EQ(point->transform().Position(), Vector3(10, 0, 4));
    // The additional radius is added to a base scale of 1 on each axis: 1 + 2 = 3.
    EXPECT_EQ(point->transform().LocalScale(), Vector3(3, 3, 3));
    EXPECT_EQ(point->transform().Parent(), &hub->transform());
    point->OnTriggerEnter(*hero->GetComponent<Engine::Collider>());
    EXPECT_EQ(after.started, 1);
    EXPECT_FALSE(point->gameObject().ActiveSelf());  // back in the pool
    EXPECT_EQ(reach.Target.Get(), nullptr);
}

TEST_F(TaskTest, CollectItemsDropsForItsFactionCountsItsItemsAndForgetsThemOnDeath) {
    auto& collect = Task<CollectItemsTask>();
    auto& after = Task<Probe>();
    collect.InitialCountToCollect = 2;
    collect.PickupType = QwestPickupType::Case;
    collect.TargetFaction = Faction::Civilian;
    collect.TaskText = "Take the cases";
    Start("Cases", {&collect, &after});
    ASSERT_NE(Engine::GameObject::Find("SearchProcessing_CollectItemsTask"), nullptr);

    // A kill in another faction drops nothing, even with the hero as killer. The Civilian kill
    // below has no killer and still drops, so the victim's faction decides.
    hub->Event().NpcKilledEvent(Vector3(5, 0, 5), Faction::Gang, Npc(Faction::Gang), hero);
    EXPECT_TRUE(DroppedItems().empty());
    hub->Event().NpcKilledEvent(Vector3(5, 0, 5), Faction::Civilian, Npc(Faction::Civilian), nullptr);
    ASSERT_EQ(DroppedItems().size(), 1u);
    QuestPickUp* item = DroppedItems()[0];
    EXPECT_EQ(item->RelatedTask, &collect);
    Vector3 at = item->transform().Position();
    // The item appears 1 above the kill position and at most 1 away from it on the ground, so the
    // height is checked separately and left out of the distance.
    EXPECT_FLOAT_EQ(at.y, 1);
    EXPECT_LE(Vector3::Distance(Vector3(at.x, 0, at.z), Vector3(5, 0, 5)), 1.0f);

    item->OnTriggerEnter(*hero->GetComponent<Engine::Collider>());
    EXPECT_TRUE(Logged("Case"));
    EXPECT_EQ(collect.TaskStatus(), "Take the cases\nItem collected 1/2");
    EXPECT_EQ(item->RelatedTask, nullptr);  // released with its return to the pool
    // Leaves a second item lying in the world before the player dies. The first is back in the
    // pool, so the count of 1 below is this item.
    hub->Event().NpcKilledEvent(Vector3(), Faction::Civilian, nullptr, nullptr);
    hub->Event().PlayerDeadEvent(SuicideAchievment::DethType::Shooting);
    EXPECT_EQ(collect.itemsCollected, 0);
    EXPECT_EQ(DroppedItems().size(), 1u);  // the dropped item stays in the world
    // An item of another kind or of another task does not count.
    hub->Event().PickedQwestItemEvent(Vector3(), QwestPickupType::Phone, &collect);
    // The kind is right but the task is not; both have to match for a pickup to count.
    hub->Event().PickedQwestItemEvent(Vector3(), QwestPickupType::Case, &after);
    EXPECT_EQ(collect.itemsCollected, 0);
    // Two full pickups are sent because the death put the count back to 0: 0, 1, 2 of 2. The one
    // collected earlier no longer helps.
    hub->Event().PickedQwestItemEvent(Vector3(), QwestPickupType::Case, &collect);
    hub->Event().PickedQwestItemEvent(Vector3(), QwestPickupType::Case, &collect);
    EXPECT_EQ(after.started, 1);
    // The search object is looked up after a frame has run, which gives its destruction time to
    // take effect.
    Frame();
    EXPECT_EQ(Engine::GameObject::Find("SearchProcessing_CollectItemsTask"), nullptr);
}

TEST_F(TaskTest, CollectItemsDropsNothingWithoutATemplateOfItsKind) {
    auto& collect = Task<CollectItemsTask>();
    collect.PickupType = QwestPickupType::Hamster;
    collect.TargetFaction = Faction::Civilian;
    Start("Hamsters", {&collect});
    hub->Event().NpcKilledEvent(Vector3(), Faction::Civilian, nullptr, nullptr);
    EXPECT_TRUE(DroppedItems().empty());
}

TEST_F(TaskTest, MassacreCountsThePlayersKillsButNotVehiclesAndCalmsThePoliceAtTheEnd) {
    auto* factions = Make("Factions")->AddComponent<FactionsManager>();
    // Starts the police at a hostile value so that the 0 expected at the end has to come from the
    // task.
    factions->ChangePlayerRelations(Faction::Police, -6);
    auto& massacre = Task<MassacreTask>();
    auto& after = Task<Probe>();
    massacre.RequiredVictimsCount = 2;
    massacre.TaskText = "Clean the street";
    Start("Street", {&massacre, &after});
    EXPECT_TRUE(hub->MassacreTaskActive);
    EXPECT_FALSE(access->InteractionsAllowed());
    EntityManager& registry = EntityManager::Instance();
    // The wreck is raised first; the status after the next kill reads 1/2, which shows the vehicle
    // added nothing.
    registry.PlayerKillEvent.Raise(Make("Wreck")->AddComponent<Game::Vehicle::VehicleStatus>());
    registry.PlayerKillEvent.Raise(Npc(Faction::Gang));
    EXPECT_EQ(massacre.TaskStatus(), "Clean the street\nKilled  1/2");
    registry.PlayerKillEvent.Raise(Npc(Faction::Gang));
    EXPECT_EQ(after.started, 1);
    EXPECT_FALSE(hub->MassacreTaskActive);
    EXPECT_FLOAT_EQ(factions->GetPlayerRelationsValue(Faction::Police), 0);
    // The counter is cleared on completion, so a later run of the same task starts from 0.
    EXPECT_EQ(massacre.currVictimsCount, 0);
    registry.PlayerKillEvent.Raise(Npc(Faction::Gang));  // no longer listening
    EXPECT_EQ(massacre.currVictimsCount, 0);
}

TEST_F(TaskTest, ACancelledMassacreReleasesItsHoldAndNeverCompletes) {
    auto& massacre = Task<MassacreTask>();
    massacre.RequiredVictimsCount = 1;
    Quest* quest = Start("Street", {&massacre});
    // Taken after the start, so it includes the task's own listener; the cancel has to bring it
    // down by exactly one and leave the others attached.
    size_t listeners = EntityManager::Instance().PlayerKillEvent.ListenerCount();
    hub->HardQuestFailed(quest);
    EXPECT_FALSE(hub->MassacreTaskActive);
    EXPECT_EQ(EntityManager::Instance().PlayerKillEvent.ListenerCount(), listeners - 1);
    // One victim would be enough to complete this task, so a listener left behind would record the
    // quest as done here.
    EntityManager::Instance().PlayerKillEvent.Raise(Npc(Faction::Gang));
    EXPECT_EQ(QwestProfile::QwestStatus().count("Street"), 0u);
    // 330 frames are 11 s at 30 a second; the quest is expected to be on offer again by then.
    Frames(11 * 30);
    EXPECT_TRUE(hub->IsAvailable(quest));
}

namespace {
// The item identifier the saved "Loadout" holds under the key.
int SavedWeapon(const std::string& key) {
    // Reads the stored profile, not the live CurrentLoadout, so a test can tell a lent weapon from
    // a saved one. Nothing saved gives -1; a saved loadout without the key makes at() throw.
    auto saved = Game::GlobalComponent::BaseProfile::ResolveValueWitoutDefault<Game::Shop::Loadout>("Loadout");
    return saved ? saved->Weapons.at(key) : -1;
}
}  // namespace

TEST_F(TaskTest, AMassacreInAnotherFormNeitherRunsNorTouchesTheLoadout) {
    auto* weapons = hero->GetGameObject()->AddComponent<Game::Weapons::WeaponController>();
    Engine::GameObject* players = PlayerManager::Instance()->GetGameObject();
    // The existing manager is destroyed at once so that the one built below can take its place as
    // the instance. The new object stays inactive until CharacterObj is set, which makes the hero
    // the default body from the start.
    Engine::DestroyImmediate(players);
    Engine::GameObject* managers = Make("Players");
    managers->SetActive(false);
    managers->AddComponent<PlayerManager>()->CharacterObj = hero->GetGameObject();
    managers->AddComponent<PlayerInteractionsManager>();
    managers->SetActive(true);
    weapons->WeaponSet.Slots.resize(2);
    weapons->WeaponSet.Slots[1].WeaponSlotType = Game::Weapons::WeaponSlotTypes::Main;
    auto* rifle = Make("RifleWeapon")->AddComponent<Game::Weapons::RangedWeapon>();
    rifle->Type = Game::Weapons::WeaponTypes::Rifle;
    Engine::GameObject* registry = Make("Items");
    // Both items wrap the same rifle and differ by ID, 11 for the player's own and 12 for the lent
    // one, so the checks compare IDs. They are placed under the registry before ItemsManager is
    // added to it.
    auto* old = Make("OldRifle", &registry->transform())->AddComponent<GameItemWeapon>();
    old->ID = 11;
    old->Weapon = rifle;
    auto* lent = Make("LentRifle", &registry->transform())->AddComponent<GameItemWeapon>();
    lent->ID = 12;
    lent->Weapon = rifle;
    registry->AddComponent<ItemsManager>();
    // Puts item 11 in slot 1, the Main slot, and so gives the saved loadout the value the later
    // checks compare with.
    weapons->EquipWeapon(old, 1, false);

    // The body is another form: the task does nothing, and its end undoes nothing.
    auto* robot = Make("Robot")->AddComponent<Player>();
    PlayerManager::Instance()->SetCurrentPlayer(robot);
    auto& massacre = Task<MassacreTask>();
    massacre.WeaponItemID = 12;
    massacre.RequiredVictimsCount = 1;
    Quest* quest = Start("Street", {&massacre});
    // The quest itself is active although its task refused to run, so the kill below must not
    // complete it even with one victim required.
    EXPECT_FALSE(massacre.Running());
    EXPECT_FALSE(hub->MassacreTaskActive);
    EntityManager::Instance().PlayerKillEvent.Raise(Npc(Faction::Gang));
    EXPECT_TRUE(hub->IsActive(quest));
    hub->QwestFailed(quest);
    EXPECT_EQ(SavedWeapon("WeaponSlot1"), 11);
    EXPECT_FALSE(weapons->WeaponSet.Locked);

    // Back in the default body the weapon is lent, locked, and given back after.
    PlayerManager::Instance()->SetCurrentPlayer(hero);
    hub->StartQwest(quest);
    EXPECT_TRUE(weapons->WeaponSet.Locked);
    // The loan reaches the live loadout but not the stored one: 12 in hand, 11 saved. Quitting in
    // the middle of the task would therefore not keep the lent weapon.
    EXPECT_EQ(Game::Shop::PlayerStoreProfile::CurrentLoadout.Weapons.at("WeaponSlot1"), 12);
    EXPECT_EQ(SavedWeapon("WeaponSlot1"), 11);
    // The single kill completes the task, which has to release the lock and leave item 11 as the
    // saved weapon.
    EntityManager::Instance().PlayerKillEvent.Raise(Npc(Faction::Gang));
    EXPECT_FALSE(weapons->WeaponSet.Locked);
    EXPECT_EQ(SavedWeapon("WeaponSlot1"), 11);
}

TEST_F(TaskTest, APointReachedOnALoopKeepsTheTargetOfTheNextRound) {
    auto& reach = Task<ReachPointTask>();
    auto& counter = Task<CounterTask>();
    counter.TaskChecksCount = 2;
    counter.ReturnTask = &reach;
    Start("Rounds", {&reach, &counter});
    QwestPoint* first = reach.point.Get();
    // The counter stands at 1 of 2, so it sends the chain back to reach while this call is still
    // running. The task takes a new point before the first is finished with, and letting go of the
    // first must not clear the Target just set for the second.
    first->OnTriggerEnter(*hero->GetComponent<Engine::Collider>());
    ASSERT_NE(reach.point.Get(), nullptr);
    EXPECT_NE(reach.point.Get(), first);
    EXPECT_EQ(reach.Target.Get(), &reach.point->transform());
}

TEST_F(TaskTest, CounterSendsTheChainBackUntilItHasCountedEnough) {
    auto& loop = Task<Probe>();
    auto& counter = Task<CounterTask>();
    auto& after = Task<Probe>();
    counter.TaskChecksCount = 3;
    counter.ReturnTask = &loop;
    Start("Laps", {&loop, &counter, &after});
    // Each Next passes through the counter. The first two make it 1 and 2 of 3 and restart loop,
    // giving 3 starts with the initial one; the third Next makes it 3 and lets the chain go on.
    loop.Next();
    loop.Next();
    EXPECT_EQ(loop.started, 3);
    EXPECT_EQ(after.started, 0);
    loop.Next();
    EXPECT_EQ(after.started, 1);
}

TEST_F(TaskTest, TeleportMovesThePlayerAndMovesOn) {
    auto& teleport = Task<TeleportPlayerToPositionTask>();
    auto& after = Task<Probe>();
    teleport.targetPosition = Vector3(40, 2, -7);
    // No event is needed: the task moves the player and finishes within its own start, so both
    // results can be checked straight away.
    Start("Jump", {&teleport, &after});
    EXPECT_EQ(hero->transform().Position(), Vector3(40, 2, -7));
    EXPECT_EQ(after.started, 1);
}

TEST_F(TaskTest, ComboCountsOnlyTheRequiredWeaponAndShowsTheMeter) {
    auto* combos = Make("Combos")->AddComponent<ComboManager>();
    auto& combo = Task<ComboTask>();
    auto& after = Task<Probe>();
    combo.RequiredWeapon = Game::Weapons::WeaponNameList::Glock;
    combo.RequiredComboCount = 3;
    combo.TaskText = "Combo";
    Start("Combo", {&combo, &after});
    using W = Game::Weapons::WeaponNameList;
    combos->OverallComboEvent.Raise({W::Glock, 3, {}});  // another list: not heard
    // The wrong weapon must neither count nor open the meter, so this is checked before the first
    // Glock combo shows it.
    combos->WeaponComboEvent.Raise({W::Bat, 2, {}});
    EXPECT_FALSE(combos->MeterShown());
    // A combo of 2 is short of the required 3: it updates the best result in the status and leaves
    // the task running.
    combos->WeaponComboEvent.Raise({W::Glock, 2, {}});
    EXPECT_TRUE(combos->MeterShown());
    EXPECT_EQ(combos->MeterWeapon(), "Glock");
    EXPECT_EQ(combo.TaskStatus(), "Combo\nMax combo achieved with Glock: X2/3");
    combos->WeaponComboEvent.Raise({W::Glock, 3, {}});
    EXPECT_EQ(after.started, 1);
    EXPECT_FALSE(combos->MeterShown());
    // The task was the one listener on this list, so 0 means it has detached itself.
    EXPECT_EQ(combos->WeaponComboEvent.ListenerCount(), 0u);
}

TEST_F(TaskTest, BuyItemCompletesForAnItemOwnedOnceOrOnItsPurchase) {
    Engine::GameObject* registry = Make("Items");
    auto* jacket = Make("Jacket", &registry->transform())->AddComponent<GameItem>();
    jacket->ID = 31;
    registry->AddComponent<ItemsManager>();
    Engine::GameObject* shopButton = Make("ShopHighlight");
    Engine::GameObject* exitButton = Make("ExitHighlight");
    // Hidden at first, so finding it active later shows that the purchase moved the highlight from
    // the shop to the exit.
    exitButton->SetActive(false);
    auto* highlights = Make("Highlights")->AddComponent<UIHighlightsManager>();
    highlights->m_ShopButtons.emplace_back(shopButton);
    highlights->m_ExitShopButton = exitButton;

    auto& buy = Task<BuyGameItemTask>();
    auto& after = Task<Probe>();
    buy.ItemID = 31;
    buy.AddMoneyBeforeStartTask = 100;
    Start("Shopping", {&buy, &after});
    EXPECT_EQ(PlayerInfoManager::Money(), 100);
    EXPECT_TRUE(Logged("100 money"));
    EXPECT_EQ(highlights->TargetItem(), jacket);
    // Buying a different item must leave the task waiting; the event's item is compared with the
    // one the task asks for.
    hub->GameEvents().BuyItemEvent(Make("Other")->AddComponent<GameItem>());
    EXPECT_EQ(after.started, 0);
    hub->GameEvents().BuyItemEvent(jacket);
    EXPECT_EQ(after.started, 1);
    EXPECT_EQ(highlights->TargetItem(), nullptr);
    EXPECT_TRUE(exitButton->ActiveSelf());

    // Owned already, a single copy: done at once, no money.
    ShopManager::Give(jacket, true);
    // The money is granted to let the player afford the item, so an owned item skips the grant:
    // the balance stays at 100 instead of reaching 200.
    auto& again = Task<BuyGameItemTask>();
    auto& next = Task<Probe>();
    again.ItemID = 31;
    again.AddMoneyBeforeStartTask = 100;
    Start("Owned", {&again, &next});
    EXPECT_EQ(next.started, 1);
    EXPECT_EQ(PlayerInfoManager::Money(), 100);
}

TEST_F(TaskTest, ADrivingTaskFallsBackOrWaitsForThePlayerToGetIn) {
    auto& steal = Task<StealAVehicleTask>();
    auto& drive = Task<DriveToPointTask>();
    drive.PointPosition = Vector3(50, 0, 0);
    drive.PointRadius = 4;
    Start("Ride", {&steal, &drive});
    DrivableVehicle* car = Car(Vector3(), true);
    // Getting in completes the steal task, and the driving task starts with a driven car already
    // in place, so it sets out its point at once.
    hub->Event().GetIntoVehicleEvent(car);
    ASSERT_NE(drive.point.Get(), nullptr);
    EXPECT_FLOAT_EQ(drive.point->GetComponent<Engine::SphereCollider>()->Radius(), 4);
    // The car is marked as left before the event goes out, so the driving task finds no driver,
    // removes its point and hands the chain back to steal.
    car->controller = nullptr;
    access->inVehicle = false;
    hub->Event().GetOutVehicleEvent(car);
    EXPECT_EQ(drive.point.Get(), nullptr);
    EXPECT_EQ(hub->ActiveQwests[0]->GetCurrentTask(), &steal);

    // First in its chain and started on foot: it waits instead of completing the quest.
    access->LastDrivableVehicle = nullptr;
    auto& first = Task<DriveToPointTask>();
    first.PointPosition = Vector3(20, 0, 0);
    Quest* quest = Start("OnFoot", {&first});
    EXPECT_TRUE(hub->IsActive(quest));
    EXPECT_TRUE(first.Waiting());
    hub->Event().GetIntoVehicleEvent(Car(Vector3(), true));
    EXPECT_FALSE(first.Waiting());
    ASSERT_NE(first.point.Get(), nullptr);
    // The second argument names the task the point belongs to, which is how the event finds this
    // task.
    hub->Event().PointReachedByVehicleEvent(Vector3(), &first, access->LastDrivableVehicle.Get());
    EXPECT_FALSE(hub->IsActive(quest));
    EXPECT_EQ(QwestProfile::QwestStatus().count("OnFoot"), 1u);
}

TEST_F(TaskTest, LeavingTheCarWithinRangeEndsTheTaskFartherAwaySendsItBack) {
    struct Case {
        float distance;
        // The range is 10, so 9.5 away moves the chain on and 10.5 sends it back to the task
        // before.
        bool movesOn;
    } cases[] = {{9.5f, true}, {10.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        auto& before = Task<Probe>();
        auto& leave = Task<LeaveACarAtPointTask>();
        auto& after = Task<Probe>();
        leave.PointPosition = Vector3(0, 0, 100);
        leave.Range = 10;
        DrivableVehicle* car = Car(Vector3(0, 0, 100 - c.distance), true);
        // The reference turns null once the car is destroyed, which a raw pointer could not show.
        Engine::Ref<DrivableVehicle> carRef(car);
        Quest* quest = Start("Park" + std::to_string(int(c.distance * 10)), {&before, &leave, &after});
        // The leave task is entered through before, so a car left too far away has a task to
        // return to; its second start is the sign of that return.
        before.Next();
        ASSERT_EQ(quest->GetCurrentTask(), &leave);
        car->controller = nullptr;
        access->inVehicle = false;
        hub->Event().GetOutVehicleEvent(car);
        EXPECT_EQ(after.started, c.movesOn ? 1 : 0);
        EXPECT_EQ(before.started, c.movesOn ? 1 : 2);
        Frame();
        Frame();
        EXPECT_EQ(carRef.Get() == nullptr, c.movesOn);  // the car is taken away
        // Ends this case's quest so that it does not hear the events of the next one.
        hub->QwestFailed(quest);
    }
}

TEST_F(TaskTest, RaceTaskTakesTheRewardOfThePlayersPlaceOrKeepsItsOwn) {
    Make("Adapter")->AddComponent<Code::Game::Race::QuestToRaceAdapter>();
    auto* races = Make("Races")->AddComponent<RaceManager>();
    auto* race = Make("Race")->AddComponent<::Race>();
    race->rewards.resize(2);
    // The index is the place less one: with one opponent ahead the player is second and gets
    // rewards[1], 250; with none ahead it is rewards[0], 500.
    race->rewards[0].MoneyReward = 500;
    race->rewards[1].MoneyReward = 250;
    race->minPlaceForWin = 2;
    races->SetCurrentRace(race);
    auto* table = Make("Results")->AddComponent<ResultTableInfoPanel>();

    struct Case {
        int opponentsFirst;
        int paid;
    } cases[] = {{1, 250}, {0, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opponentsFirst);
        // Places follow the order of the rows added, so rows left from the previous case would
        // push the player down.
        table->ClearResultTable();
        auto& run = Task<RaceTask>();
        Quest* quest = Start("Race" + std::to_string(c.opponentsFirst), {&run});
        quest->Rewards.MoneyReward = 5;
        int money = PlayerInfoManager::Money();
        for (int i = 0; i < c.opponentsFirst; ++i) table->AddRaceItem(nullptr, false);
        table->AddRaceItem(nullptr, true);
        races->SetRaceState(RaceState::Finish);
        EXPECT_EQ(PlayerInfoManager::Money() - money, c.paid);
    }

    // Finishing without a place reported keeps the quest's own reward.
    table->ClearResultTable();
    auto& unplaced = Task<RaceTask>();
    Quest* quest = Start("Unplaced", {&unplaced});
    // Set after the start and still paid, so the reward is read when the quest ends, not when it
    // begins.
    quest->Rewards.MoneyReward = 5;
    int money = PlayerInfoManager::Money();
    races->SetRaceState(RaceState::Finish);
    EXPECT_EQ(PlayerInfoManager::Money() - money, 5);
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Warning, "no race reward for place 0"));

    // An opponent reaching the losing place while the player races fails the quest.
    table->ClearResultTable();
    auto& lost = Task<RaceTask>();
    Quest* losing = Start("Lost", {&lost});
    // Two places win. The first opponent takes place 1 and leaves the player place 2; the next
    // takes that as well, and the quest fails without waiting for the player to finish.
    table->AddRaceItem(nullptr, false);
    EXPECT_TRUE(hub->IsActive(losing));
    table->AddRaceItem(nullptr, false);
    EXPECT_FALSE(hub->IsActive(losing));
    EXPECT_TRUE(hub->IsAvailable(losing));
}

TEST_F(TaskTest, EnteringARoomMovesTheArenaTaskOnAndStartsTheTutorial) {
    auto& arena = Task<EnterArenaTask>();
    auto& after = Task<Probe>();
    Start("Arena", {&arena, &after});
    // Taken before the room is entered, because the task drops its reference then while the point
    // itself stays in the world.
    QwestPoint* point = arena.point.Get();
    ASSERT_NE(point, nullptr);
    Make("Room")->AddComponent<ClosedRoom>()->Enter();
    EXPECT_EQ(after.started, 1);
    EXPECT_EQ(ArenaTutorial::State(), ArenaTutorial::TutorialState::ClickTutorial);
    EXPECT_TRUE(point->gameObject().ActiveSelf());  // stays until the player walks in
}

TEST_F(TaskTest, ACancelledQuestLosesOnlyItsOwnPoints) {
    // The arena task lets go of its point when the room is entered; the next
    // task's cancel still takes it away.
    auto& arena = Task<EnterArenaTask>();
    auto& mine = Task<ReachPointTask>();
    auto& other = Task<ReachPointTask>();
    Quest* cancelled = Start("Mine", {&arena, &mine});
    Start("Other", {&other});
    QwestPoint* arenaPoint = arena.point.Get();
    Make("Room")->AddComponent<ClosedRoom>()->Enter();
    QwestPoint* minePoint = mine.point.Get();
    QwestPoint* otherPoint = other.point.Get();
    ASSERT_TRUE(arenaPoint && minePoint && otherPoint);
    // Cancelling while the second task runs has to clear both points of this quest, including the
    // one the arena task no longer refers to. The other quest's point must keep its task and stay
    // active.
    hub->HardQuestFailed(cancelled);
    EXPECT_FALSE(minePoint->gameObject().ActiveSelf());
    EXPECT_FALSE(arenaPoint->gameObject().ActiveSelf());
    EXPECT_EQ(arenaPoint->Task, nullptr);
    EXPECT_TRUE(otherPoint->gameObject().ActiveSelf());
    EXPECT_EQ(otherPoint->Task, &other);
}

}  // namespace
