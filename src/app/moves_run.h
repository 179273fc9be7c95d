// The default run's round of the hero's super moves in the game scene: he
// takes off and lands with the fly button, jumps at the climbing wall and
// climbs it, pulls the crate with the rope, aimed through the real camera's
// crosshair, is swapped for another body by the player changer and back, and
// drops 40 m onto the thin floor; each change and the ropes left are printed.
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
void PlayMoves(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
