// The default run's fists and rocket in the game scene: the hero punches a
// pedestrian standing in front of him, then fires a rocket from the heavy
// slot at the exploding barrel; every hit an entity takes meanwhile is told
// as it lands (who, by whom, what kind, how much, what is left).
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
void PlayStrikes(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
