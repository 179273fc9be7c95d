// The default run's death of the hero: the player presses the debug kill key
// in the city; the account tells where the hero is put back, the rewarded
// resurrection offered, the player's answer and how the death is reported.
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
void PlayDeath(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
