// The default run's car ride in the game scene: the hero stands by the
// parked car's door, takes the get-in button it offers, walks in, drives for
// 5 s, brakes and steps out; each change of his state and of the camera is
// printed.
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
void RideCar(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
