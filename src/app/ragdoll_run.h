// The default run's knock-down in the game scene: a heavy crate slides into
// the hero from behind and knocks him down, his ragdoll comes to rest and he
// gets up; then the ragdollable training dummy is shot dead and stays as a
// corpse until its body goes back to the pool.
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
void PlayKnockDown(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
