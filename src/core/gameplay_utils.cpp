#include "core/gameplay_utils.h"

#include "platform/engine.h"
#include "platform/storage.h"
#include "platform/time/calendar.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Game::GlobalComponent {

// The remembered scale and the mute last for one run; a fresh runtime is a fresh run.
const bool GameplayUtils::resetRegistered_ = (Engine::Runtime::AddResetHook([] {
                                                  _currentTimeScale = 1;
                                                  SoundManager::SetGameSoundMuted(false);
                                              }),
                                              true);

void GameplayUtils::PauseGame() {
    if (Engine::Time::TimeScale() > 0) _currentTimeScale = Engine::Time::TimeScale();
    Engine::Time::SetTimeScale(0);
    SoundManager::SetGameSoundMuted(true);
    // No collector to run here: memory is released as objects go.
}

void GameplayUtils::ResumeGame() {
    SoundManager::SetGameSoundMuted(false);
    Engine::Time::SetTimeScale(_currentTimeScale);
}

bool GameplayUtils::OnPause() { return Engine::Time::TimeScale() == 0; }

std::string GameplayUtils::ScreenshotPath() {
    return Engine::Storage::PersistentDataPath() + "/screen-" + std::to_string(Engine::Storage::ScreenWidth()) + "x" +
           std::to_string(Engine::Storage::ScreenHeight()) + "-" + Engine::DateTime::Now().ToString("yyMMdd-HHmmss") +
           ".png";
}

std::string GameplayUtils::PerformScreenshot(int scaleFactor) {
    std::string path = ScreenshotPath();
    int scale = scaleFactor > 0 ? scaleFactor : 1;
    Engine::Storage::WriteScreenshot(path, Engine::Storage::ScreenWidth() * scale,
                                     Engine::Storage::ScreenHeight() * scale);
    Engine::Debug::Log("Screenshot saved to location: " + path);
    return path;
}

namespace {
constexpr double kTicksPerSecond = 10000000.0;
int64_t NowFileTime() { return Engine::DateTime::Now().ToFileTime(); }

// Ticks from `from` to `to`. Today's file times are 16 ticks apart as doubles,
// so the difference is taken in integers; it is exact as a double for any span
// under 28 years.
double TicksBetween(int64_t from, int64_t to) {
    int64_t span;
    if (__builtin_sub_overflow(to, from, &span)) return static_cast<double>(to) - static_cast<double>(from);
    return static_cast<double>(span);
}
}  // namespace

bool TimeManager::OnCoolDown(int64_t startTime, float cooldownSeconds) {
    const int64_t now = NowFileTime();
    // For whole ticks, now < start + c holds exactly when now - start < ceil(c).
    const double cooldownTicks = std::ceil(static_cast<double>(cooldownSeconds) * kTicksPerSecond);
    int64_t elapsed;
    if (std::isnan(cooldownTicks) || std::abs(cooldownTicks) > 9e18 || __builtin_sub_overflow(now, startTime, &elapsed))
        return TicksBetween(startTime, now) < cooldownTicks;  // far beyond any real cooldown; NaN is never on
    return elapsed < static_cast<int64_t>(cooldownTicks);
}

int TimeManager::RemainingCooldawn(int64_t startTime, float cooldownSeconds) {
    double left = static_cast<double>(cooldownSeconds) * kTicksPerSecond - TicksBetween(startTime, NowFileTime());
    if (std::isnan(left)) return 0;  // a cooldown that is not a number has nothing left
    // A start time of 0 (a field never set) is over 13 billion seconds ago: beyond an int.
    double seconds = std::clamp(std::nearbyint(std::trunc(left / kTicksPerSecond)),
                                static_cast<double>(std::numeric_limits<int>::min()),
                                static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(seconds);
}

bool TimeManager::AnotherDay(int64_t startTime) {
    return TicksBetween(startTime, NowFileTime()) >= static_cast<double>(Engine::TimeSpan::TicksPerDay);
}

float NormalRandom::Range(const GausParam& p, int MaxAttemptNumber) {
    for (int i = 0; i < MaxAttemptNumber; ++i) {
        float u1 = Engine::Random::Value();
        float u2 = Engine::Random::Value();
        if (u2 <= 0) continue;  // ln 0 has no value; such a draw is never accepted
        float v = p.Mean + p.Deviation * std::cos(2 * Engine::Mathf::PI * u1) * std::sqrt(-2 * std::log(u2));
        if (v > p.LeftBord && v < p.RightBord) return v;
    }
    return 0;
}

float ScreenUtils::ScaleRatio() {
    return static_cast<float>(Engine::Storage::ScreenWidth() + Engine::Storage::ScreenHeight()) / 3000.0f;
}

float ScreenUtils::DpxRatio() {
    float dpi = Engine::Storage::ScreenDpi();
    return dpi == 0 ? 1.0f : dpi / 160.0f;
}

namespace {
float Cross(Engine::Vector3 a, Engine::Vector3 b) { return a.x * b.y - a.y * b.x; }
}  // namespace

bool FastMath::Intersects(Engine::Vector3 a1, Engine::Vector3 a2, Engine::Vector3 b1, Engine::Vector3 b2,
                          Engine::Vector3& point) {
    Engine::Vector3 r = a2 - a1, s = b2 - b1;
    float d = Cross(r, s);
    if (d == 0) return false;
    float t = Cross(b1 - a1, s) / d;
    float u = Cross(b1 - a1, r) / d;
    if (t < 0 || t > 1 || u < 0 || u > 1) return false;
    point = a1 + r * t;
    return true;
}

Engine::Vector3 FastMath::LineIntersectionRect(Engine::Vector3 start, Engine::Vector3 end, const Engine::Rect& rc) {
    const float xMin = rc.XMin(), xMax = rc.XMax(), yMin = rc.YMin(), yMax = rc.YMax();
    const Engine::Vector3 edges[4][2] = {{{xMax, yMin, 0}, {xMax, yMax, 0}},
                                         {{xMin, yMin, 0}, {xMin, yMax, 0}},
                                         {{xMin, yMax, 0}, {xMax, yMax, 0}},
                                         {{xMin, yMin, 0}, {xMax, yMin, 0}}};
    Engine::Vector3 point;
    for (const auto& e : edges)
        if (Intersects(start, end, e[0], e[1], point)) return point;
    return Engine::Vector3::Zero();
}

}  // namespace Game::GlobalComponent
