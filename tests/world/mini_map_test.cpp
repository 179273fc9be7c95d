// The mini-map: following, full-map control, the user mark, the signal, and
// the marks drawn on it.
#include "world/mini_map.h"

#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "support/engine_fixture.h"
#include "world/mark_for_mini_map.h"
#include "world/mini_map_touch.h"

#include <filesystem>

using Engine::Vector3;

namespace {

// Builds a map by hand from bare objects: a root holding the map and its camera, a 400 by 400
// world space, and a target at the origin. The tests move the target or the input axes, step
// frames, and then read the root's position, the camera's size or the alpha of the drawn sprites.
// Nothing moves between frames by itself, so frame counts in the tests are exact.
class MapTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        target = Make("Hero");
        space = Make("WorldSpace")->AddComponent<Engine::RectTransform>();
        space->SetSizeDelta({400, 400});  // L = 200 + 1000
        root = Make("MiniMap");
        // The root stays inactive until the map's fields are set, so that the map wakes with its
        // camera, world space and panel already assigned.
        root->SetActive(false);
        Engine::GameObject* cameraObject = Make("MapCamera", &root->transform());
        cameraObject->transform().SetLocalPosition({0, 100, 0});
        camera = cameraObject->AddComponent<Engine::Camera>();
        camera->SetOrthographic(true);
        camera->SetFarClipPlane(1000);
        userMark = Make("UserMark");
        userMark->SetActive(false);
        noSignal = Make("NoSignal")->AddComponent<Engine::Image>();
        noSignal->gameObject().SetActive(false);
        map = root->AddComponent<MiniMap>();
        map->Target = target;
        map->MiniMapCamera = camera;
        map->WorldSpace = space;
        map->UserMark = userMark;
        map->m_NoSignalPanel = noSignal;
        root->SetActive(true);
    }
    void TearDown() override {
        // This runs after tests that never used an axis too, so unregistering one that was not
        // registered has to be harmless.
        Engine::VirtualInput::UnregisterAxis(MiniMap::HorizontalScrollAxis, this);
        Engine::VirtualInput::UnregisterAxis(MiniMap::ZoomAxis, this);
        EngineTest::TearDown();
    }
    void Axis(const char* name, float value) {
        // An axis is registered on first use only, so later calls in the same test just change its
        // value. The value holds on every following frame until it is set again.
        if (!Engine::VirtualInput::AxisExists(name)) Engine::VirtualInput::RegisterAxis(name, this);
        Engine::VirtualInput::SetAxis(name, value, this);
    }
    MarkForMiniMap* Mark(const char* name, Vector3 at) {
        Engine::GameObject* object = Make(name);
        object->transform().SetPosition(at);
        // Switched off while the component is added, so that the mark first wakes with its
        // position and arrow sprite in place.
        object->SetActive(false);
        auto* mark = object->AddComponent<MarkForMiniMap>();
        mark->ArrowImage = &arrowSprite;
        object->SetActive(true);
        return mark;
    }
    float IconAlpha(const MarkForMiniMap* mark) { return mark->drawedIconSprite->color.a; }
    // A mark without an arrow sprite counts as one whose arrow is fully transparent.
    float ArrowAlpha(const MarkForMiniMap* mark) {
        return mark->drawedArrowSprite ? mark->drawedArrowSprite->color.a : 0.f;
    }

    // Marks are given its address, so it has to live as long as the fixture, not just for one call
    // of Mark.
    Engine::Sprite arrowSprite;
    Engine::GameObject* target = nullptr;
    Engine::RectTransform* space = nullptr;
    Engine::GameObject* root = nullptr;
    Engine::Camera* camera = nullptr;
    Engine::GameObject* userMark = nullptr;
    Engine::Image* noSignal = nullptr;
    MiniMap* map = nullptr;
};

