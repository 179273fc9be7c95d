// The hero's death: where he is put back, how the death is reported, the
// events of one death, the timeline of the death screen and a game mode's
// own sequence.
#include "player/player_die_manager.h"

#include "player/ragdoll_status.h"

#include "support/hero_fixture.h"
#include "ui/universal_yes_no_panel.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/transformer.h"

#include <string>
#include <vector>

using Engine::Vector3;
using DethType = PlayerDieManager::DethType;

namespace {

// A hero and a death manager with a black screen, a message and two resurrection points, plus
// listeners that record what one death sets off. A test kills the hero by a hit or by Die, steps
// frames while the manager plays its sequence, and ends with the type that arrives in `reported`.
class DeathTest : public TestSupport::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        hero = MakeHero();
        SetUpManager();
    }
    // Separate from SetUp so that HeroLying can run it after making its own hero. The hero must
    // exist by then, since a listener is added to his DiedEvent.
    void SetUpManager() {
        Engine::GameObject* go = Make("Deaths");
        deaths = go->AddComponent<PlayerDieManager>();
        // Six letters; the frame counts of the timeline tests rest on that length.
        deaths->DeadMessage = "Wasted";
        deaths->BlackScreenLevel = 1;
        Engine::GameObject* ui = Make("UI");
        deaths->Links.BlackScreen = Make("Black", &ui->transform())->AddComponent<Engine::Image>();
        deaths->Links.DeadMessageText = Make("Message", &ui->transform())->AddComponent<Engine::Text>();
        // The two points lie 50 to either side of the origin, where the heroes of these tests die,
        // so the final position tells which one was chosen.
        deaths->HospitalRessurectPoint = Point("Hospital", {50, 0, 0});
        deaths->PoliceRessurectPoint = Point("Police", {-50, 0, 0});
        hub().PlayerDeadEvent.Add([this](DethType t) { reported.push_back(t); });
        deaths->PlayerDiedEvent.Add([this](float) { ++diedEvents; });
        deaths->PlayerResurrectEvent.Add([this](float) { ++resurrectEvents; });
        hero->DiedEvent.Add([this] { ++heroDiedEvents; });
    }
    Engine::GameObject* Point(const char* name, Vector3 at) {
        Engine::GameObject* p = Make(name);
        p->transform().SetPosition(at);
        return p;
    }
    HitEntity* Killer(Faction faction) {
        Engine::GameObject* k = Make("Killer");
        auto* entity = k->AddComponent<HitEntity>();
        entity->Faction = faction;
        return entity;
    }
    static Game::GlobalComponent::Qwest::GameEventManager& hub() {
        return Game::GlobalComponent::Qwest::GameEventManager::Instance();
    }
    // Steps until the death type is reported, at most `limit` seconds.
    void UntilReported(double limit = 20) {
        // The loop does not run at all if an older report is still in `reported`, so a test with
        // several deaths clears it first. Running out of time is not a failure here; the caller's
        // checks find it.
        for (double t = 0; t < limit && reported.empty(); t += Step) Frame(Step);
    }

    Player* hero = nullptr;
    PlayerDieManager* deaths = nullptr;
    // A list and not just the latest value, so that a death reported twice is noticed.
    std::vector<DethType> reported;
    int diedEvents = 0, resurrectEvents = 0, heroDiedEvents = 0;
};

// One way to die and what must follow. The place is the name of a scene object, and the ports are
// named by their index in `ports`.
struct DeathCase {
    const char* name;
    DamageType type;
    int killer;  // -1 none, else a faction
    // The killer's object is inactive when the hit lands; his faction must still count.
    bool pooledKiller;
    bool inVehicle;
    std::vector<Vector3> ports;
    const char* place;  // "Hospital", "Police", "Port0", "Port1"
    DethType reported;
};

