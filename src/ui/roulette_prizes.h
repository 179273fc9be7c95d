// What the roulette can give and the chance of each: prizes as data assets
// that know whether they can be given now and how to give themselves, a
// distribution of prizes with probabilities, and the weighted draw.
#pragma once

#include "platform/engine.h"

#include <string>
#include <vector>

namespace Engine {
class Sprite;
}
namespace Game::Items {
class SimpleGameItemHider;
}

namespace Roulette {

class Prize : public Engine::Asset {
public:
    Engine::Ref<Engine::Sprite> m_Icon;
    std::string m_Description;

    void Fields(Engine::FieldVisitor& v) override;
    Engine::Sprite* Icon() const;
    const std::string& Description() const { return m_Description; }

    virtual bool CanBeGiven() { return true; }
    virtual void WillBeGiven() = 0;
};

class PrizeCurrency : public Prize {
public:
    int m_Money = 0;
    int m_Gems = 0;

    const char* KindName() const override { return "PrizeCurrency"; }
    void Fields(Engine::FieldVisitor& v) override;
    int Money() const { return m_Money; }
    int Gems() const { return m_Gems; }
    bool HasMoney() const { return m_Money > 0; }
    bool HasGems() const { return m_Gems > 0; }
    void WillBeGiven() override;
};

class PrizeExperience : public Prize {
public:
    int m_Value = 0;

    const char* KindName() const override { return "PrizeExperience"; }
    void Fields(Engine::FieldVisitor& v) override;
    void WillBeGiven() override;
};

class PrizeGameItem : public Prize {
public:
    int GameItemID = 0;

    const char* KindName() const override { return "PrizeGameItem"; }
    void Fields(Engine::FieldVisitor& v) override;
    // The shop and the catalogue exist, the item is listed and the shop sells it.
    bool CanBeGiven() override;
    // Unveils the item when a simple hider hides it, then gives it as bought.
    void WillBeGiven() override;
};

class PrizeAntiHider : public Prize {
public:
    Engine::Ref<Game::Items::SimpleGameItemHider> m_Hider;

    const char* KindName() const override { return "PrizeAntiHider"; }
    void Fields(Engine::FieldVisitor& v) override;
    // The hider hides its item now.
    bool CanBeGiven() override;
    void WillBeGiven() override;
};

struct PrizeProbability {
    Engine::Ref<Roulette::Prize> Prize;
    float Probability = 0;

    PrizeProbability() = default;
    PrizeProbability(Roulette::Prize* prize, float probability) : Prize(prize), Probability(probability) {}
    void Fields(Engine::FieldVisitor& v);
};

// The roulette's texts: a float in its shortest text that reads back, and a
// probability as a percentage with one decimal, floor(p x 1000) / 10 in
// single precision ("29", "33.3").
std::string FloatText(float value);
std::string PercentText(float probability);

class PrizeProbabilitiesUtility {
public:
    // The weighted draw on the run's random source: r in [0, 1], each entry's
    // probability taken off in order, the first entry after which r <= 0 wins
    // (so r = 0 picks the first entry); past the total, or a prize that cannot
    // be given, draws again. None, without drawing, when no prize that can be
    // given has a chance within reach.
    static Prize* GetRandomPrize(const std::vector<PrizeProbability>& entries);
    // The same with the values of r from `draw`.
    template <class Draw>
    static Prize* GetRandomPrize(const std::vector<PrizeProbability>& entries, Draw&& draw);
    // Whether some prize that can be given has a chance within reach of a draw.
    static bool AnyGivableInReach(const std::vector<PrizeProbability>& entries);
    static int IndexOf(const std::vector<PrizeProbability>& entries, const Prize* prize);
    // Each prize once, at its first place, with its summed probability over
    // the overall total (an equal share when the total is 0); negative totals
    // are removed. Logs "Sum = " and the total.
    static std::vector<PrizeProbability> Normalized(const std::vector<PrizeProbability>& entries);
    static void Normalize(std::vector<PrizeProbability>& entries) { entries = Normalized(entries); }
};

template <class Draw>
Prize* PrizeProbabilitiesUtility::GetRandomPrize(const std::vector<PrizeProbability>& entries, Draw&& draw) {
    if (!AnyGivableInReach(entries)) return nullptr;
    for (;;) {
        Prize* candidate = nullptr;
        float r = draw();
        for (const PrizeProbability& e : entries) {
            r -= e.Probability;
            if (r <= 0) {
                candidate = e.Prize.Get();
                break;
            }
        }
        if (candidate && candidate->CanBeGiven()) return candidate;
    }
}

class PrizeDistribution : public Engine::Asset {
public:
    std::vector<PrizeProbability> m_Distributions;

    const char* KindName() const override { return "PrizeDistribution"; }
    void Fields(Engine::FieldVisitor& v) override { v.Field("m_Distributions", m_Distributions); }

    std::vector<PrizeProbability> Probabilities() const { return m_Distributions; }
    int Count() const { return static_cast<int>(m_Distributions.size()); }
    const PrizeProbability& operator[](int index) const { return m_Distributions.at(static_cast<size_t>(index)); }
    Prize* GetRandomPrize() const { return PrizeProbabilitiesUtility::GetRandomPrize(m_Distributions); }
    void Normalize() { PrizeProbabilitiesUtility::Normalize(m_Distributions); }
};

}  // namespace Roulette
