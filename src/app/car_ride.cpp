/*
 * Plays a scripted car ride by stepping the runtime and watching the hero after each frame. The
 * stages run strictly in order: stand by the door, get in, drive, brake, get out. If the car is
 * missing, is not offered or is not boarded in time, the ride ends with a message; the waits for
 * braking and getting out simply run out and the script goes on.
 */
#include "app/car_ride.h"

#include "app/camera_report.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/text.h"
#include "player/animation_controller.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "vehicles/drivable_vehicle.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace App {
namespace {

void Say(const std::string& text) { std::printf("[%8.3f] ride    %s\n", Engine::Time::TimeSinceStart(), text.c_str()); }

// The order of the tests decides the answer, as several flags can hold at once: walking and
// jumping out win over being in the vehicle, and sliding onto the seat wins over sitting.
std::string StateOf(const PlayerInteractionsManager& access, const Player& hero) {
    const AnimationController* controller = access.animationController();
    if (hero.MoveToCar) return "walks to the door";
    if (hero.IsJumpingOut()) return "jumps out";
    if (access.inVehicle) {
        if (access.MovePlayerToVehicle) return "slides onto the seat";
        if (controller && controller->tweakStart) return "settles into the driver's pose";
        return access.sitInVehicle ? "sits at the wheel" : "gets in";
    }
    if (controller && controller->isGetinOutState) return "gets out";
    return "stands on foot";
}

// Prints the hero's state and the camera when either changes.
struct Watch {
    void operator()(const PlayerInteractionsManager& access, const Player& hero) {
        std::string state = StateOf(access, hero);
        if (state != lastState) Say("the hero " + state);
        lastState = state;
        camera.AfterFrame();
    }
    std::string lastState;
    CameraReport camera;
};

}  // namespace

void RideCar(Engine::Runtime& runtime, double dt) {
    if (Engine::SceneManager::GetActiveScene().Name() != "Game") return;
    Engine::GameObject* parked = Engine::GameObject::Find("ParkedCar");
    auto* car = parked ? parked->GetComponent<Game::Vehicle::DrivableVehicle>() : nullptr;
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    Player* hero = access ? access->Player() : nullptr;
    if (!car || !hero || car->VehiclePoints.EnterFromPositions.empty() || !car->VehiclePoints.EnterFromPositions[0]) {
        Say("the game scene has no parked car to ride");
        return;
    }
    Watch watch;
    // Steps until the condition holds or the time is up, and returns whether it held. The last
    // check after the loop counts a condition met by the final frame. With dt 0.25, one second is
    // at most four steps; dt must be above 0 for the loop to advance.
    auto play = [&](double seconds, auto until) {
        for (double t = 0; t < seconds; t += dt) {
            if (until()) return true;
            runtime.Step(dt);
            watch(*access, *hero);
        }
        return until();
    };
    // Three metres from the door, where the hero's sensor meets the car.
    Engine::Transform* door = car->VehiclePoints.EnterFromPositions[0].Get();
    hero->transform().SetPosition(door->Position() + door->Forward() * -3);
    access->NewNearestVehicle(car);
    if (!play(1, [&] { return access->LastDrivableVehicle.Get() == car; })) {
        Say("the get-in button is not offered");
        return;
    }
    Say("the get-in button offers the parked car; the player taps it");
    access->GetIntoVehicle();
    // Sitting alone is not enough, since the hero may still be sliding onto the seat.
    if (!play(15, [&] { return access->sitInVehicle && !access->MovePlayerToVehicle; })) {
        Say("the hero did not get to the wheel");
        return;
    }
    Say("full throttle for 5 s");
    // The address of watch serves as the owner key, so the same one must go to every axis call
    // below.
    Engine::VirtualInput::RegisterAxis("Vertical", &watch);
    Engine::VirtualInput::SetAxis("Vertical", 1, &watch);
    for (int second = 1; second <= 5; ++second) {
        // A condition that never holds runs the full second, so the speeds are told at even
        // intervals.
        play(1, [] { return false; });
        Say("after " + std::to_string(second) + " s: " + Engine::TextFormat::ToString(car->Speed(), "F1") + " km/h");
    }
    Say("brakes");
    Engine::VirtualInput::SetAxis("Vertical", -1, &watch);
    // The absolute value lets a car rolling backwards count by its speed as well.
    play(10, [&] { return std::fabs(car->Speed()) < 5; });
    // The axis is centred and given up before the hero leaves the car, so no braking input
    // outlasts the drive.
    Engine::VirtualInput::SetAxis("Vertical", 0, &watch);
    Engine::VirtualInput::UnregisterAxis("Vertical", &watch);
    Say("the player taps the get-out button at " + Engine::TextFormat::ToString(car->Speed(), "F1") + " km/h");
    access->GetOutFromVehicle(false);
    // Leaving the vehicle can be followed by a jump or a get-out pose, so the wait is for the hero
    // on foot.
    play(3, [&] { return !access->inVehicle && StateOf(*access, *hero) == "stands on foot"; });
    play(0.5, [] { return false; });
}

}  // namespace App
