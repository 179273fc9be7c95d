// The player's trigger: the vehicles it touches are offered once, walking to
// a door switches the vehicle's obstacle on, a metro station shows its button.
#include "player/character_sensor.h"

#include "support/hero_fixture.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/metro.h"

namespace {

using Engine::Vector3;

// Places the sensor under the hero and calls OnTriggerStay directly, so the tests need no physics
// step to produce a contact.
class CharacterSensorTest : public TestSupport::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        hero = MakeHero();
        sensor = Make("Sensor", &hero->transform())->AddComponent<CharacterSensor>();
        access = PlayerInteractionsManager::Instance();
    }
    Player* hero = nullptr;
    CharacterSensor* sensor = nullptr;
    PlayerInteractionsManager* access = nullptr;
};

TEST_F(CharacterSensorTest, TouchedVehiclesAreOfferedOnceOrBlockTheWalkToTheDoor) {
    Engine::GameObject* car = Make("Car");
    auto* vehicle = car->AddComponent<Game::Vehicle::DrivableVehicle>();
    Engine::GameObject* door = Make("Door", &car->transform());
    // The collider is on the door while the vehicle component is on its parent, so the sensor has
    // to find the vehicle from a child part.
    auto* collider = door->AddComponent<Engine::BoxCollider>();
    sensor->OnTriggerStay(*collider);
    // The trigger reports the same contact repeatedly; the second call must not add a second
    // entry.
    sensor->OnTriggerStay(*collider);
    ASSERT_EQ(access->nearestVehicles.size(), 1u);
    EXPECT_EQ(access->nearestVehicles[0].Get(), vehicle);
    EXPECT_FALSE(car->GetComponent<Engine::NavMeshObstacle>());

    // Emptied first, so that an entry found below could only come from the next contact.
    access->ClearNearestVehicle();
    // While the hero walks to a car, the same contact gives the vehicle an obstacle instead of
    // offering it.
    hero->MoveToCar = true;
    sensor->OnTriggerStay(*collider);
    EXPECT_TRUE(access->nearestVehicles.empty());
    EXPECT_TRUE(car->GetComponent<Engine::NavMeshObstacle>()) << "the walk to the door switches the obstacle on";
}

TEST_F(CharacterSensorTest, AMetroStationShowsItsButtonUnlessTheHeroFlies) {
    auto* metros = Make("Metros")->AddComponent<Game::GlobalComponent::MetroManager>();
    Engine::GameObject* button = Make("GetInMetro");
    button->SetActive(false);
    access->GetInMetroButton = button;
    Engine::GameObject* station = Make("Station");
    auto* metro = station->AddComponent<Game::GlobalComponent::Metro>();
    auto* collider = station->AddComponent<Engine::BoxCollider>();

    // The flying case comes first, while the button is hidden and no metro is set, so both must
    // stay that way.
    hero->defMoveState = Player::MoveState::Fly;
    sensor->OnTriggerStay(*collider);
    EXPECT_FALSE(button->ActiveSelf());
    EXPECT_FALSE(metros->CurrentMetro);

    hero->defMoveState = Player::MoveState::Default;
    sensor->OnTriggerStay(*collider);
    EXPECT_TRUE(button->ActiveSelf());
    // The touched station is also recorded as the current metro, not just announced by the button.
    EXPECT_EQ(metros->CurrentMetro.Get(), metro);
}

}  // namespace