// The killer's faction picks the place and the damage type the report, except that a death in a
// vehicle is reported as CarAccident, even by a police bullet. For the drowned hero the nearest
// port counts: from the origin 10 against 10 keeps the first, 10 against 5 takes the second.
TEST_F(DeathTest, PlaceAndDeathTypeByHowTheHeroDied) {
    const int police = static_cast<int>(Faction::Police);
    const DeathCase cases[] = {
        {"police bullet", DamageType::Bullet, police, false, false, {}, "Police", DethType::Shooting},
        {"pooled police killer", DamageType::Bullet, police, true, false, {}, "Police", DethType::Shooting},
        {"gang bullet",
         DamageType::Bullet,
         static_cast<int>(Faction::Gang),
         false,
         false,
         {},
         "Hospital",
         DethType::Shooting},
        {"fall", DamageType::Collision, -1, false, false, {}, "Hospital", DethType::Falling},
        {"melee", DamageType::MeleeHit, -1, false, false, {}, "Hospital", DethType::None},
        {"energy", DamageType::Energy, -1, false, false, {}, "Hospital", DethType::None},
        {"explosion", DamageType::Explosion, -1, false, false, {}, "Hospital", DethType::Explosion},
        {"drowned, a tie", DamageType::Water, -1, false, false, {{10, 0, 0}, {-10, 0, 0}}, "Port0", DethType::Drowing},
        {"drowned, the second nearer",
         DamageType::Water,
         -1,
         false,
         false,
         {{10, 0, 0}, {0, 0, 5}},
         "Port1",
         DethType::Drowing},
        {"in a car", DamageType::Bullet, police, false, true, {}, "Police", DethType::CarAccident},
    };
    for (const DeathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be empty again, or UntilReported would return at once with the previous case's
        // answer.
        reported.clear();
        diedEvents = resurrectEvents = heroDiedEvents = 0;
        deaths->Ports.clear();
        for (size_t i = 0; i < c.ports.size(); ++i)
            deaths->Ports.emplace_back(Point(("Port" + std::to_string(i)).c_str(), c.ports[i]));
        // The port distances in the table are measured from the origin, and the case before left
        // the hero at a resurrection point.
        hero->transform().SetPosition({0, 0, 0});
        HitEntity* killer = c.killer >= 0 ? Killer(static_cast<Faction>(c.killer)) : nullptr;
        if (killer && c.pooledKiller) killer->gameObject().SetActive(false);
        PlayerInteractionsManager::Instance()->inVehicle = c.inVehicle;

        hero->OnHit(c.type, killer, 10000, Vector3(), Vector3(), 0);
        // Reset straight after the hit, so a CarAccident report must come from what was noted at
        // the death, not from a look at this flag when reporting.
        PlayerInteractionsManager::Instance()->inVehicle = false;
        EXPECT_TRUE(hero->Dead);
        UntilReported();

        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], c.reported);
        EXPECT_EQ(diedEvents, 1);
        EXPECT_EQ(heroDiedEvents, 1) << "the hero's own died event, for a running cut-scene";
        EXPECT_EQ(resurrectEvents, 1);
        EXPECT_FALSE(hero->Dead);
        EXPECT_FLOAT_EQ(hero->Health.Current, hero->Health.Max);
        Engine::GameObject* place = Engine::GameObject::Find(c.place);
        ASSERT_TRUE(place);
        EXPECT_NEAR((hero->transform().Position() - place->transform().Position()).Magnitude(), 0, 1e-3f);
        EXPECT_FALSE(deaths->dieInCar);
        // The next case uses the same port names and looks its place up by name, so an old Port0
        // must be gone at once and not at the end of a frame.
        for (const auto& port : deaths->Ports) Engine::DestroyImmediate(port.Get());
    }
}

