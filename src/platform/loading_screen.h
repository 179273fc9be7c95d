// The loading-screen package used when the large scenes load: it shows its
// own view while the scene loads in the background and switches when done.
// Headless, the view is state: which background it shows and the progress.
#pragma once

#include "platform/engine.h"

#include <string>

namespace Engine {

class LoadingScreen : public Component {
public:
    // The remote flag that picks the new background over the old one.
    static constexpr const char* BackgroundFlagKey = "TVX512_NewMainMenu_background_flag";

    // Starts loading a scene through a new loading screen (replacing the open scenes).
    static LoadingScreen* LoadScene(const std::string& sceneName);
    // The loading screen now showing, or null.
    static LoadingScreen* Current();

    const std::string& SceneName() const { return sceneName_; }
    float Progress() const { return op_ ? op_->Progress() : 0.0f; }
    bool IsDone() const { return op_ && op_->IsDone(); }
    bool ViewShown() const { return viewShown_; }
    bool NewBackground() const { return newBackground_; }

    // Raised once the new scene is loaded, before the screen goes away.
    static Event<const std::string&>& loaded();

    void Update() override;
    void OnDestroy() override;

private:
    std::string sceneName_;
    AsyncOperationPtr op_;
    bool viewShown_ = false;
    bool newBackground_ = false;
};

}  // namespace Engine
