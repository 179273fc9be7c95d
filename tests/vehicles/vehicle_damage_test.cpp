// Vehicle damage on the bundled car: smoke by health, burning and repair,
// the death with its crime, wreck and explosion, and the wreck's wheels.
#include "driver_fixture.h"
#include "platform/rendering.h"
#include "vehicles/destroyed_car.h"

#include <gtest/gtest.h>

namespace {

using namespace VehicleTests;
using SmokeState = VehicleStatus::SmokeState;

class VehicleDamage : public DriverTest {
protected:
    // A hit of nothing: the smoke and fire follow the health as it is.
    static void Touch(VehicleStatus* status, HitEntity* owner = nullptr) {
        status->OnHit(DamageType::Instant, owner, 0, status->transform().Position(), {0, 1, 0}, 0);
    }
    std::string SmokeName(VehicleStatus* status) {
        Engine::GameObject* smoke = status->currentSmoke.Get();
        Engine::GameObject* prefab = smoke ? pool->PrefabOf(smoke) : nullptr;
        return prefab ? prefab->Name() : "";
    }
};

// Smoke by the health fraction rounded to one decimal, halves to even; a
// critical car catches fire and loses its first 10 at once.
TEST_F(VehicleDamage, SmokeFollowsTheRoundedHealthFraction) {
    struct Case {
        float fraction;
        SmokeState state;
        const char* smoke;
    };
    const Case cases[] = {
        {0.75f, SmokeState::None, ""},
        {0.71f, SmokeState::Low, "CarSmokeLight"},
        {0.7f, SmokeState::Low, "CarSmokeLight"},
        {0.5f, SmokeState::Medium, "CarSmokeDark"},
        {0.25f, SmokeState::Critical, "CarFire"},
        {0.03f, SmokeState::Critical, "CarFire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        DrivableCar* car = TakeCar();
        VehicleStatus* status = car->GetVehicleStatus();
        ASSERT_EQ(status->currentSmokeState, SmokeState::None);
        const float health = c.fraction * status->Health.Max;
        status->Health.Current = health;
        Touch(status);
        EXPECT_EQ(status->currentSmokeState, c.state);
        EXPECT_EQ(SmokeName(status), c.smoke);
        if (Engine::GameObject* smoke = status->currentSmoke.Get()) {
            EXPECT_EQ(smoke->transform().Parent(), status->SmokePoint.Get());
            for (auto* system : smoke->GetComponentsInChildren<Engine::ParticleSystem>()) {
                EXPECT_TRUE(system->IsPlaying());
            }
        }
        const bool critical = c.state == SmokeState::Critical;
        EXPECT_EQ(status->burned, critical);
        EXPECT_FLOAT_EQ(status->Health.Current, critical ? health - 10 : health);
        pool->ReturnToPool(car->GetGameObject());
        // The next life starts whole and clear.
        EXPECT_FALSE(status->burned);
        EXPECT_EQ(status->currentSmokeState, SmokeState::None);
        EXPECT_FALSE(status->currentSmoke);
    }
    EXPECT_EQ(InUse("CarFire"), 0);
    EXPECT_EQ(InUse("CarSmokeLight"), 0);
}

// A burning car loses 10 every second with its engine stopped; a repair
// puts the fire out and starts the engine again.
TEST_F(VehicleDamage, BurningUntilRepaired) {
    DrivableCar* car = TakeCar();
    CarController* controller = Drive(car);
    VehicleStatus* status = car->GetVehicleStatus();
    status->Health.Current = 100;
    Touch(status);
    ASSERT_TRUE(status->burned);
    EXPECT_FALSE(controller->engineEnabled);
    EXPECT_FLOAT_EQ(status->Health.Current, 90);
    Frames(50, Step);
    EXPECT_FLOAT_EQ(status->Health.Current, 80);
    Frames(50, Step);
    EXPECT_FLOAT_EQ(status->Health.Current, 70);

    status->Repair(300);
    EXPECT_FALSE(status->burned);
    EXPECT_TRUE(controller->engineEnabled);
    EXPECT_EQ(status->currentSmokeState, SmokeState::Low);
    Frames(150, Step);
    EXPECT_FLOAT_EQ(status->Health.Current, 370);
}

// The hero shooting a driven car attacks its driver; an empty car has
// nobody to attack.
TEST_F(VehicleDamage, ShootingACarAttacksItsDriver) {
    for (bool withDriver : {true, false}) {
        SCOPED_TRACE(withDriver);
        DrivableCar* car = TakeCar();
        if (withDriver) SeatDriver(car);
        const float before = PoliceRelation();
        car->GetVehicleStatus()->OnHit(DamageType::Bullet, hero, 10, {}, {}, 0);
        EXPECT_FLOAT_EQ(PoliceRelation() - before, withDriver ? -1 : 0);
        pool->ReturnToPool(car->GetGameObject());
    }
}

// The death, by who killed the car, with and without wreck templates: the
// driver dies first, the hero's kill is a crime, and the car becomes a
// wreck and an explosion or stays where it is, dead. Either way it dies once.
TEST_F(VehicleDamage, ACarDiesOnceAndLeavesAWreck) {
    Engine::GameObject* npcObject = Make("Gangster");
    auto* gangster = npcObject->AddComponent<HitEntity>();
    gangster->Faction = Faction::Gang;
    for (bool templates : {true, false})
        for (HitEntity* owner : {static_cast<HitEntity*>(hero), gangster, static_cast<HitEntity*>(nullptr)}) {
            SCOPED_TRACE(std::string(templates ? "wreck, " : "no wreck, ") + (owner ? owner->gameObject().Name() : ""));
            DrivableCar* car = TakeCar({10, 0, 0});
            VehicleStatus* status = car->GetVehicleStatus();
            Engine::Ref<Engine::GameObject> wreckTemplate = status->DestroyReplace;
            if (!templates) status->DestroyReplace = nullptr;
            DummyDriver* dummy = SeatDriver(car);
            int deaths = 0;
            status->DiedEvent.Add([&deaths] { ++deaths; });
            status->OnHit(DamageType::Bullet, owner, 1, {}, {}, 0);
            const float before = PoliceRelation();

            status->OnHit(DamageType::Bullet, owner, 1000, {}, {0, 0, 1}, 0);
            EXPECT_EQ(deaths, 1);
            EXPECT_TRUE(dummy->DriverDead || !pool->IsInUse(dummy->GetGameObject()));
            EXPECT_FALSE(car->CurrentDriver);
            const float crime = PoliceRelation() - before;
            if (owner == hero) {
                EXPECT_LT(crime, 0);
            } else {
                EXPECT_FLOAT_EQ(crime, 0);
            }
            EXPECT_EQ(pool->IsInUse(car->GetGameObject()), !templates);
            EXPECT_EQ(InUse("DestroyedCar"), templates ? 1 : 0);
            if (templates) {
                Engine::GameObject* wreck = status->destroyedObject.Get();
                ASSERT_NE(wreck, nullptr);
                auto* body = wreck->GetComponent<Engine::Rigidbody>();
                EXPECT_FLOAT_EQ(body->AccumulatedForce().y, VehicleStatus::DeadVelocity);
                EXPECT_FLOAT_EQ(body->AccumulatedForce().z, status->LastDamage);
                const Vector3 torque = body->AccumulatedTorque();
                for (float axis : {torque.x, torque.y, torque.z}) {
                    EXPECT_LE(std::abs(axis), VehicleStatus::DeadVelocity);
                }
                EXPECT_GT(torque.SqrMagnitude(), 0);
                EXPECT_EQ(InUse("CarModel"), 0);
            }

            // Shots at the dead car book nothing more.
            const float after = PoliceRelation();
            for (int i = 0; i < 3; ++i) status->OnHit(DamageType::Bullet, owner, 10, {}, {}, 0);
            EXPECT_EQ(deaths, 1);
            EXPECT_FLOAT_EQ(PoliceRelation(), after);
            if (!templates) {
                status->DestroyReplace = wreckTemplate;
                pool->ReturnToPool(car->GetGameObject());
            }
            Frames(260, Step);
            EXPECT_EQ(InUse("DestroyedCar"), 0);
        }
}

// The wheels flown off a wreck are back in place when it goes back, so the
// same wreck taken again throws them from the car's sides.
TEST_F(VehicleDamage, AWrecksWheelsComeBack) {
    Engine::GameObject* wreck = nullptr;
    for (int life = 0; life < 2; ++life) {
        SCOPED_TRACE(life);
        DrivableCar* car = TakeCar({20, 0, 0});
        car->GetVehicleStatus()->Die();
        Engine::GameObject* taken = car->GetVehicleStatus()->destroyedObject.Get();
        ASSERT_NE(taken, nullptr);
        if (life == 1) {
            EXPECT_EQ(taken, wreck);
        }
        wreck = taken;
        auto* destroyed = wreck->GetComponent<Game::Vehicle::DestroyedCar>();
        ASSERT_EQ(destroyed->startedTranforms.size(), 4u);
        for (const auto& wheel : destroyed->LeftWheels) {
            EXPECT_EQ(wheel->transform().Parent(), nullptr);
            EXPECT_FLOAT_EQ(wheel->AccumulatedForce().x, -destroyed->WheelPushStrength);
        }
        for (const auto& wheel : destroyed->RightWheels) {
            EXPECT_FLOAT_EQ(wheel->AccumulatedForce().x, destroyed->WheelPushStrength);
        }
        Frames(100, Step);
        EXPECT_TRUE(pool->IsInUse(wreck));
        Frames(160, Step);
        EXPECT_FALSE(pool->IsInUse(wreck));
        for (const auto& record : destroyed->startedTranforms) {
            EXPECT_TRUE(record.Object->transform().IsChildOf(&wreck->transform()));
            EXPECT_LT((record.Object->transform().LocalPosition() - record.LocalPosition).Magnitude(), 1e-4f);
        }
    }
}

}  // namespace

namespace {

// Two cars in one blast kill each other once: each death hits the other,
// which offers its death again, and nothing more happens.
TEST_F(VehicleDamage, TwoCarsInOneBlastDieOnceEach) {
    // Away from the hero, whom the blasts are not about.
    DrivableCar* first = TakeCar({20, 0, 0});
    DrivableCar* second = TakeCar({23, 0, 0});
    VehicleStatus* a = first->GetVehicleStatus();
    VehicleStatus* b = second->GetVehicleStatus();
    SeatDriver(first);
    SeatDriver(second);
    int deaths = 0;
    a->DiedEvent.Add([&] {
        ++deaths;
        b->OnHit(DamageType::Explosion, hero, 1000, {}, {}, 0);
    });
    b->DiedEvent.Add([&] {
        ++deaths;
        a->OnHit(DamageType::Explosion, hero, 1000, {}, {}, 0);
    });
    const float before = PoliceRelation();
    a->OnHit(DamageType::Bullet, hero, 1000, {}, {}, 0);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(InUse("DestroyedCar"), 2);
    EXPECT_FALSE(pool->IsInUse(first->GetGameObject()));
    EXPECT_FALSE(pool->IsInUse(second->GetGameObject()));
    EXPECT_EQ(InUse("DriverStatus"), 0);
    // Two crimes and two attacked drivers at most: nothing repeats.
    EXPECT_GE(PoliceRelation() - before, -4);
}

// The hero seated in a car that explodes leaves it and dies (his death at the
// wheel jumps him out before the wreck is made).
TEST_F(VehicleDamage, TheHeroInsideDiesBesideTheWreck) {
    DrivableCar* car = TakeCar();
    Drive(car);
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    access->inVehicle = true;
    access->LastDrivableVehicle = car;
    hero->transform().SetParent(car->VehiclePoints.DriverPosition.Get(), false);
    const Vector3 seat = hero->transform().Position();
    car->GetVehicleStatus()->Die();
    EXPECT_EQ(hero->transform().Parent(), nullptr);
    EXPECT_GT((hero->transform().Position() - seat).Magnitude(), 0.5f);
    EXPECT_TRUE(hero->Dead);
    EXPECT_FALSE(pool->IsInUse(car->GetGameObject()));
}

}  // namespace
