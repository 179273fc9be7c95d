#include "ui/daily_reward_system.h"

ENGINE_REGISTER(DailyRewardSystem);

bool& DailyRewardSystem::DailyRewardAvailable() {
    static bool available = false;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { available = false; }), true);
    (void)resetRegistered;
    return available;
}