// A step is 0.02 s. Fading counts in frames, typing and waiting in real time, and the final delay
// in game time.
TEST_F(DeathTest, TheTimelineTypesOnRealTimeAndReportsTwoGameSecondsLater) {
    deaths->TextTypingDelay = 0.2f;
    deaths->WaitingTime = 1;
    deaths->FadeSpeed = 0.25f;
    Engine::Image* black = deaths->Links.BlackScreen.Get();
    Engine::Text* text = deaths->Links.DeadMessageText.Get();
    hero->Die();
    EXPECT_TRUE(deaths->deadEventTriggered);
    // Darkening: 0.25 a frame up to the level.
    for (int i = 1; i <= 4; ++i) {
        Frame(Step);
        EXPECT_NEAR(black->Alpha(), 0.25f * static_cast<float>(i), 1e-5f) << i;
    }
    // The fifth frame resurrects the hero, puts him in place and types the first letter without a
    // delay.
    Frame(Step);
    EXPECT_FALSE(hero->Dead) << "alive and placed while the message is typed";
    EXPECT_EQ(text->GetText(), "W");
    EXPECT_FALSE(Game::UI::UniversalYesNoPanel::CanShow()) << "the offer waits for the message";
    Frames(10, Step);  // 0.2 s of real time
    EXPECT_EQ(text->GetText(), "Wa");
    // The five letters after the first take 0.2 s each, so the word is whole 1 s after the "W";
    // this point is at 1.2 s.
    Frames(50, Step);  // the whole word and most of the wait
    EXPECT_EQ(text->GetText(), "Wasted");
    // 50 frames cover the 1 s wait, and 30 more, 0.6 s, the erasing of six letters.
    Frames(50 + 5 + 25, Step);  // erased 0.1 s apart
    EXPECT_EQ(text->GetText(), "");
    // The flag drops when the message is gone, before the screen clears and before the report.
    EXPECT_FALSE(deaths->deadEventTriggered);
    EXPECT_TRUE(Game::UI::UniversalYesNoPanel::CanShow());
    // At 0.5 a frame the black goes from 1 to 0 in two frames, with one to spare.
    Frames(3, Step);
    EXPECT_FLOAT_EQ(black->Alpha(), 0) << "brightening twice as fast";
    // 1.9 s, still short of the two; the 10 frames after that pass them.
    Frames(95, Step);
    EXPECT_TRUE(reported.empty()) << "2 s of game time after the screen clears";
    Frames(10, Step);
    EXPECT_EQ(reported.size(), 1u);
}

// Leaving the scene during the death message (the manager goes with it)
// gives the yes/no questions back.
TEST_F(DeathTest, ADeathCutShortGivesTheQuestionsBack) {
    hero->Die();
    Frames(10, Step);
    ASSERT_FALSE(Game::UI::UniversalYesNoPanel::CanShow()) << "the message is playing";
    // Whether questions may be shown is asked through a static call, so a hold that is not given
    // up here would outlast the manager and block them for good.
    Engine::DestroyImmediate(deaths->GetGameObject());
    EXPECT_TRUE(Game::UI::UniversalYesNoPanel::CanShow());
}

// At half game speed the message keeps its real-time pace, while the report
// waits two seconds of game time: four of real time.
TEST_F(DeathTest, AtHalfGameSpeedTheMessageKeepsRealTimeAndTheReportWaitsOnGameTime) {
    // Static state, put back to 1 at the end so that it does not slow what runs later.
    Engine::Time::SetTimeScale(0.5f);
    deaths->FadeSpeed = 0.25f;
    Engine::Text* text = deaths->Links.DeadMessageText.Get();
    hero->Die();
    Frames(5, Step);  // four frames of darkening, then the first letter
    EXPECT_EQ(text->GetText(), "W");
    Frames(10, Step);
    EXPECT_EQ(text->GetText(), "Wa");
    // The same 133 frames as in the timeline test at full speed, since neither the fades nor the
    // typing follow the game speed.
    Frames(50 + 50 + 5 + 25 + 3, Step);
    EXPECT_EQ(text->GetText(), "");
    EXPECT_FLOAT_EQ(deaths->Links.BlackScreen->Alpha(), 0);
    // 195 frames are 3.9 s of real time but 1.95 s of game time; the next 10 bring it to 2.05.
    Frames(195, Step);
    EXPECT_TRUE(reported.empty());
    Frames(10, Step);
    EXPECT_EQ(reported.size(), 1u);
    Engine::Time::SetTimeScale(1);
}

TEST_F(DeathTest, ASecondDeathMidSequenceStartsNoSecondOne) {
    hero->Die();
    Frames(10, Step);
    ASSERT_FALSE(hero->Dead);
    // The hero is already up while the first sequence still runs, so he can die again, but the
    // flag is still set and the manager raises no event for it.
    hero->Die();
    EXPECT_TRUE(hero->Dead);
    UntilReported();
    EXPECT_EQ(diedEvents, 1);
    EXPECT_EQ(resurrectEvents, 1);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_TRUE(hero->Dead) << "specified: the second death is not handled";
    // Clears the flag by hand, without touching the hero.
    deaths->ResetDeadEventTriggered();
    EXPECT_FALSE(deaths->deadEventTriggered);
}

