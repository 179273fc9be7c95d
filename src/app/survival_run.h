// The default run's round of the survival mode: the player picks "Survival"
// with its button, fights the horde for 30 s, kills one zombie and leaves for
// the menu; it prints the spawns, the poison and the stored best time.
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
void PlaySurvival(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
