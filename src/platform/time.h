// Game clocks. The runner and the tests step time themselves, so a run is
// deterministic and faster than real time. Inside physics-step handlers the
// frame time and the game time read as the fixed step and the physics time.
// The wall clock and calendar are in time/calendar.h.
#pragma once

#include <cstdint>

namespace Engine {

class Time {
public:
    // Scaled frame time; exactly 0 while the time scale is 0. Inside a
    // physics-step handler: the fixed step.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime() { return static_cast<float>(fixedDelta_); }
    // The fixed steps the content's world settings may give, in seconds.
    // SetFixedDeltaTime ignores a step below the least (it is lost in the
    // accumulator's precision and a frame would never end) or not finite; a
    // longer one it takes (tests keep fixed steps away with one).
    static constexpr float kMinFixedDeltaTime = 0.0001f;
    static constexpr float kMaxFixedDeltaTime = 1.0f;
    static void SetFixedDeltaTime(float step);
    // Scaled seconds since start; the physics time inside physics-step handlers.
    static float TimeSinceStart();
    static double TimeSinceStartAsDouble();
    static float FixedTime() { return static_cast<float>(fixedTime_); }
    static float UnscaledTime() { return static_cast<float>(unscaledTime_); }
    static float RealtimeSinceStartup() { return static_cast<float>(realtime_); }
    static double RealtimeSinceStartupAsDouble() { return realtime_; }
    static float TimeSinceLevelLoad() { return static_cast<float>(time_ - levelLoadTime_); }
    static int FrameCount() { return frameCount_; }
    static float TimeScale() { return timeScale_; }
    static void SetTimeScale(float scale);
    static float MaximumDeltaTime() { return maximumDelta_; }
    static void SetMaximumDeltaTime(float seconds);
    static bool InFixedTimeStep() { return inFixedStep_; }

    // Driver side: the frame loop moves the clocks.
    struct Driver {
        static void Reset();
        // Starts a frame; returns the scaled time the frame adds.
        static double BeginFrame(double unscaledDelta, double realDelta);
        static void BeginFixedStep();
        static void EndFixedStep();
        static void MarkLevelLoaded() { levelLoadTime_ = time_; }
        static void AdvanceRealtime(double seconds) { realtime_ += seconds; }
    };

private:
    static inline double delta_ = 0;
    static inline double unscaledDelta_ = 0;
    static inline double fixedDelta_ = 0.02;
    static inline double time_ = 0;
    static inline double fixedTime_ = 0;
    static inline double unscaledTime_ = 0;
    static inline double realtime_ = 0;
    static inline double levelLoadTime_ = 0;
    static inline int frameCount_ = 0;
    static inline float timeScale_ = 1;
    static inline float maximumDelta_ = 1.0f / 3.0f;
    static inline bool inFixedStep_ = false;
};

}  // namespace Engine