// Killed on a wall, the hero is back on his feet with gravity: the climb ends
// with the death.
TEST_F(DeathTest, AHeroKilledWhileClimbingGetsUpWithGravity) {
    auto* body = hero->GetComponent<Engine::Rigidbody>();
    ASSERT_TRUE(body);
    body->SetUseGravity(false);  // as a climb holds the body on the wall
    hero->Die();
    // The cap of 100 frames turns a hero who never gets up into a failed check and not an endless
    // loop.
    for (int i = 0; i < 100 && hero->Dead; ++i) Frame(Step);
    ASSERT_FALSE(hero->Dead);
    EXPECT_TRUE(body->UseGravity());
}

TEST_F(DeathTest, AGameModesSequenceReplacesTheDefault) {
    int ran = 0;
    // A coroutine made from a lambda reads its captures from the lambda object, so that object
    // must live as long as the sequence runs; here the manager's member holds it.
    deaths->m_PlayerDieCoroutine = [&]() -> Engine::Routine {
        ++ran;
        co_await Engine::WaitForSeconds(1);
        ++ran;
    };
    hero->Die();
    // 1.1 s, enough for the mode's one-second wait to end and the second increment to run.
    Frames(55, Step);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(hero->Dead) << "the mode decides what follows";
    EXPECT_EQ(resurrectEvents, 0);
    // The default sequence's clean-up does not run either, so the flag is still set when the
    // mode's sequence is over.
    EXPECT_TRUE(deaths->deadEventTriggered);
}

TEST_F(DeathTest, NoPortsPutsTheDrownedHeroAtTheHospitalWithAnError) {
    // `Ports` is empty in this fixture unless a test fills it, so a drowning finds nothing to
    // choose from. The error has to be announced before the hit.
    ExpectError("no port");
    hero->OnHit(DamageType::Water, nullptr, 10000, Vector3(), Vector3(), 0);
    UntilReported();
    EXPECT_NEAR((hero->transform().Position() - Vector3(50, 0, 0)).Magnitude(), 0, 1e-3f);
}

TEST_F(DeathTest, TheKillKeyKillsTheHero) {
    auto* killer = Make("Killer")->AddComponent<PlayerKiller>();
    // The key is taken from the component itself, so the test holds for whichever key it is set
    // to.
    Engine::InputScript::PressKey(killer->KillKey);
    Frames(2, Step);
    EXPECT_EQ(diedEvents, 1);
}

TEST_F(DeathTest, TheKillButtonShowsOnlyInADebugBuild) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug build" : "release build");
        Engine::Application::flags().debugBuild = debug;
        Engine::GameObject* button = Make("KillButton");
        Engine::GameObject* holder = Make("Killer");
        // Inactive until the button is assigned, so the component finds it, and the build flag,
        // already set when it starts.
        holder->SetActive(false);
        holder->AddComponent<PlayerKiller>()->KillButton = button;
        holder->SetActive(true);
        EXPECT_EQ(button->ActiveSelf(), debug);
    }
}

