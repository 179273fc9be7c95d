// Weighted moving averages over the newest samples of an input: the move
// stick, the mouse, camera and NPC headings. Index 0 of the samples is the
// newest; sample k weighs weightCoef^k, and of the N samples held only the
// newest N - 1 count. Numerator and denominator are summed over the same
// weights in the same order, so a constant input comes back exactly when it
// is 0, 1 or a power of two (a full stick reads 1, not 0.99999994).
#pragma once

#include "platform/math.h"

#include <array>

namespace Game::Character::Input {

template <class V>
class WeightedFilter {
public:
    // Room for every filter the game makes (all use 10).
    static constexpr int MaxSamples = 16;

    // samplesNum is clamped to [2, MaxSamples].
    WeightedFilter(int samplesNum, float coef)
        : weightCoef(coef), numSamples(Engine::Mathf::Clamp(samplesNum, 2, MaxSamples)) {
        float w = 1;
        for (int k = 0; k < numSamples - 1; ++k) {
            weights_[static_cast<size_t>(k)] = w;
            weightSum_ += w;
            w *= weightCoef;
        }
    }

    void AddSample(V s) {
        for (int i = numSamples - 1; i > 0; --i) samples[static_cast<size_t>(i)] = samples[static_cast<size_t>(i - 1)];
        samples[0] = s;
        V sum{};
        for (int k = 0; k < numSamples - 1; ++k)
            sum += samples[static_cast<size_t>(k)] * weights_[static_cast<size_t>(k)];
        value = sum / weightSum_;
    }

    V GetValue() const { return value; }
    const std::array<V, MaxSamples>& GetSamples() const { return samples; }
    int NumSamples() const { return numSamples; }
    float WeightCoef() const { return weightCoef; }
    // Every sample becomes v; the value stays until the next sample.
    void Reset(V v) {
        for (int i = 0; i < numSamples; ++i) samples[static_cast<size_t>(i)] = v;
    }

    V value{};
    std::array<V, MaxSamples> samples{};
    float weightCoef;
    int numSamples;

private:
    std::array<float, MaxSamples> weights_{};
    float weightSum_ = 0;
};

class InputFilter : public WeightedFilter<Engine::Vector2> {
public:
    using WeightedFilter::WeightedFilter;
};

class PositionFilter : public WeightedFilter<Engine::Vector3> {
public:
    using WeightedFilter::WeightedFilter;
};

}  // namespace Game::Character::Input