TEST_F(MapTest, ThePlaneLiesOnTheMapLayerOutsideTheMovingRoot) {
    Engine::GameObject* plane = map->MapPlane();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->Layer(), MarkForMiniMap::MMLayer);
    EXPECT_EQ(camera->CullingMask(), 1 << MarkForMiniMap::MMLayer);
    // The root travels with the target. A plane parented to it would travel along, and the camera
    // would show the same spot forever.
    EXPECT_NE(plane->transform().Parent(), &root->transform());
    // A tenth of the world space's 400 on each side.
    EXPECT_EQ(plane->transform().LocalScale(), Vector3(40, 0.1f, 40));
    EXPECT_EQ(camera->OrthographicSize(), 120);
    EXPECT_FLOAT_EQ(map->LargestSize(), 1200);
}

TEST_F(MapTest, TheSmallMapFollowsItsTargetOnlyWithASignal) {
    // Height 7 must not reach the root: only x and z are followed.
    target->transform().SetPosition({30, 7, -40});
    Frame();
    EXPECT_EQ(root->transform().Position(), Vector3(30, 0, -40));
    map->SetHasSignal(false);
    target->transform().SetPosition({90, 0, 90});
    Frame();
    EXPECT_EQ(root->transform().Position(), Vector3(30, 0, -40));
    map->SetHasSignal(true);
    // The target goes before the next frame, so the root neither catches up with {90, 0, 90} nor
    // fails on a null target.
    map->Target = nullptr;
    Frame();
    EXPECT_EQ(root->transform().Position(), Vector3(30, 0, -40));
}

TEST_F(MapTest, ScrollingStopsAtTheBorderAndZoomingOutThereGoesTowardTheCentre) {
    map->ChangeMapSize(true);
    EXPECT_EQ(camera->OrthographicSize(), 550);
    Axis(MiniMap::HorizontalScrollAxis, -0.1f);  // 110 units a frame
    // Five steps of 110 reach 550. The other five are refused whole, not shortened to end on the
    // border at 650.
    Frames(10);
    // 660 would be beyond 1200 - 550 from the centre: it stays at 550.
    EXPECT_NEAR(root->transform().Position().x, 550, 1e-3);
    Axis(MiniMap::HorizontalScrollAxis, 0);
    // Still inside the border at size 550, which is 650, but outside the 640 allowed at 560. The
    // zoom therefore has to pull the root in by its own 10, to 635.
    root->transform().SetPosition({645, 0, 0});
    Axis(MiniMap::ZoomAxis, 1);  // out by 10: 645 > 1200 - 560
    Frame();
    EXPECT_NEAR(root->transform().Position().x, 635, 1e-3);
    EXPECT_EQ(camera->OrthographicSize(), 560);
    root->transform().SetPosition({0, 0, 0});
    // Far past both limits, to show the size held between 250 and 1200. At 1200 the allowed
    // distance from the centre is 0, hence the move to the origin first.
    Axis(MiniMap::ZoomAxis, 1000);
    Frame();
    EXPECT_EQ(camera->OrthographicSize(), 1200);
    Axis(MiniMap::ZoomAxis, -1000);
    Frame();
    EXPECT_EQ(camera->OrthographicSize(), 250);
    map->ChangeMapSize(false);
    EXPECT_EQ(camera->OrthographicSize(), 120);
}

TEST_F(MapTest, ALongPressOfAHundredFramesPutsTheUserMarkDownAndElevenPixelsCancelIt) {
    auto* pad = Make("Pad")->AddComponent<TouchPadForUserMark>();
    auto press = [&](Engine::Vector2 at) {
        // The event system has to know where pointer 3 is, and the pad has to be told that the
        // press began; the helper does both by hand.
        Engine::EventSystem::PointerDown(3, at);
        Engine::PointerEventData e;
        e.pointerId = 3;
        e.position = at;
        pad->OnPointerDown(e);
    };
    press({100, 100});
    Frames(99);
    EXPECT_FALSE(userMark->ActiveSelf());
    Frame();
    EXPECT_TRUE(userMark->ActiveSelf());
    EXPECT_NEAR(userMark->transform().Position().y, 0, 1e-4);  // on the plane
    // The press ends when the mark is placed, although the finger is still down.
    EXPECT_FALSE(pad->touching);
    Engine::EventSystem::PointerUp(3, {100, 100});

    userMark->SetActive(false);
    press({100, 100});
    Frames(50);
    Engine::EventSystem::PointerMove(3, {111, 100});
    // 50 and 60 frames make 110, enough to place the mark had the move not cancelled the press.
    Frames(60);
    EXPECT_FALSE(pad->touching);
    EXPECT_FALSE(userMark->ActiveSelf());
    Engine::EventSystem::PointerUp(3, {111, 100});
}

