// The default run's round of the hero's super moves in the game scene: he
// takes off and lands with the fly button, jumps at the climbing wall and
// holds on to it, pulls a passer off his feet with the rope, aimed through the
// real camera's crosshair, kicks the crate away, is swapped for another body
// by the player changer and back, and drops 40 m onto the thin floor; each
// change and the ropes left are printed.
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
void PlayMoves(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