// A robot hero is torn down by his death, on foot or at the wheel, and comes
// back unfolded and out of the get-out his death cut short; a hero who is not
// a robot leaves his transformer as it was.
TEST_F(DeathTest, ARobotHerosTransformerIsTornDownByTheDeathAndSetUpByTheResurrection) {
    Engine::GameObject* model = Make("RobotModel", &hero->transform());
    Engine::GameObject* folding = Make("Folding", &hero->transform());
    Engine::GameObject* box = Make("FoldCollider", &hero->transform());
    auto* transformer = hero->gameObject().AddComponent<Transformer>();
    transformer->robotModel = model;
    transformer->transformationModel = folding;
    transformer->transformationCollider = box->AddComponent<Engine::BoxCollider>();
    Frames(2, Step);
    ASSERT_TRUE(transformer->inited);
    int ticks = 0;
    // Stands for a running fold and counts the frames it lives through. The counter is a parameter
    // and not a capture, so the coroutine does not depend on the lambda object.
    auto ticking = [](int& n) -> Engine::Routine {
        for (;;) {
            ++n;
            co_await Engine::NextFrame();
        }
    };

    struct Case {
        const char* name;
        bool robot;
        bool inVehicle;
    };
    const Case cases[] = {
        {"robot on foot", true, false}, {"robot at the wheel", true, true}, {"not a robot", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        hero->IsTransformer = c.robot;
        // Killed mid-fold, in car form, while the fold holds the get-out state.
        transformer->StartRoutine(ticking(ticks));
        transformer->transformating = true;
        transformer->currentForm = TransformerForm::Car;
        model->SetActive(false);
        folding->SetActive(true);
        box->SetActive(true);
        // Puts the controller into the get-out state, which the death of a robot has to end.
        controller->ExitAnimStart();
        ASSERT_TRUE(controller->IsGettingInOrOut());
        PlayerInteractionsManager::Instance()->inVehicle = c.inVehicle;

        hero->Die();
        PlayerInteractionsManager::Instance()->inVehicle = false;
        // Read after Die, so a sequence that was stopped leaves the count unchanged over the next
        // three frames, while a running one raises it.
        int before = ticks;
        Frames(3, Step);
        // The death must undo a robot's set-up completely; for the hero who is not a robot each
        // value stays as the case set it.
        EXPECT_EQ(transformer->inited, !c.robot);
        EXPECT_EQ(transformer->transformating, !c.robot);
        EXPECT_EQ(folding->ActiveSelf(), !c.robot);
        EXPECT_EQ(box->ActiveSelf(), !c.robot);
        EXPECT_EQ(ticks == before, c.robot) << "the death stops a robot's sequences";

        UntilReported();
        ASSERT_FALSE(hero->Dead);
        EXPECT_TRUE(transformer->inited);
        // The model was hidden before the death, so it is visible here only if the resurrection
        // showed it.
        EXPECT_EQ(model->ActiveSelf(), c.robot);
        EXPECT_EQ(transformer->currentForm, c.robot ? TransformerForm::Robot : TransformerForm::Car);
        EXPECT_NE(controller->IsGettingInOrOut(), c.robot) << "the get-out ends only for a robot";
        // For the hero who is not a robot the counter is still running. It refers to the local
        // `ticks`, so it must end before this test does.
        transformer->StopAllRoutines();
    }
}

// ---------------------------------------------------------------- the hero's lying body

class HeroLying : public DeathTest {
protected:
    void SetUp() override {
        // Calls the grandparent's set-up, because DeathTest::SetUp would make a hero without a
        // ragdoll first.
        TestSupport::HeroTest::SetUp();
        Engine::GameObject* ragdoll = Make("HeroRagdoll");
        Engine::GameObject* metarig = Make("metarig", &ragdoll->transform());
        Engine::GameObject* hips = Bone("hips", metarig, {0, 1, 0});
        Engine::GameObject* chest = Bone("chest", hips, {0, 0.3f, 0});
        Bone("head", chest, {0, 0.35f, 0});
        // Both templates are kept inactive, so they take no part in the scene themselves.
        ragdoll->SetActive(false);
        Engine::GameObject* getUp = Make("HeroGetUp");
        getUp->AddComponent<RagdollWakeUper>();
        getUp->AddComponent<RagdollStatus>();
        getUp->SetActive(false);
        hero = MakeHero({}, [&](Player& p, AnimationController&) {
            p.Ragdoll = ragdoll;
            p.RagdollWakeUper = getUp;
        });
        // Comes after MakeHero, since it listens to the hero's event.
        DeathTest::SetUpManager();
        Frames(3, Step);
    }
    // `local` is the offset from the parent bone, so the head ends up 1.65 above the rig. Gravity
    // is off so that the body stays where it is unless a test moves it.
    Engine::GameObject* Bone(const char* name, Engine::GameObject* parent, Vector3 local) {
        Engine::GameObject* b = Make(name, &parent->transform());
        b->transform().SetLocalPosition(local);
        b->AddComponent<Engine::Rigidbody>()->SetUseGravity(false);
        b->AddComponent<Engine::SphereCollider>()->SetRadius(0.05f);
        return b;
    }
    // Returns the driver of the lying body, or null if the hero got no ragdoll, so tests assert on
    // it before use.
    RagdollWakeUper* KnockDown() {
        hero->ReplaceOnRagdoll(true, false);
        Engine::GameObject* ragdoll = hero->CurrentRagdoll();
        return ragdoll ? ragdoll->GetComponentInChildren<RagdollWakeUper>() : nullptr;
    }
    // Null both for an unknown bone and for a bone without a receiver.
    RagdollDamageReciever* Reciever(RagdollWakeUper* driver, const char* bone) {
        Engine::Transform* t = RagdollWakeUper::FindBone(driver->rootTransform.Get(), bone);
        return t ? t->GetComponent<RagdollDamageReciever>() : nullptr;
    }
};

// Two healths are followed here, the hero's and that of the lying body's status. A hit of 10 on
// the head costs the hero 50, five times as much, while the status also applies the defence of
// 0.5. The heal adds 20 to each: the hero stands at -50 + 20 = -30 from the start.
TEST_F(HeroLying, HitsLowerTheStatusByTheReducedAndTheHeroByTheRawDamageAndAGetUpWritesBack) {
    hero->Defence.SetValue(DamageType::Bullet, 0.5f);
    float statusBefore = hero->Health.Current;
    RagdollWakeUper* driver = KnockDown();
    ASSERT_TRUE(driver);
    RagdollStatus* status = driver->rdStatus.Get();
    ASSERT_TRUE(status);
    // No hit direction: the bones are not pushed and the body lies still.
    Reciever(driver, "head")->OnHit(DamageType::Bullet, nullptr, 10, Vector3(), Vector3(), 0);
    float afterHead = status->Health.Current;
    EXPECT_LT(afterHead, statusBefore);
    EXPECT_FLOAT_EQ(hero->Health.Current, statusBefore - 50) << "the raw head damage, no defence";
    hero->AddHealth(20);
    EXPECT_FLOAT_EQ(hero->Health.Current, statusBefore - 30);
    EXPECT_FLOAT_EQ(status->Health.Current, afterHead + 20) << "a heal reaches the lying body too";
    // Taken again after the heal, because this is the value the get-up must hand to the hero.
    afterHead = status->Health.Current;
    int ends = 0;
    driver->OnDeInit.Add([&](RagdollWakeUper*) { ++ends; });
    // Gives the body up to 6 s to be found still and get up, and stops at the first end of the
    // driver.
    for (double t = 0; t < 6 && ends == 0; t += Step) Frame(Step);
    ASSERT_EQ(ends, 1) << "the still body got up";
    EXPECT_TRUE(hero->gameObject().ActiveSelf());
    EXPECT_FALSE(hero->CurrentRagdoll());
    EXPECT_FLOAT_EQ(hero->Health.Current, afterHead) << "the get-up writes the status's health back";
}

TEST_F(HeroLying, AStuckHeroIsHurtEachSecondOnlyAfterEightSeconds) {
    RagdollWakeUper* driver = KnockDown();
    ASSERT_TRUE(driver);
    RagdollStatus* status = driver->rdStatus.Get();
    float start = hero->Health.Current;
    // Sets a speed on the bodies before each frame, so the hero never counts as lying still and
    // cannot get up.
    auto keepMoving = [&](double seconds) {
        // The small margin keeps rounding in the summed steps from adding one frame too many.
        for (double t = 0; t < seconds - 1e-9; t += Step) {
            for (const auto& body : status->rigidbodies)
                if (body) body->SetVelocity(Vector3(1, 0, 0));
            Frame(Step);
        }
    };
    keepMoving(8.5);
    EXPECT_FLOAT_EQ(hero->Health.Current, start) << "the check at exactly 8 s is not more than 8 s";
    // Time is now 9.5 s, so one more check has passed, and it costs 10; a further second brings
    // the next.
    keepMoving(1);
    EXPECT_FLOAT_EQ(hero->Health.Current, start - 10) << "the 9 s check hurts";
    keepMoving(1);
    EXPECT_FLOAT_EQ(hero->Health.Current, start - 20);
    EXPECT_EQ(driver->CurrentState, RagdollState::Ragdolled);
}

TEST_F(HeroLying, ALyingHeroShotDeadByThePoliceDiesInstantlyAndGoesToThePolice) {
    RagdollWakeUper* driver = KnockDown();
    ASSERT_TRUE(driver);
    HitEntity* police = Killer(Faction::Police);
    // The hit goes to the lying body's status and not to the hero, so the killer has to be passed
    // on for the police point to be chosen, although the damage type is lost on the way.
    driver->rdStatus->OnHit(DamageType::Bullet, police, 10000, Vector3(), Vector3(), 0);
    EXPECT_FALSE(driver->mainObject) << "the death ended the driver";
    UntilReported();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], DethType::None) << "specified: the status kills the hero by Die, an Instant hit";
    EXPECT_EQ(diedEvents, 1);
    EXPECT_NEAR((hero->transform().Position() - Vector3(-50, 0, 0)).Magnitude(), 0, 1e-3f);
    EXPECT_FALSE(hero->CurrentRagdoll());
}

}  // namespace
