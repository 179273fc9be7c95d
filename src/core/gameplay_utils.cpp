#include "core/gameplay_utils.h"

#include "platform/engine.h"
#include "platform/storage.h"
#include "platform/time/calendar.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Game::GlobalComponent {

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
}  // namespace

bool TimeManager::OnCoolDown(int64_t startTime, float cooldownSeconds) {
    return static_cast<double>(NowFileTime()) < static_cast<double>(startTime) + cooldownSeconds * kTicksPerSecond;
}

int TimeManager::RemainingCooldawn(int64_t startTime, float cooldownSeconds) {
    double left =
        static_cast<double>(startTime) + cooldownSeconds * kTicksPerSecond - static_cast<double>(NowFileTime());
    // An unset start (0) or a huge cooldown lies far outside the int range,
    // where the conversion is undefined: clamp first.
    double seconds = std::trunc(left / kTicksPerSecond);
    if (std::isnan(seconds)) return 0;
    return static_cast<int>(std::clamp(seconds, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

bool TimeManager::AnotherDay(int64_t startTime) { return NowFileTime() - startTime >= Engine::TimeSpan::TicksPerDay; }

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
