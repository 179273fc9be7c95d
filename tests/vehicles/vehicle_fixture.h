// Cars of the bundled content on flat ground, taken from the pool, with a
// hero to drive them, a steering and a throttle input, and a probe that reads
// what a physics step asked of a body before the world applies it.
#pragma once

#include "core/pool_manager.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "player/control_buttons.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "player/stats_manager.h"
#include "player/surface_sensor.h"
#include "support/game_fixture.h"
#include "vehicles/car_controller.h"
#include "vehicles/drivable_car.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_status.h"

#include <vector>

namespace VehicleTests {

constexpr double Step = 0.02;  // one frame, one physics step

using Engine::Quaternion;
using Engine::Vector3;
using Game::GlobalComponent::PoolManager;
using Game::Vehicle::CarController;
using Game::Vehicle::DrivableCar;
using Game::Vehicle::VehicleStatus;

// Records, in its physics step, the force and torque its body is about to get.
// Made after the car's controller, it steps after it.
class ForceProbe : public Engine::Component {
public:
    Engine::Ref<Engine::Rigidbody> body;
    Vector3 force, torque;
    void FixedUpdate() override {
        if (!body) return;
        force = body->AccumulatedForce();
        torque = body->AccumulatedTorque();
    }
};

class VehicleTest : public TestSupport::GameTest {
protected:
    Engine::RuntimeSettings Settings() const override {
        Engine::RuntimeSettings s = EngineTest::Settings();
        s.contentFolder = OVERCITY_BUNDLED_CONTENT;
        return s;
    }

    void SetUp() override {
        GameTest::SetUp();
        // The hero reads his upgrade levels from the save store.
        MakeSaveStore();
        pool = Make("Pool")->AddComponent<PoolManager>();
        Engine::GameObject* ground = Make("Ground");
        ground->SetLayer(Engine::LayerMask::NameToLayer("Terrain"));
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<Engine::BoxCollider>()->SetSize({2000, 1, 2000});
        Engine::VirtualInput::RegisterAxis("Vertical", this);
    }

    void TearDown() override {
        ::ButtonInput::horizontalInput = 0;
        GameTest::TearDown();
    }

    DrivableCar* TakeCar(Vector3 position = {}, Quaternion rotation = Quaternion::Identity()) {
        Engine::GameObject* copy = pool->GetFromPool(Engine::LoadTemplate("Car"), position, rotation);
        return copy->GetComponent<DrivableCar>();
    }

    Player* Hero() {
        if (hero) return hero;
        Engine::GameObject* body = Make("Hero");
        body->SetTag("Player");
        hero = body->AddComponent<Player>();
        hero->Faction = Faction::Player;
        // The two stats cars read, at their first level: no upgrade.
        using Game::Character::Stats::StatsList;
        hero->stats.upgradeValues = {{"DrivingMaxSpeed", StatsList::DrivingMaxSpeed, {1, 1.2f}, 0},
                                     {"CarAcceleration", StatsList::CarAcceleration, {1, 1.5f}, 0}};
        Engine::GameObject* managers = Make("Managers");
        managers->SetActive(false);
        managers->AddComponent<PlayerManager>()->CharacterObj = body;
        managers->AddComponent<PlayerInteractionsManager>();
        managers->SetActive(true);
        hero->Initialization(true);
        return hero;
    }

    CarController* Drive(DrivableCar* car) {
        car->Drive(Hero());
        return dynamic_cast<CarController*>(car->controller.Get());
    }

    void Throttle(float value) { Engine::VirtualInput::SetAxis("Vertical", value, this); }
    static void Steer(float value) { ::ButtonInput::horizontalInput = value; }

    ForceProbe* Probe(DrivableCar* car) {
        ForceProbe* probe = Make("Probe")->AddComponent<ForceProbe>();
        probe->body = car->MainRigidbody();
        return probe;
    }

    // A water volume whose surface is at the height, reaching 6 m down.
    void Water(Vector3 centre, float surface) {
        Engine::GameObject* water = Make("Water");
        water->SetLayer(Engine::LayerMask::NameToLayer("Water"));
        water->transform().SetPosition({centre.x, surface, centre.z});
        auto* box = water->AddComponent<Engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetCenter({0, -3, 0});
        box->SetSize({20, 6, 20});
    }

    // The motor and brake torques a wheel was given at the last physics step.
    static std::vector<Engine::WheelCommand> LastStepTorques(const Engine::WheelCollider& wheel) {
        std::vector<Engine::WheelCommand> out;
        const auto& log = wheel.Commands();
        if (log.empty()) return out;
        uint64_t last = 0;
        for (const auto& c : log)
            if (c.kind == Engine::WheelCommandKind::MotorTorque || c.kind == Engine::WheelCommandKind::BrakeTorque)
                last = c.step;
        for (const auto& c : log)
            if (c.step == last &&
                (c.kind == Engine::WheelCommandKind::MotorTorque || c.kind == Engine::WheelCommandKind::BrakeTorque))
                out.push_back(c);
        return out;
    }

    PoolManager* pool = nullptr;
    Player* hero = nullptr;
};

}  // namespace VehicleTests
