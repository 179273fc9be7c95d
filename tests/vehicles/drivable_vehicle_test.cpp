#include "vehicles/drivable_vehicle.h"

#include "ai/entity_manager.h"
#include "camera/camera_collision.h"
#include "core/game_manager.h"
#include "core/persistant_data.h"
#include "core/point_sound_manager.h"
#include "platform/audio.h"
#include "platform/navigation.h"
#include "quests/game_event_manager.h"
#include "vehicle_fixture.h"
#include "vehicles/driver_status.h"
#include "vehicles/traffic_driver.h"
#include "vehicles/transformer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace VehicleTests {
namespace {

using Game::GlobalComponent::PointSoundManager;
using Game::GlobalComponent::TypeOfSound;
using Game::GlobalComponent::Qwest::GameEventManager;
using Game::GlobalComponent::Qwest::IEvent;
using Game::Vehicle::DrivableVehicle;

MATCHER_P(Near, expected, "") { return (arg - expected).Magnitude() < 1e-4f; }

// Notes the vehicle events the quests' receiver gets.
class VehicleEvents : public IEvent {
public:
    explicit VehicleEvents(std::vector<std::string>& log) : log_(log) {}
    void GetIntoVehicleEvent(DrivableVehicle*) override { log_.push_back("receiver in"); }
    void GetOutVehicleEvent(DrivableVehicle*) override { log_.push_back("receiver out"); }

private:
    std::vector<std::string>& log_;
};

class DrivableVehicleTest : public VehicleTest {
protected:
    void TearDown() override {
        if (GameEventManager* hub = GameEventManager::InstanceOrNull()) hub->SetEvent(nullptr);
        VehicleTest::TearDown();
    }

    // The quest hub with a receiver and listeners that note the vehicle events.
    void Hub() {
        GameEventManager* hub = Make("Hub")->AddComponent<GameEventManager>();
        receiver = std::make_unique<VehicleEvents>(events);
        hub->SetEvent(receiver.get());
        hub->GetIntoVehicle.Add([this](DrivableVehicle*) { events.push_back("listeners in"); });
        hub->GetOutVehicleEvent.Add([this](DrivableVehicle*) { events.push_back("listeners out"); });
    }

    int ControllersInUse() const {
        const PoolManager::PoolConfig* config = pool->Config("CarController");
        return config ? config->ItemsInUse : 0;
    }

    // Out of the pool, undriven: on its wheels, the simple model shown.
    static bool Undriven(DrivableCar* car) {
        return !car->VehicleSubstrateColider->ActiveSelf() && car->Wheels->ActiveSelf() &&
               car->SimpleModel->ActiveSelf();
    }
    // As a driver leaves it: on its substrate.
    static bool Parked(DrivableCar* car) {
        return car->VehicleSubstrateColider->ActiveSelf() && !car->Wheels->ActiveSelf() &&
               car->SimpleModel->ActiveSelf();
    }
    static bool OnWheels(DrivableCar* car) {
        return !car->VehicleSubstrateColider->ActiveSelf() && car->Wheels->ActiveSelf() &&
               !car->SimpleModel->ActiveSelf();
    }

