// The shared confirmation dialog every subsystem asks its questions through:
// a header row, a message, a yes and a no button. Showing it pauses the game
// unless the game is already paused; an answer runs its callback, then hides
// the dialog and resumes what the dialog paused. While CanShow is false (the
// player's death message types) a question waits and shows in the first frame
// that allows it; only the last question asked is answered.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <functional>
#include <optional>
#include <string>

namespace Engine {
class Button;
class Sprite;
class Text;
}  // namespace Engine

namespace Game::UI {

class UniversalYesNoPanel : public Engine::Component, public GlobalComponent::Singleton<UniversalYesNoPanel> {
public:
    using Action = std::function<void()>;

    // The dialog's root, shown and hidden; the component itself stays on an
    // always-active object so that a waiting question can be shown.
    Engine::Ref<Engine::GameObject> Content;
    Engine::Ref<Engine::GameObject> HeaderContent;
    Engine::Ref<Engine::Text> HeaderText;
    Engine::Ref<Engine::Text> MessageText;
    Engine::Ref<Engine::Button> YesButton;
    Engine::Ref<Engine::Button> NoButton;
    // The buttons' normal look, and their look while the player is dead.
    Engine::Ref<Engine::Sprite> yesSprite;
    Engine::Ref<Engine::Sprite> noSprite;
    Engine::Ref<Engine::Sprite> ShowAdsSprite;
    Engine::Ref<Engine::Sprite> LoseMoneySprite;

    Action currentYesAction;
    Action currentNoAction;
    // The dialog paused the game itself and must resume it.
    bool timeWasFrozen = false;

    // When false a question waits until it turns true again.
    static bool& CanShow();
    // The scene's dialog; null when there is none.
    static UniversalYesNoPanel* Instance() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override { ForceInstance(this); }

    // With a header (any text, the empty one too) the header row shows it;
    // without one the row is hidden.
    void DisplayOffer(std::optional<std::string> header, const std::string& message, Action onYesAction,
                      Action onNoAction, bool disableYesBitton = false);
    void DisplayOffer(const std::string& message, Action onYesAction);
    void YesClick();
    void NoClick();
    void HidePanel();

    bool Shown() const;
    bool Waiting() const { return pendingShow.IsValid() && !pendingShow.IsFinished(); }

    // The buttons' sprites for the player's state: the advert and money-loss
    // look while the player is dead, else the normal one.
    void SetRequedSprites();
    void SetAdsOrMoneySprites();
    void SetDefaultSprites();

private:
    void Show();
    void StopWaiting();
    Engine::Routine ShowWhenAllowed();

    Engine::RoutineHandle pendingShow;
};

}  // namespace Game::UI
