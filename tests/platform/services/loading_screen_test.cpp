/*
 * Loads a scene behind the loading screen and steps frames until the screen is gone and the scene
 * is active.
 */
#include "platform/loading_screen.h"
#include "platform/analytics.h"
#include "support/engine_fixture.h"

using namespace Engine;

namespace {
class LoadingScreenTest : public TestSupport::EngineTest {
protected:
    RuntimeSettings Settings() const override { return TestContentSettings(); }
};
}  // namespace

TEST_F(LoadingScreenTest, ShowsItsViewWhileLoadingAndGoesWhenTheSceneIsIn) {
    std::vector<std::string> loadedNames;
    LoadingScreen::loaded().Add([&](const std::string& n) { loadedNames.push_back(n); });
    LoadingScreen* screen = LoadingScreen::LoadScene("Small");
    // The reference turns false once the screen is destroyed, so the loop tests it before each
    // use.
    Ref<LoadingScreen> ref = screen;
    EXPECT_TRUE(screen->ViewShown());
    EXPECT_FALSE(screen->NewBackground());  // the remote flag reads false by default
    // Starting at -1 lets a first reading of 0 pass; later readings may repeat but not fall. The
    // limit of 10 frames turns a stuck load into failed checks instead of a hang.
    float last = -1;
    int frames = 0;
    while (ref && !ref->IsDone() && frames < 10) {
        EXPECT_GE(ref->Progress(), last);
        last = ref->Progress();
        Frame();
        ++frames;
    }
    Frames(2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(LoadingScreen::Current(), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Small");
    EXPECT_EQ(loadedNames, std::vector<std::string>{"Small"});
}