    std::vector<std::string> events;
    std::unique_ptr<VehicleEvents> receiver;
};

// Wheels go on before the controller binds (it takes the active wheels
// only: here the car stands on its substrate, as a driver left it), one
// controller however often Drive is called, the body stops, the vehicle
// takes the driver's side, a traffic driver leaves, and the quests'
// receiver hears of it before the listeners.
TEST_F(DrivableVehicleTest, DriveBindsOneControllerInOrder) {
    Hub();
    DrivableCar* car = TakeCar();
    Frames(5, Step);
    ASSERT_TRUE(Undriven(car));
    EXPECT_TRUE(car->OnGround);
    car->ChangeSubstrate(true);
    ASSERT_TRUE(Parked(car));
    Engine::GameObject* trafficTemplate = Make("TrafficDriver");
    trafficTemplate->SetActive(false);
    trafficTemplate->AddComponent<Game::Traffic::TrafficDriver>();
    Engine::GameObject* trafficDriver = pool->GetFromPool(trafficTemplate);
    trafficDriver->transform().SetParent(car->GetTransform());
    car->MainRigidbody()->SetVelocity({3, 0, 4});

    CarController* controller = Drive(car);
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(OnWheels(car));
    EXPECT_EQ(controller->wheels.size(), 4u);
    EXPECT_EQ(controller->steerWheels.size(), 2u);
    EXPECT_EQ(car->MainRigidbody()->Velocity(), Vector3{});
    EXPECT_EQ(car->GetVehicleStatus()->Faction, Faction::Player);
    EXPECT_EQ(controller->transform().Parent(), car->GetTransform());
    EXPECT_EQ(controller->transform().LocalPosition(), Vector3{});
    EXPECT_TRUE(controller->IsInitialized);
    EXPECT_FALSE(trafficDriver->ActiveSelf());
    EXPECT_NE(trafficDriver->transform().Parent(), car->GetTransform());
    EXPECT_EQ(events, (std::vector<std::string>{"receiver in", "listeners in"}));

    VehicleStatus* status = car->GetVehicleStatus();
    EXPECT_NE(status->GetComponent<Game::Character::IgnoreCollision>(), nullptr);

    car->Drive(hero);
    EXPECT_EQ(car->controller.Get(), controller);
    EXPECT_EQ(ControllersInUse(), 1);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(status->GetComponents<Game::Character::IgnoreCollision>().size(), 1u);

    // The camera collides with the car again once it is left.
    car->GetOut();
    Frame(Step);
    EXPECT_EQ(status->GetComponent<Game::Character::IgnoreCollision>(), nullptr);
}

// Each take from the pool is a new life: health full, alive, registered.
TEST_F(DrivableVehicleTest, ThePoolGivesTheStatusANewLife) {
    DrivableCar* car = TakeCar();
    VehicleStatus* status = car->GetVehicleStatus();
    // Without a wreck to leave, the dead car stays until it is returned.
    status->DestroyReplace = nullptr;
    EXPECT_EQ(status->rootDrivableVehicle.Get(), car);
    EXPECT_EQ(status->MainCollider.Get(), status->GetComponent<Engine::Collider>());
    status->OnHit(DamageType::Bullet, nullptr, 125, {}, {}, 0);
    EXPECT_FLOAT_EQ(status->HealthProcent(), 0.8f);  // 0.75 rounds half to even
    status->OnHit(DamageType::Bullet, nullptr, 20, {}, {}, 0);
    EXPECT_FLOAT_EQ(status->HealthProcent(), 0.7f);  // 0.71
    status->Die();
    ASSERT_TRUE(status->Dead);
    EXPECT_TRUE(EntityManager::Instance().EntityWasKilled(status));
    pool->ReturnToPool(car);
    ASSERT_EQ(TakeCar(), car);
    EXPECT_FALSE(status->Dead);
    EXPECT_FLOAT_EQ(status->Health.Current, 500);
    EXPECT_FALSE(EntityManager::Instance().EntityWasKilled(status));
}

// The door animation holds the release for its 3 s: the driver and the side
// go at once, the wheels, the controller and the get-out events only then.
// Without an animation all of it happens at once.
TEST_F(DrivableVehicleTest, GettingOutWaitsForTheDoorAnimation) {
    Hub();
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated);
        events.clear();
        DrivableCar* car = TakeCar({animated ? 0.0f : 30.0f, 0, 0});
        CarController* controller = Drive(car);
        car->CurrentDriver = Make("Driver")->AddComponent<Game::Enemy::DriverStatus>();
        Frames(10, Step);
        if (!animated) controller->carSpecific->CarAnimator = nullptr;
        Engine::Animator* doors = controller->carSpecific->CarAnimator.Get();
        car->GetOut();
        EXPECT_FALSE(car->CurrentDriver);
        EXPECT_EQ(car->GetVehicleStatus()->Faction, Faction::NoneFaction);
        EXPECT_FALSE(car->controller);
        if (animated) {
            EXPECT_FALSE(doors->GetBool("EnterInCar"));
            EXPECT_TRUE(OnWheels(car));
            EXPECT_EQ(ControllersInUse(), 1);
            EXPECT_EQ(events.size(), 2u);
            Frames(145, Step);  // 2.9 s
            EXPECT_TRUE(OnWheels(car));
            Frames(10, Step);
        }
        EXPECT_TRUE(Parked(car));
        EXPECT_EQ(ControllersInUse(), 0);
        EXPECT_FALSE(controller->IsInitialized);
        EXPECT_EQ(events, (std::vector<std::string>{"receiver in", "listeners in", "receiver out", "listeners out"}));
    }
}

