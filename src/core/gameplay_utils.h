// Pause and resume, screenshots, real-time cooldowns, interpolation curves,
// a bounded Gaussian random number, screen factors and screen-mark geometry.
#pragma once

#include "platform/math.h"

#include <cstdint>
#include <string>

namespace Game::GlobalComponent {

// The sound settings the pause reads and sets: whether the game's sound is muted.
class SoundManager {
public:
    static bool GameSoundMuted() { return gameSoundMuted_; }
    static void SetGameSoundMuted(bool muted) { gameSoundMuted_ = muted; }

private:
    static inline bool gameSoundMuted_ = false;
};

class GameplayUtils {
public:
    static void PauseGame();
    static void ResumeGame();
    static bool OnPause();
    // Saves the screen to the persistent folder + "/screen-<w>x<h>-<yyMMdd-HHmmss>.png"
    // and returns the path. The hours are on the 24-hour clock, so that shots
    // taken twelve hours apart do not replace each other.
    static std::string PerformScreenshot(int scaleFactor = 0);
    static std::string ScreenshotPath();

private:
    static inline float _currentTimeScale = 1;
    static const bool resetRegistered_;
};

// Times are local file times: 64-bit counts of 100-nanosecond units.
class TimeManager {
public:
    static bool OnCoolDown(int64_t startTime, float cooldownSeconds);
    static int RemainingCooldawn(int64_t startTime, float cooldownSeconds);
    static bool AnotherDay(int64_t startTime);
};

class Interpolation {
public:
    static float Lerp(float a, float b, float t) { return (1 - t) * a + t * b; }
    template <class V>
    static V LerpS(V a, V b, float t) {
        return Mix(a, b, 3 * t * t - 2 * t * t * t);
    }
    template <class V>
    static V LerpS2(V a, V b, float t) {
        return Mix(a, b, t + t * t - t * t * t);
    }
    template <class V>
    static V LerpS3(V a, V b, float t) {
        return Mix(a, b, 1 - t - t * t + t * t * t);
    }

private:
    template <class V>
    static V Mix(V a, V b, float w) {
        return a * (1 - w) + b * w;
    }
};

class NormalRandom {
public:
    struct GausParam {
        float Deviation = 1, Mean = 0, LeftBord = 0, RightBord = 0;
    };
    // The first Box-Muller draw strictly between the borders; 0 when none of
    // MaxAttemptNumber draws is.
    static float Range(const GausParam& p, int MaxAttemptNumber);
};

class ScreenUtils {
public:
    static float ScaleRatio();
    static float DpxRatio();
};

class FastMath {
public:
    static bool Intersects(Engine::Vector3 a1, Engine::Vector3 a2, Engine::Vector3 b1, Engine::Vector3 b2,
                           Engine::Vector3& point);
    static Engine::Vector3 LineIntersectionRect(Engine::Vector3 start, Engine::Vector3 end, const Engine::Rect& rect);
    static bool PointInRect(Engine::Vector3 p, const Engine::Rect& rect) { return rect.Contains({p.x, p.y}); }
    static Engine::Vector3 SetVectorLength(Engine::Vector3 v, float length) { return v.Normalized() * length; }
};

}  // namespace Game::GlobalComponent
