// The shared confirmation dialog every subsystem asks its questions through:
// a header row, a message, a yes and a no button. An answer runs its action
// and hides the dialog; only the last question asked is answered.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <functional>
#include <optional>
#include <string>

namespace Engine {
class Button;
class Text;
}  // namespace Engine

namespace Game::UI {

class UniversalYesNoPanel : public Engine::Component, public GlobalComponent::Singleton<UniversalYesNoPanel> {
public:
    using Action = std::function<void()>;

    Engine::Ref<Engine::GameObject> Content;
    Engine::Ref<Engine::GameObject> HeaderContent;
    Engine::Ref<Engine::Text> HeaderText;
    Engine::Ref<Engine::Text> MessageText;
    Engine::Ref<Engine::Button> YesButton;
    Engine::Ref<Engine::Button> NoButton;

    Action currentYesAction;
    Action currentNoAction;

    // The scene's dialog; null when there is none.
    static UniversalYesNoPanel* Instance() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override { ForceInstance(this); }

    // With a header (any text, the empty one too) the header row shows it;
    // without one the row is hidden.
    void DisplayOffer(std::optional<std::string> header, const std::string& message, Action onYesAction,
                      Action onNoAction, bool disableYesBitton = false);
    void YesClick();
    void NoClick();
    void HidePanel();
    bool Shown() const;
};

}  // namespace Game::UI