// A driver back in (or out again) while the last release still waits: that
// release returns only its own controller and leaves the wheels, the model
// and the events to the newer driver.
TEST_F(DrivableVehicleTest, ReentryDuringTheExitKeepsTheNewDriver) {
    Hub();
    DrivableCar* car = TakeCar();
    CarController* first = Drive(car);
    Frames(10, Step);
    car->GetOut();
    car->GetOut();  // a second exit has nothing to release
    Frames(50, Step);
    CarController* second = Drive(car);
    ASSERT_NE(second, first);
    EXPECT_EQ(ControllersInUse(), 2);
    Frames(110, Step);  // the first release ends
    EXPECT_FALSE(first->gameObject().ActiveSelf());
    EXPECT_EQ(ControllersInUse(), 1);
    EXPECT_TRUE(OnWheels(car));
    EXPECT_TRUE(second->IsInitialized);
    EXPECT_EQ(second->wheels.size(), 4u);
    EXPECT_EQ(std::count(events.begin(), events.end(), "receiver out"), 0);

    car->GetOut();
    Frames(160, Step);
    EXPECT_TRUE(Parked(car));
    EXPECT_EQ(ControllersInUse(), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "receiver out"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "listeners out"), 1);
}

// In again and out again before the first release ends: the first release
// returns its controller alone; the wheels, the substrate and the one pair of
// get-out events wait for the second.
TEST_F(DrivableVehicleTest, ASecondExitWithinTheFirstsExitTime) {
    Hub();
    DrivableCar* car = TakeCar();
    CarController* first = Drive(car);
    Frames(10, Step);
    car->GetOut();
    Frames(25, Step);
    CarController* second = Drive(car);
    ASSERT_NE(second, first);
    Frames(25, Step);
    car->GetOut();
    Frames(110, Step);  // 3.2 s after the first exit, 2.2 s after the second
    EXPECT_FALSE(first->gameObject().ActiveSelf());
    EXPECT_TRUE(second->gameObject().ActiveSelf());
    EXPECT_EQ(ControllersInUse(), 1);
    EXPECT_TRUE(OnWheels(car));
    EXPECT_EQ(std::count(events.begin(), events.end(), "receiver out"), 0);
    Frames(50, Step);
    EXPECT_TRUE(Parked(car));
    EXPECT_EQ(ControllersInUse(), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "receiver out"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "listeners out"), 1);
}

// Back to the pool while driven or while the driver gets out: the release is
// finished on the way, so the controller and its part come back with it and
// the next take finds a parked car.
TEST_F(DrivableVehicleTest, PoolReturnFinishesTheRelease) {
    Hub();
    for (bool gettingOut : {false, true}) {
        SCOPED_TRACE(gettingOut);
        events.clear();
        DrivableCar* car = TakeCar();
        Drive(car);
        Frames(10, Step);
        if (gettingOut) {
            car->GetOut();
            Frames(20, Step);
        }
        ASSERT_TRUE(pool->ReturnToPool(car));
        EXPECT_EQ(ControllersInUse(), 0);
        EXPECT_EQ(pool->Config("CarModel")->ItemsInUse, 0);
        EXPECT_EQ(std::count(events.begin(), events.end(), "receiver out"), 1);
        Frames(200, Step);
        EXPECT_EQ(std::count(events.begin(), events.end(), "receiver out"), 1);
        EXPECT_EQ(TakeCar(), car);
        EXPECT_TRUE(Parked(car));
        EXPECT_TRUE(car->AnimateGetInOut);
        pool->ReturnToPool(car);
    }
}

// Faster than 20 m/s, a racer, a transformer's car or a car deep in water
// cannot be entered.
TEST_F(DrivableVehicleTest, EntryRefusals) {
    DrivableCar* car = TakeCar();
    Engine::Rigidbody* body = car->MainRigidbody();
    body->SetVelocity({0, 0, 19.9f});
    EXPECT_TRUE(car->IsAbleToEnter());
    body->SetVelocity({12, 0, 16});
    EXPECT_FALSE(car->IsAbleToEnter());
    body->SetVelocity({});
    car->gameObject().SetTag("Racer");
    EXPECT_FALSE(car->IsAbleToEnter());
    car->gameObject().SetTag("Untagged");
    car->DeepInWater = true;
    EXPECT_FALSE(car->IsAbleToEnter());
}

