/*
 * Moves the game clocks and answers time queries from shared static state. BeginFrame advances the
 * frame clocks, while BeginFixedStep advances the physics clock and switches the main readers over
 * to it. Each BeginFixedStep needs an EndFixedStep, or frame code would go on reading physics
 * time.
 */
#include "platform/time.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float Time::DeltaTime() { return static_cast<float>(inFixedStep_ ? fixedDelta_ : delta_); }
float Time::UnscaledDeltaTime() { return static_cast<float>(inFixedStep_ ? fixedDelta_ : unscaledDelta_); }
float Time::TimeSinceStart() { return static_cast<float>(inFixedStep_ ? fixedTime_ : time_); }
double Time::TimeSinceStartAsDouble() { return inFixedStep_ ? fixedTime_ : time_; }

void Time::SetFixedDeltaTime(float step) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(step >= kMinFixedDeltaTime) || !std::isfinite(step)) return;
    fixedDelta_ = step;
}

void Time::SetTimeScale(float scale) {
    if (!std::isfinite(scale) || scale < 0) return;
    timeScale_ = scale;
}

void Time::SetMaximumDeltaTime(float seconds) {
    if (seconds > 0 && std::isfinite(seconds)) maximumDelta_ = seconds;
}

void Time::Driver::Reset() {
    delta_ = unscaledDelta_ = 0;
    fixedDelta_ = 0.02;
    time_ = fixedTime_ = unscaledTime_ = realtime_ = levelLoadTime_ = 0;
    frameCount_ = 0;
    timeScale_ = 1;
    maximumDelta_ = 1.0f / 3.0f;
    inFixedStep_ = false;
}

// Limits long frames before scaling: with a maximum of 0.25 and scale 2, a 1 second frame adds
// 0.25 unscaled and 0.5 scaled. realDelta is added without a limit.
double Time::Driver::BeginFrame(double unscaledDelta, double realDelta) {
    unscaledDelta = std::clamp(unscaledDelta, 0.0, static_cast<double>(maximumDelta_));
    unscaledDelta_ = unscaledDelta;
    unscaledTime_ += unscaledDelta;
    realtime_ += realDelta;
    // Exactly zero at a time scale of zero, so "delta > 0" guards hold.
    delta_ = timeScale_ == 0 ? 0.0 : unscaledDelta * static_cast<double>(timeScale_);
    time_ += delta_;
    ++frameCount_;
    return delta_;
}

void Time::Driver::BeginFixedStep() {
    inFixedStep_ = true;
    fixedTime_ += fixedDelta_;
}

void Time::Driver::EndFixedStep() { inFixedStep_ = false; }

}  // namespace Engine
