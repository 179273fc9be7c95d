// Static state of the engine layer lasts one runtime: what a run leaves there
// must not reach the next, just as a fresh start of the game would not see it.
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/loading_screen.h"
#include "platform/rendering.h"
#include "platform/services/recorder.h"
#include "platform/services/service_loop.h"
#include "support/engine_fixture.h"

using namespace Engine;

namespace {

class RuntimeReset : public TestSupport::EngineTest {};

TEST_F(RuntimeReset, EngineStaticsStartFreshInTheNextRuntime) {
    SceneManager::sceneLoaded().Add([](Scene, LoadSceneMode) {});
    SceneManager::sceneUnloaded().Add([](Scene) {});
    SceneManager::activeSceneChanged().Add([](Scene, Scene) {});
    Application::urlOpened().Add([](const std::string&) {});
    LoadingScreen::loaded().Add([](const std::string&) {});
    SystemInfo::Current().deviceModel = "Changed";
    Sleeper::SleepMilliseconds(5);
    AudioListener::SetVolume(0.2f);
    AudioListener::SetPaused(true);
    Screen::SetOrientation(ScreenOrientation::Portrait);
    RenderSettings::fog = true;
    const float from[3] = {0, 0, 0}, to[3] = {1, 1, 1}, colour[4] = {1, 1, 1, 1};
    Debug::DrawLine(from, to, colour);
    Ads::Shared().HideBanner();
    ServiceRecorder::Shared().SetFolder(DataFolder());
    Frames(3);
    ServiceLoop::Main().Post(100, [] { ADD_FAILURE() << "a callback of the earlier run"; });
    ASSERT_GT(ServiceLoop::Main().Now(), 0);

    RestartRuntime();

    EXPECT_FALSE(SceneManager::sceneLoaded().HasListeners());
    EXPECT_FALSE(SceneManager::sceneUnloaded().HasListeners());
    EXPECT_FALSE(SceneManager::activeSceneChanged().HasListeners());
    EXPECT_FALSE(Application::urlOpened().HasListeners());
    EXPECT_FALSE(LoadingScreen::loaded().HasListeners());
    EXPECT_EQ(SystemInfo::Current().deviceModel, SystemInfo{}.deviceModel);
    EXPECT_TRUE(Sleeper::Requested().empty());
    EXPECT_EQ(AudioListener::Volume(), 1.0f);
    EXPECT_FALSE(AudioListener::Paused());
    EXPECT_EQ(Screen::Orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_FALSE(RenderSettings::fog);
    EXPECT_TRUE(Debug::DrawCalls().empty());
    EXPECT_EQ(Ads::Shared().Journal().Count("HideBanner"), 0u);
    EXPECT_TRUE(ServiceRecorder::Shared().Folder().empty());
    // The loop starts again at the new runtime's time 0, so a post is due on time.
    EXPECT_EQ(ServiceLoop::Main().PendingCount(), 0u);
    EXPECT_EQ(ServiceLoop::Main().Now(), 0);
    bool ran = false;
    ServiceLoop::Main().Post(0.05, [&] { ran = true; });
    Frames(3);
    EXPECT_TRUE(ran);
}

}  // namespace