TEST_F(DrivableVehicleTest, ATransformersCarCannotBeEntered) {
    Engine::LoadTemplate("Car")->AddComponent<Transformer>();
    DrivableCar* car = TakeCar();
    EXPECT_TRUE(car->IsTransformer());
    EXPECT_FALSE(car->IsAbleToEnter());
}

TEST_F(DrivableVehicleTest, AMissingControllerTemplateIsAConfigurationError) {
    Engine::GameObject* tpl = Engine::LoadTemplate("Car");
    tpl->GetComponent<DrivableCar>()->VehicleControllerPrefab = nullptr;
    try {
        TakeCar();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Car(Clone) DrivableVehicle is missing VehicleControllerPrefab");
    }
    DrivableCar* car = Engine::GameObject::Find("Car(Clone)")->GetComponent<DrivableCar>();
    car->Drive(Hero());  // silently nothing
    EXPECT_FALSE(car->controller);
}

// The paint is chosen once and kept through the pool; a single-material
// renderer is always repainted, one with several only on its last "Body"
// material, one without keeps its paint; no materials, no paint.
TEST_F(DrivableVehicleTest, BodyPaint) {
    DrivableCar* car = TakeCar();
    int index = car->GetBodyMaterialIndex();
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 2);
    auto paint = car->GetBodyMaterial();
    EXPECT_EQ(paint->name, index == 0 ? "BodyRed" : "BodyBlue");
    EXPECT_EQ(car->BodyRenderers[0]->SharedMaterial(), paint);
    pool->ReturnToPool(car);
    ASSERT_EQ(TakeCar(), car);
    EXPECT_EQ(car->GetBodyMaterialIndex(), index);

    auto material = [](const char* name) {
        auto m = std::make_shared<Engine::Material>(Engine::Shader::Find("Standard"));
        m->name = name;
        return m;
    };
    auto glass = material("Glass"), chrome = material("Chrome"), body1 = material("BodyOld"), body2 = material("Body2");
    auto* single = Make("Single")->AddComponent<Engine::MeshRenderer>();
    single->SetSharedMaterials({chrome});
    auto* two = Make("Two")->AddComponent<Engine::MeshRenderer>();
    two->SetSharedMaterials({body1, glass, body2, chrome});
    auto* none = Make("None")->AddComponent<Engine::MeshRenderer>();
    none->SetSharedMaterials({glass, chrome});
    car->ChangeBodyColor({single, two, none});
    EXPECT_EQ(single->SharedMaterials(), (std::vector<std::shared_ptr<Engine::Material>>{paint}));
    EXPECT_EQ(two->SharedMaterials(), (std::vector<std::shared_ptr<Engine::Material>>{body1, glass, paint, chrome}));
    EXPECT_EQ(none->SharedMaterials(), (std::vector<std::shared_ptr<Engine::Material>>{glass, chrome}));

    car->BodyMaterials.clear();
    car->SetBodyMaterialIndex(-1);
    single->SetSharedMaterials({chrome});
    car->ChangeBodyColor({single});
    EXPECT_EQ(single->SharedMaterial(), chrome);
    EXPECT_EQ(car->GetBodyMaterial(), nullptr);
}

// The part shown during entry wears the body colour of the player's car.
TEST_F(DrivableVehicleTest, TheCarPartTakesTheCarsPaint) {
    DrivableCar* car = TakeCar();
    Hero();
    PlayerInteractionsManager::Instance()->LastDrivableVehicle = car;
    CarController* controller = Drive(car);
    for (const auto& door : controller->carSpecific->BodyRenderers)
        EXPECT_EQ(door->SharedMaterial(), car->GetBodyMaterial());
}

// m x 0.083 x (y² + z², x² + z², x² + y²) of the status box read upright,
// whatever the car's rotation, which is kept.
TEST_F(DrivableVehicleTest, InertiaOfTheStatusBoxAtIdentityRotation) {
    Quaternion turned = Quaternion::Euler(20, 40, 10);
    DrivableCar* car = TakeCar({5, 3, 5}, turned);
    Engine::Transform* centre = car->VehiclePoints.CenterOfMass.Get();
    car->ApplyCenterOfMass(centre);
    Engine::Rigidbody* body = car->MainRigidbody();
    Vector3 inertia = body->InertiaTensor();
    EXPECT_NEAR(inertia.x, 1867.5f, 0.05f);
    EXPECT_NEAR(inertia.y, 2012.75f, 0.05f);
    EXPECT_NEAR(inertia.z, 518.75f, 0.05f);
    EXPECT_EQ(body->CenterOfMass(), centre->LocalPosition());
    EXPECT_LT(Quaternion::Angle(car->transform().Rotation(), turned), 0.01f);
    EXPECT_EQ(body->AngularVelocity(), Vector3{});
}

