// The default run's way through the menu and a game: what the menu found at
// its start (the remote values, the live event, the launch count), then Play,
// the first quest and its kills in the game scene with the HUD log and the
// kill achievement, and back to the menu through "Exit game".
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
// Enters the menu and tells what its start found.
void EnterMenu(Engine::Runtime& runtime, double frameSeconds);
// From the menu: plays the game scene's quest session, rides the parked car
// and leaves the scene for the menu by the HUD's exit question. Stops early,
// saying why, when a step cannot be taken.
void VisitGame(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
