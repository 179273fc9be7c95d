// The default run's look at a killed character's money: in the city, the
// pedestrian nearest the hero is shot down, drops its money beside it, and
// the hero walks onto it and takes it. Lines marked `money` tell each step.
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
void TakeDroppedMoney(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
