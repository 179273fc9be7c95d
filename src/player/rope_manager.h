// The saved rope count of the game scene: each shot takes one (shots within
// two seconds of a paid one are free), an empty count offers a panel with a
// rewarded video that grants more.
#pragma once

#include "platform/engine.h"
#include "services/free_money.h"

#include <string>
#include <vector>

namespace Engine {
class Text;
}

class RopeManager : public RewardedPayer {
public:
    static constexpr const char* QuantityKey = "RopeQuantity";
    static constexpr const char* BaseQuantityKey = "TVX512_BaseRopeQuantity";
    static constexpr const char* RewardedQuantityKey = "TVX512_RewardedAdRopeQuantity";
    static constexpr const char* WatchButtonFormat = "Watch an ad to get {0} ropes";
    static constexpr int MaxRopes = 99;
    // Seconds after a paid shot in which further shots are free.
    static constexpr float FreeWindow = 2;

    // The manager made last; none when it went.
    static RopeManager* Instance();

    std::vector<Engine::Ref<Engine::Text>> m_ropesCounters;
    std::vector<Engine::Ref<Engine::Text>> m_disabledRopesCounters;
    Engine::Ref<Engine::GameObject> m_notEnoughRopesPanel;
    Engine::Ref<Engine::Text> m_watchButtonText;
    Engine::Ref<Engine::GameObject> m_ropeButtonsParent;
    int m_baseRopesQuantity = 0;

    // Run-time state.
    bool decreaseRope = true;
    int m_ropesQuantity = 0;
    bool m_watchingRewaredVideo = false;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;

    bool IsRopesEnough() const { return m_ropesQuantity > 0; }
    bool DecreaseRope() const { return decreaseRope; }
    int RopesQuantity() const { return m_ropesQuantity; }
    void TakeRope();
    void AddRopes(int n);
    void ShowThePanel();
    void ClosePanel();
    void WatchVideo();
    // The remote numbers, truncated; 0 when the remote configuration holds none.
    static int BaseRopeQuantity();
    static int RewardedRopeQuantity();
    void UpdateCounters();
    void UpdateRopeValue();
    void EnableDecreaseRope() { decreaseRope = true; }

protected:
    void OnRewardedDone() override;

private:
    bool pausedByPanel_ = false;
};