TEST_F(MapTest, TheSignalActsOnlyOnAChange) {
    std::vector<bool> heard;
    map->OnChangeSignal.Add([&](bool on) { heard.push_back(on); });
    // The map starts with a signal, so this is no change and nobody is told.
    map->SetHasSignal(true);
    EXPECT_TRUE(heard.empty());
    int renders = camera->RenderCount();
    map->SetHasSignal(false);
    map->SetHasSignal(false);
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(camera->RenderCount(), renders + 1);  // one blank picture
    // The blank picture must leave the far plane at its set-up value, which the camera needs when
    // the signal returns.
    EXPECT_EQ(camera->FarClipPlane(), 1000);
    EXPECT_FALSE(camera->gameObject().ActiveSelf());
    EXPECT_TRUE(noSignal->gameObject().ActiveSelf());
    map->SetHasSignal(true);
    // The extra parentheses keep the macro from splitting its argument at the comma in the braces.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_TRUE(camera->gameObject().ActiveSelf());
    EXPECT_FALSE(noSignal->gameObject().ActiveSelf());
}

TEST_F(MapTest, AnIconShowsWithin107AndAnArrowOnTheCircleBeyond) {
    MarkForMiniMap* near = Mark("Near", {107, 0, 0});
    // Half a unit past the range; exactly 107 still counts as inside.
    MarkForMiniMap* far = Mark("Far", {0, 0, 107.5f});
    Frame();
    EXPECT_FLOAT_EQ(near->visibleRange, 107);
    EXPECT_EQ(IconAlpha(near), 1);
    EXPECT_EQ(ArrowAlpha(near), 0);
    EXPECT_EQ(IconAlpha(far), 0);
    EXPECT_EQ(ArrowAlpha(far), 1);
    Vector3 arrow = far->drawedArrow->transform().Position();
    EXPECT_NEAR(arrow.x, 0, 1e-4);
    // The arrow keeps the mark's direction but is drawn in to the circle, from 107.5 to 107.
    EXPECT_NEAR(arrow.z, 107, 1e-4);
    EXPECT_NEAR(far->drawedArrow->transform().EulerAngles().x, 90, 1e-3);

    // The full map shows icons only, grown with its size.
    map->ChangeMapSize(true);
    Frame();
    EXPECT_EQ(IconAlpha(far), 1);
    EXPECT_EQ(ArrowAlpha(far), 0);
    // 20 plus an eighth of the camera size, 88.75 here. The small map uses the plain 20, without
    // its own 120 / 8.
    EXPECT_NEAR(far->drawedIcon->transform().LocalScale().x, 20 + 550.f / 8, 1e-4);
    map->ChangeMapSize(false);
    Frame();
    EXPECT_NEAR(far->drawedIcon->transform().LocalScale().x, 20, 1e-4);

    // Without FullMapArrow the arrow shows only nearer than its own range.
    far->FullMapArrow = false;
    // The mark at 107.5 is beyond 100, so its arrow goes and the icon shows instead, even past
    // 107.
    far->NotFullMapVisibleRange = 100;
    Frame();
    EXPECT_EQ(ArrowAlpha(far), 0);
    EXPECT_EQ(IconAlpha(far), 1);
}

