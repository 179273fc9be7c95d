// The default run's visit to the shop: from the menu, it opens the shop,
// buys one pack of pistol ammunition with the shop's own buttons and prints
// the day's sales and what the game asked of the advert library.
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
void VisitShop(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
