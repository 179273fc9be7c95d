/*
 * Runs a scene change in two steps: a request schedules DelayLoad, which hands over the menu state
 * and then loads the scene. The shop flag and the last started controller are static, so they do
 * not belong to one scene, and reset hooks clear them for a fresh runtime. Showing ads is a
 * separate action that loading does not call.
 */
#include "core/load_scene_controller.h"

#include "core/singleton.h"
#include "services/files_ads_manager.h"
#include "services/remote_values.h"

namespace Game::GlobalComponent {

namespace {
Engine::Ref<LoadSceneController>& Last() {
    static Engine::Ref<LoadSceneController> last;
    // The static initialiser adds the hook once, on the first call, however often the function is
    // used.
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { last.Reset(); }), true);
    (void)resetRegistered;
    return last;
}
}  // namespace

bool& LoadSceneController::shopon() {
    static bool flag = false;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { flag = false; }), true);
    (void)resetRegistered;
    return flag;
}

LoadSceneController* LoadSceneController::instance() { return Last().Get(); }

void LoadSceneController::Fields(Engine::FieldVisitor& v) {
    v.Field("SceneToLoad", SceneToLoad);
    v.Field("MenuState", MenuState);
    v.Field("Delay", Delay);
}

void LoadSceneController::Start() { Last() = this; }

// The string must stay in step with the method name registered at the end.
void LoadSceneController::Load() { Invoke("DelayLoad", Delay); }

void LoadSceneController::shop() {
    shopon() = true;
    Load();
}

void LoadSceneController::DelayLoad() {
    Engine::Sleeper::SleepMilliseconds(500);
    // Set before the load so that the next scene finds it in place.
    if (MenuState != Constants::MenuState::None) MApplication::MenuState() = MenuState;
    Engine::SceneManager::LoadScene(Constants::SceneName(SceneToLoad));
}

void LoadSceneController::ShowPlayAd() {
    FilesAdsManager* ads = FilesAdsManager::instance();
    if (!ads) return;
    ads->hideBannerAd();
    // The remote flag is asked only when the target is the Game scene.
    if (SceneToLoad == Constants::Scenes::Game && RemoteValues::IsStorvaleAdFlagActive())
        ads->showInterstitialAd(gameObject().Name());
}

ENGINE_REGISTER(LoadSceneController, {
    t.methods["Load"] = ENGINE_METHOD(LoadSceneController, Load);
    t.methods["shop"] = ENGINE_METHOD(LoadSceneController, shop);
    t.methods["DelayLoad"] = ENGINE_METHOD(LoadSceneController, DelayLoad);
    t.methods["ShowPlayAd"] = ENGINE_METHOD(LoadSceneController, ShowPlayAd);
});

}  // namespace Game::GlobalComponent