// Exit points, the side test and the door-blocked test with its offsets.
TEST_F(DrivableVehicleTest, ExitsAndBlockedDoors) {
    DrivableCar* car = TakeCar({0, 0, 0});
    Frames(2, Step);
    EXPECT_EQ(car->GetExitPosition(true), car->VehiclePoints.EnterFromPositions[1]->Position());
    EXPECT_EQ(car->GetExitPosition(false), car->VehiclePoints.EnterFromPositions[0]->Position());
    EXPECT_TRUE(car->PointOnTheLeft({3, 0, 0}));
    EXPECT_FALSE(car->PointOnTheLeft({-3, 0, 0}));

    auto wall = [this](const char* name, float x) {
        Engine::GameObject* w = Make(name);
        w->transform().SetPosition({x, 1, 0});
        w->AddComponent<Engine::BoxCollider>()->SetSize({0.2f, 3, 6});
        return w;
    };
    int mask = Engine::Physics::DefaultRaycastLayers & ~(1 << Engine::LayerMask::NameToLayer("BigDynamic"));
    Vector3 offset;
    EXPECT_FALSE(car->IsDoorBlockedOffset(mask, nullptr, offset, true));
    EXPECT_THAT(offset, Near(Vector3{-2, 0, 0}));
    Engine::GameObject* left = wall("LeftWall", -1.6f);
    Engine::Physics::SyncTransforms();
    EXPECT_TRUE(car->IsDoorBlockedOffset(mask, nullptr, offset, true));
    EXPECT_THAT(offset, Near(Vector3{2, 0, 0}));
    wall("RightWall", 1.6f);
    Engine::Physics::SyncTransforms();
    EXPECT_TRUE(car->IsDoorBlockedOffset(mask, nullptr, offset, true));
    EXPECT_THAT(offset, Near(Vector3{0, 3, 0}));
    (void)left;
}

TEST_F(DrivableVehicleTest, OneNavigationObstacleOfTheSourceBox) {
    DrivableCar* car = TakeCar();
    EXPECT_TRUE(car->AddObstacle());
    EXPECT_FALSE(car->AddObstacle());
    auto* obstacle = car->GetComponent<Engine::NavMeshObstacle>();
    ASSERT_NE(obstacle, nullptr);
    EXPECT_EQ(obstacle->Size(), (Vector3{2, 1.5f, 4.5f}));
    EXPECT_TRUE(obstacle->Carving());
    EXPECT_FALSE(obstacle->CarveOnlyStationary());
    car->RemoveObstacle();
    Frame(Step);
    EXPECT_EQ(car->GetComponent<Engine::NavMeshObstacle>(), nullptr);
    EXPECT_TRUE(car->AddObstacle());
}

// ---------------------------------------------------------------- collisions

class Collisions : public DrivableVehicleTest {
protected:
    void SetUp() override {
        DrivableVehicleTest::SetUp();
        sounds = Make("Sounds")->AddComponent<PointSoundManager>();
        for (auto [name, type] : {std::pair{"CarHit", TypeOfSound::CarHit},
                                  {"CarHitHuman", TypeOfSound::CarHitHuman},
                                  {"CarHitCar", TypeOfSound::CarHitCar},
                                  {"StrongCarHit", TypeOfSound::StrongCarHit}}) {
            Engine::AudioClip::Create(name, 0.5f);
            sounds->AudioClips.push_back({name, name, 1, type});
        }
        car = TakeCar({0, 0, 0});
        driver = Make("Driver")->AddComponent<Game::Enemy::DriverStatus>();
        car->CurrentDriver = driver;
        Frames(30, Step);
        Engine::AudioRecorder::Clear();
    }

    Engine::Collider* Other(const char* name, const char* layer, Vector3 position) {
        Engine::GameObject* go = Make(name);
        go->SetLayer(Engine::LayerMask::NameToLayer(layer));
        go->transform().SetPosition(position);
        return go->AddComponent<Engine::BoxCollider>();
    }

