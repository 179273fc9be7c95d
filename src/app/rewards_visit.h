// The default run's rewarded grants: in the menu the player claims day 1 of
// the daily calendar with its extra-gems video and watches a free-gems
// video; in the city he accepts a help offer. Each grant is printed with
// the stored grant code ("RewardNo").
#pragma once

namespace Engine {
class Runtime;
}

namespace App {
void CollectRewards(Engine::Runtime& runtime, double frameSeconds);
}  // namespace App
