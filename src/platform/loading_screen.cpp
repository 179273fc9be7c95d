/*
 * Loads a scene behind a screen object that survives the switch: LoadScene starts the load and
 * records the screen as current, Update polls until it is done, then destroys the screen's object
 * and raises the loaded event.
 */
#include "platform/loading_screen.h"

#include "platform/analytics.h"

namespace Engine {

namespace {
Ref<LoadingScreen>& CurrentScreen() {
    static Ref<LoadingScreen> current;
    // Initialising a static registers the reset hook once, on the first call, however often the
    // function runs.
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { current = {}; }), true);
    return current;
}
}  // namespace

Event<const std::string&>& LoadingScreen::loaded() {
    static Event<const std::string&> e;
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { e.Clear(); }), true);
    return e;
}

LoadingScreen* LoadingScreen::LoadScene(const std::string& sceneName) {
    GameObject* go = GameObject::Create("LoadingScreen");
    // The screen outlives the scene it replaces.
    DontDestroyOnLoad(go);
    auto* screen = go->AddComponent<LoadingScreen>();
    screen->sceneName_ = sceneName;
    screen->newBackground_ = Analytics::Shared().GetValue(BackgroundFlagKey).BooleanValue();
    screen->viewShown_ = true;
    screen->op_ = SceneManager::LoadSceneAsync(sceneName, LoadSceneMode::Single);
    CurrentScreen() = screen;
    return screen;
}

LoadingScreen* LoadingScreen::Current() { return CurrentScreen().Get(); }

void LoadingScreen::Update() {
    if (!IsDone()) return;
    viewShown_ = false;
    // A copy, so the name handlers receive does not depend on the component being destroyed.
    std::string name = sceneName_;
    Destroy(GetGameObject());
    loaded().Raise(name);
}

void LoadingScreen::OnDestroy() {
    // A later LoadScene may have replaced this screen as current; the older one must not clear the
    // newer.
    if (CurrentScreen().Get() == this) CurrentScreen() = nullptr;
}

}  // namespace Engine