    // A contact on the car's front with the other at the relative velocity
    // along the contact normal (positive: closing).
    void Hit(Engine::Collider* other, float v) {
        Engine::Collision c;
        c.collider = other;
        Engine::Rigidbody* body = other->AttachedRigidbody();
        c.gameObject = body ? body->GetGameObject() : other->GetGameObject();
        c.transform = c.gameObject->GetTransform();
        c.rigidbody = body;
        Engine::ContactPoint contact;
        contact.point = {0, 1, 2.25f};
        contact.normal = {0, 0, -1};
        contact.otherCollider = other;
        c.contacts.push_back(contact);
        c.relativeVelocity = contact.normal * v;
        car->OnCollisionEnter(c);
    }

    std::vector<std::string> Played() const {
        std::vector<std::string> names;
        for (const auto& p : Engine::AudioRecorder::Plays()) names.push_back(p.clip);
        return names;
    }

    PointSoundManager* sounds = nullptr;
    DrivableCar* car = nullptr;
    Game::Enemy::DriverStatus* driver = nullptr;
};

// Damage is the impact speed's size times DamagePerSpeed, to this car from
// static objects and the ground, to the other car from a car; the sounds go
// by layer and strength.
TEST_F(Collisions, DamageAndSoundsByLayerAndSpeed) {
    DrivableCar* other = TakeCar({0, 0, 6});
    Frames(2, Step);
    Engine::Collider* otherBody = other->GetVehicleStatus()->GetComponent<Engine::Collider>();
    Engine::Collider* wall = Other("Wall", "SimpleStaticObject", {0, 1, 4});
    Engine::Collider* rock = Other("Rock", "ComplexStaticObject", {0, 1, 4});
    Engine::Collider* terrain = Other("Hill", "Terrain", {0, 1, 4});
    Engine::Collider* person = Other("Person", "Character", {0, 1, 4});
    Engine::Collider* crate = Other("Crate", "Default", {0, 1, 4});
    Engine::Collider* bus = Other("Bus", "BigDynamic", {0, 1, 4});  // no status anywhere

    struct Case {
        const char* name;
        Engine::Collider* other;
        float v;
        float ownDamage, otherDamage;
        std::vector<std::string> sounds;
    };
    const std::vector<Case> cases = {
        {"wall at 6.9", wall, 6.9f, 0, 0, {"CarHit"}},
        {"wall at 7", wall, 7, 70, 0, {"CarHit"}},
        {"wall at 30", wall, 30, 300, 0, {"StrongCarHit"}},
        {"wall parting at -7", wall, -7, 70, 0, {"CarHit"}},
        {"rock at 10", rock, 10, 100, 0, {"CarHit"}},
        {"terrain at 30", terrain, 30, 300, 0, {}},
        {"car at 7", otherBody, 7, 0, 70, {}},
        {"car parting at -30", otherBody, -30, 0, 300, {"StrongCarHit"}},
        {"person at 7", person, 7, 0, 0, {}},
        {"person at 8", person, 8, 0, 0, {"CarHitHuman"}},
        {"crate at 1", crate, 1, 0, 0, {"CarHitCar"}},
        {"bus without status at 10", bus, 10, 0, 0, {"CarHitCar"}},
    };
    VehicleStatus* own = car->GetVehicleStatus();
    VehicleStatus* theirs = other->GetVehicleStatus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        own->Health.Setup();
        theirs->Health.Setup();
        own->LastHitOwner = nullptr;
        theirs->LastHitOwner = nullptr;
        Engine::AudioRecorder::Clear();
        Hit(c.other, c.v);
        EXPECT_FLOAT_EQ(own->Health.Max - own->Health.Current, c.ownDamage);
        EXPECT_FLOAT_EQ(theirs->Health.Max - theirs->Health.Current, c.otherDamage);
        if (c.ownDamage > 0) {
            EXPECT_EQ(own->LastHitOwner.Get(), driver);
            EXPECT_EQ(own->LastDamageType, DamageType::Collision);
            EXPECT_EQ(own->LastHitVector, (Vector3{0, 0, -1}));
        }
        if (c.otherDamage > 0) {
            EXPECT_EQ(theirs->LastHitOwner.Get(), driver);
            EXPECT_THAT(theirs->LastHitVector, Near((Vector3{0, 1, 2.25f} - car->transform().Position()).Normalized()));
        }
        EXPECT_EQ(Played(), c.sounds);
    }

    car->DamagingFromCollision = false;
    own->Health.Setup();
    Hit(wall, 30);
    EXPECT_FLOAT_EQ(own->Health.Current, own->Health.Max);
}

