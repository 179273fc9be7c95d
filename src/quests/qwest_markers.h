// The quest world objects: the start marker that offers a quest when the
// player walks (or, for a steal-a-vehicle quest, drives) into it, the panel
// that asks before a quest starts, the on-foot and by-vehicle target points
// that raise the point events, and the floating arrow beside the player that
// points at the marked quest's target. Markers and points are pooled copies
// of the hub's templates.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <functional>
#include <string>

namespace Engine {
class Button;
class Collider;
class Text;
}  // namespace Engine

namespace Game::GlobalComponent::Qwest {

class BaseTask;
class Qwest;

class QwestStart : public Engine::Component {
public:
    // The quest it offers; cleared when the marker returns to the pool.
    ::Game::GlobalComponent::Qwest::Qwest* Qwest = nullptr;

    void OnTriggerEnter(Engine::Collider& other) override { Check(other); }
    void OnTriggerStay(Engine::Collider& other) override { Check(other); }

    static constexpr const char* Question = "Do you want to start this quest?";

private:
    void Check(Engine::Collider& other);
    bool StartsWithSteal() const;
};

class QwestPoint : public Engine::Component {
public:
    BaseTask* Task = nullptr;

    void OnTriggerEnter(Engine::Collider& other) override;
};

class QwestVehiclePoint : public Engine::Component {
public:
    BaseTask* Task = nullptr;

    void OnTriggerEnter(Engine::Collider& other) override;
    // The radius of the point's sphere trigger, when it has one.
    void SetRadius(float triggerRadius);
};

class PermissionPanel : public Engine::Component, public Singleton<PermissionPanel> {
public:
    std::function<void()> YesAction;
    std::function<void()> NoAction;
    Engine::Ref<Engine::Text> MessageText;
    Engine::Ref<Engine::Button> YesButton;
    Engine::Ref<Engine::Button> NoButton;
    Engine::Ref<Engine::GameObject> PermissionPanelObj;
    // The panel paused the game itself.
    bool timeWasFrozen = false;
    // The start marker that a "no" hides for a while.
    Engine::Ref<Engine::GameObject> QuestPoint;

    static constexpr float HideTime = 20;

    static PermissionPanel& Instance() { return RequireInstance("PermissionPanel is not initialized"); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }
    void OnEnable() override;
    void OnDisable() override;
    void Fields(Engine::FieldVisitor& v) override;

    void GetPermission(const std::string& message, std::function<void()> onYesAction, std::function<void()> onNoAction);
    void Yes();
    void No();
    // Hides QuestPoint for 20 s.
    void ResetQuest();
    bool Shown() const;

private:
    void Show();
    void Hide();
    Engine::Routine HideQuestPoint(Engine::Ref<Engine::GameObject> point);
    Engine::ListenerId yesListener = 0;
    Engine::ListenerId noListener = 0;
    // The question the open panel puts, empty while it is hidden.
    std::string asked_;
};

// Floats beside the player (or over the car he drives), bobbing along its
// own forward axis, and looks at the marked quest's target. While no quest
// target is marked its view (the children) is hidden and it keeps checking.
class DirectionArrow : public Engine::Component {
public:
    static constexpr float AmpValue = 0.3f;
    static constexpr float Pi = 3.1415927f;
    // Offset from the player.
    Engine::Vector3 Shift;
    // Phase added per physics step.
    float AnimSpeed = 0.4f;
    // The bobbing phase in radians, in [-pi, pi].
    float animValue = 0;
    // Shift plus the player's shooting offset.
    Engine::Vector3 currShift;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
    void FixedUpdate() override;
    void RefreshShift(Engine::Vector3 offset) { currShift = Shift + offset; }

    // The arrow's view is showing.
    bool Showing() const { return showing; }

private:
    void ShowView(bool show);
    bool showing = true;
};

}  // namespace Game::GlobalComponent::Qwest
