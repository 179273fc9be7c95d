// The scene loader of the menu's buttons: after its delay it blocks for 500 ms
// and switches to its scene, handing a menu state to the next scene. Its shop
// load sets the flag that the menu reads to open the shop after loading and
// the shop's closing clears.
#pragma once

#include "core/constants.h"
#include "platform/engine.h"

namespace Game::GlobalComponent {

class LoadSceneController : public Engine::Component {
public:
    Constants::Scenes SceneToLoad = Constants::Scenes::Menu;
    // Handed to the next scene's menu; None leaves the current state.
    Constants::MenuState MenuState = Constants::MenuState::None;
    float Delay = 0;

    static bool& shopon();
    // The last controller started.
    static LoadSceneController* instance();

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;

    // Switches after Delay seconds; destroying the controller first cancels it.
    void Load();
    void shop();
    void DelayLoad();
    // Hides the banner; before the main game scene also shows an interstitial
    // when remote configuration asks for one.
    void ShowPlayAd();
};

}  // namespace Game::GlobalComponent