// A player in robot form sounds like a car; a small light object is heard at
// most once in half a second, a heavy one never.
TEST_F(Collisions, CharactersAndSmallObjects) {
    Engine::Collider* player = Other("Hero", "Character", {0, 1, 4});
    player->gameObject().SetTag("Player");
    Hero()->IsTransformer = true;
    Hit(player, 8);
    EXPECT_EQ(Played(), (std::vector<std::string>{"CarHitCar"}));

    Engine::Collider* can = Other("Can", "SmallDynamic", {3, 1, 4});
    can->gameObject().AddComponent<Engine::Rigidbody>()->SetMass(1);
    Engine::Collider* barrel = Other("Barrel", "SmallDynamic", {-3, 1, 4});
    barrel->gameObject().AddComponent<Engine::Rigidbody>()->SetMass(50);
    Engine::Collider* sign = Other("Sign", "SmallDynamic", {6, 1, 4});
    Frame(Step);
    Engine::AudioRecorder::Clear();
    Hit(can, 8);
    Hit(can, 8);
    Hit(barrel, 8);
    EXPECT_EQ(Played(), (std::vector<std::string>{"CarHitHuman"}));
    Frames(20, Step);  // 0.4 s
    Hit(can, 8);
    Hit(sign, 8);
    EXPECT_EQ(Played().size(), 1u);
    Frames(6, Step);
    Hit(sign, 31);
    Hit(can, 8);
    EXPECT_EQ(Played(), (std::vector<std::string>{"CarHitHuman", "StrongCarHit"}));
}

// Driven into a wall or backed into it, the car only ever loses health.
TEST_F(Collisions, DrivenOrBackedIntoAWallHurts) {
    for (float throttle : {1.0f, -1.0f}) {
        SCOPED_TRACE(throttle);
        float x = throttle > 0 ? 40.0f : 80.0f;
        Engine::GameObject* wall = Make("Wall");
        wall->SetLayer(Engine::LayerMask::NameToLayer("SimpleStaticObject"));
        wall->transform().SetPosition({x, 2, throttle * 30});
        wall->AddComponent<Engine::BoxCollider>()->SetSize({10, 4, 1});
        DrivableCar* driven = TakeCar({x, 0, 0});
        CarController* controller = Drive(driven);
        VehicleStatus* status = driven->GetVehicleStatus();
        Frames(20, Step);
        float lowest = status->Health.Current;
        Throttle(throttle);
        for (int i = 0; i < 300; ++i) {
            if (i == 100) {
                // Into the wall at about 15 m/s.
                driven->MainRigidbody()->SetVelocity(driven->transform().Forward() * (15 * throttle));
            }
            Frame(Step);
            EXPECT_LE(status->Health.Current, lowest);
            lowest = std::min(lowest, status->Health.Current);
        }
        EXPECT_LT(status->Health.Current, status->Health.Max);
        Throttle(0);
        (void)controller;
    }
}

// ---------------------------------------------------------------- removal

TEST_F(DrivableVehicleTest, AnUnpooledVehicleIsDestroyedWithADebugLine) {
    Game::GlobalComponent::GameManager::ShowDebugs = true;
    Engine::GameObject* placed = Engine::Instantiate(Engine::LoadTemplate("Car"));
    Engine::Ref<Engine::GameObject> ref(placed);
    placed->GetComponent<DrivableCar>()->DestroyVehicle();
    Frame(Step);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(
        Log().ContainsSubstring(Engine::LogLevel::Info, "Shouldn't happen: Vehicle Destroy on DrivableVehicle"));
    Game::GlobalComponent::GameManager::ShowDebugs = false;
}

TEST_F(DrivableVehicleTest, ATrafficCarGoesBackThroughItsDriver) {
    DrivableCar* car = TakeCar();
    Engine::GameObject* trafficTemplate = Make("TrafficDriver");
    trafficTemplate->SetActive(false);
    trafficTemplate->AddComponent<Game::Traffic::TrafficDriver>();
    pool->GetFromPool(trafficTemplate)->transform().SetParent(car->GetTransform());
    car->DestroyVehicle();
    EXPECT_FALSE(car->gameObject().ActiveSelf());
    EXPECT_FALSE(pool->IsInUse(car->GetGameObject()));
}

}  // namespace
}  // namespace VehicleTests
