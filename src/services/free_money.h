// The rewarded currency buttons: a video for money or gems, each paid through
// the grant code its own request stored, and the button that offers the
// money or gems help once the help cooldown is over.
#pragma once

#include "core/slow_update_proc.h"
#include "platform/engine.h"

#include <functional>
#include <memory>
#include <vector>

namespace Engine {
class Button;
}

// A component that pays rewarded grants: subscribed to the completion event
// exactly while enabled.
class RewardedPayer : public Engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual void OnRewardedDone() = 0;

private:
    size_t listener_ = 0;
    bool listening_ = false;
};

class FreeMoney : public RewardedPayer {
public:
    static constexpr int Code = 2;
    static constexpr int Reward = 100;
    void GiveMoney();

protected:
    void OnRewardedDone() override;
};

class FreeGems : public RewardedPayer {
public:
    static constexpr int Code = 9;
    static constexpr int Code35 = 113;
    static constexpr int Reward = 100;
    static constexpr int Reward35 = 35;
    void GiveGems();
    void GiveGems35();

protected:
    void OnRewardedDone() override;
};

class FreeMoneyManager : public RewardedPayer {
public:
    static constexpr int Code = 3;
    static constexpr int Reward = 25;

    bool ByGems = false;
    Engine::Ref<Engine::GameObject> MoneyButton;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void FixedUpdate() override;

    // The help manager's cooldown.
    float UpdateTime() const;
    void GiveFreeGems();
    virtual void ButtonClick();
    virtual void SlowUpdate();

protected:
    void OnRewardedDone() override;
    std::unique_ptr<Game::GlobalComponent::SlowUpdateProc> slowUpdateProc_;
};

class FreeMoneyManagerImproved : public FreeMoneyManager {
public:
    bool HideOnDeactivate = false;
    Engine::Ref<Engine::Button> button;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void ButtonClick() override;
    void SlowUpdate() override;
};