TEST_F(MapTest, DisablingHidesTheMarkAndABlinkingMarkBlinksOnGameTime) {
    MarkForMiniMap* mark = Mark("Blink", {10, 0, 0});
    mark->SetEnabled(false);
    EXPECT_FALSE(mark->Drawing());
    // No frame has passed: switching a mark off or on shows at once.
    EXPECT_EQ(IconAlpha(mark), 0);
    mark->blinkIcon = true;
    mark->SetEnabled(true);
    EXPECT_EQ(IconAlpha(mark), 1);
    const double step = 0.02;
    // 24 frames of 0.02 s make 0.48 s, just short of the half-second blink.
    Frames(24, step);
    EXPECT_TRUE(mark->drawedIcon->ActiveSelf());
    Frame(step);  // 25 frames: 0.5 s
    EXPECT_FALSE(mark->drawedIcon->ActiveSelf());
    Engine::Time::SetTimeScale(0);
    // Two seconds of frames, but no game time, so the icon stays in its hidden phase.
    Frames(100, step);
    EXPECT_FALSE(mark->drawedIcon->ActiveSelf());
    Engine::Time::SetTimeScale(1);
    Frames(25, step);
    EXPECT_TRUE(mark->drawedIcon->ActiveSelf());
}

TEST_F(MapTest, AMarkMadeBeforeTheMapDrawsOnceTheMapExists) {
    // The camera is a child of the root, so the fixture's map, camera and root pointers must not
    // be used after this.
    Engine::DestroyImmediate(root);
    Engine::GameObject* object = Make("Early");
    auto* mark = object->AddComponent<MarkForMiniMap>();
    // With no map there is no icon yet, so these calls must do no harm; the last visibility asked
    // for is shown, once it is drawn.
    mark->HideIcon();
    mark->ShowIcon();
    mark->RotateIcon({0, 30, 0});
    EXPECT_FALSE(mark->Drawn());
    Frame();
    Engine::GameObject* again = Make("MiniMap2");
    again->AddComponent<MiniMap>()->Target = target;
    Frame();
    ASSERT_TRUE(mark->Drawn());
    EXPECT_EQ(mark->drawedIcon->Layer(), MarkForMiniMap::MMLayer);
    EXPECT_EQ(IconAlpha(mark), 1);
}

TEST_F(MapTest, TheSnapshotToolWritesUnderTheDataFolderAndNeedsAPlane) {
    std::string folder = DataFolder() + "/map-snapshot";
    // A picture left by an earlier run would let the existence check pass without anything being
    // written.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The data path is shared state. The checks below are EXPECT, not ASSERT, so a failed one
    // still reaches the line that puts it back.
    std::string previous = Engine::Storage::ApplicationDataPath();
    Engine::Storage::SetApplicationDataPath(folder);
    auto* tool = Make("Snapshot")->AddComponent<SnapShotForMiniMap>();
    tool->SnapshotCamera = Make("SnapshotCamera")->AddComponent<Engine::Camera>();
    tool->CreateNewMinimapSnapshot({64, 32});
    EXPECT_FLOAT_EQ(tool->SnapshotCamera->OrthographicSize(), 200);  // half the plane's 400
    EXPECT_EQ(tool->TakeSnapshot(), folder + "/Assets/newMap.png");
    EXPECT_TRUE(std::filesystem::exists(folder + "/Assets/newMap.png"));
    // The WorldSpace object itself survives; losing the map is enough for the tool to refuse.
    Engine::DestroyImmediate(root);
    EXPECT_THROW(
        {
            try {
                tool->CreateNewMinimapSnapshot({64, 32});
            } catch (const std::runtime_error& e) {
                // The message is checked here and the exception thrown on, so that the outer check
                // still sees its type.
                EXPECT_STREQ(e.what(), "Not find world space!");
                throw;
            }
        },
        std::runtime_error);
    Engine::Storage::SetApplicationDataPath(previous);
    std::filesystem::remove_all(folder);
}

}  // namespace
