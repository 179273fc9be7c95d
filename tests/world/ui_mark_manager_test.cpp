// Screen marks and the search processes of the quest tasks.
#include "world/ui_mark_manager.h"
#include "ai/base_status_npc.h"
#include "core/pool_manager.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "support/engine_fixture.h"
#include "world/mini_map.h"

#include <tuple>

using Engine::Vector3;

namespace {

// Fixture for the search processes: NPCs come from a pool, and the mark list knows a single type,
// "Kill". A process that sets no markType of its own works with this list.
class SearchTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        pool = Make("Pool")->AddComponent<Game::GlobalComponent::PoolManager>();
        marksData = std::make_unique<MarkListBase>();
        MarkDetails kill;
        kill.markType = "Kill";
        marksData->m_Details.push_back(kill);
        marks = Make("Marks")->AddComponent<UIMarkManager>();
        // The manager gets a plain pointer; the fixture owns the list and has to keep it while
        // marks are added.
        marks->m_MarksData = marksData.get();
        npc = Rt().RegisterTemplate(
            Engine::Json::Parse(R"({"name": "Npc", "components": {"BaseStatusNPC": {"Faction": 3}}})"), "Npc");
    }
    BaseStatusNPC* Spawn(Engine::Vector3 at) { return pool->GetFromPool<BaseStatusNPC>(npc, at); }
    std::unique_ptr<MarkListBase> marksData;
    Game::GlobalComponent::PoolManager* pool = nullptr;
    UIMarkManager* marks = nullptr;
    Engine::GameObject* npc = nullptr;
};

TEST_F(SearchTest, MarksFollowTheNearestMatchesAndLoseTargetsTheyNoLongerHave) {
    BaseStatusNPC* far = Spawn({30, 0, 0});
    BaseStatusNPC* near = Spawn({5, 0, 0});
    BaseStatusNPC* middle = Spawn({10, 0, 0});
    BaseStatusNPC* civilian = Spawn({1, 0, 0});
    // The civilian is the nearest of all, so only the filter can keep it from getting the first
    // mark.
    civilian->Faction = Faction::Civilian;
    Engine::GameObject* host = Make("SearchProcessing_Test");
    auto process =
        std::make_unique<SearchProcess<BaseStatusNPC>>([](BaseStatusNPC* n) { return n->Faction == Faction::Gang; });
    // The plain pointer is taken before the move below; afterwards the host owns the process, and
    // the pointer is good only while the host lives.
    SearchProcess<BaseStatusNPC>* search = process.get();
    auto* processing = host->AddComponent<SearchProcessing>();
    processing->process = std::move(process);
    processing->Init();
    // Init creates the full set of ten marks at once, whatever the number of matches. The rounds
    // then only change their targets.
    ASSERT_EQ(search->Marks().size(), 10u);
    Frame();
    EXPECT_EQ(search->Marks()[0]->Target(), &near->transform());
    EXPECT_EQ(search->Marks()[1]->Target(), &middle->transform());
    EXPECT_EQ(search->Marks()[2]->Target(), &far->transform());
    // Three matches fill the first three marks; the others must have no target, or they would
    // point at nothing the search found.
    for (size_t i = 3; i < 10; ++i) EXPECT_EQ(search->Marks()[i]->Target(), nullptr);
    // A returned NPC is no longer in use, so the next round drops it. The others move up one mark
    // each, and the third mark loses its target.
    pool->ReturnToPool(near);
    Frames(10);  // the next round, 0.3 s later
    EXPECT_EQ(search->Marks()[0]->Target(), &middle->transform());
    EXPECT_EQ(search->Marks()[2]->Target(), nullptr);
    Engine::DestroyImmediate(host);
    // Destroying the host gives up its marks, but the manager clears the emptied slots only in its
    // next frame.
    Frame();
    EXPECT_TRUE(marks->DinamicMarks().empty());
}

TEST_F(SearchTest, AnUnknownMarkTypeIsASetupError) {
    EXPECT_THROW(marks->AddDinamicMark(nullptr, "Pickup"), std::invalid_argument);
    // The type is checked before anything is added, so the failed call leaves no half-made mark
    // behind.
    EXPECT_TRUE(marks->DinamicMarks().empty());
}

TEST_F(SearchTest, AHostWhoseProcessFailsToStartStaysIdleWithoutMarks) {
    Engine::GameObject* host = Make("SearchProcessing_Test");
    auto* processing = host->AddComponent<SearchProcessing>();
    auto process = std::make_unique<SearchProcess<BaseStatusNPC>>();
    // The list holds only "Kill", so this type makes the start fail inside Init.
    process->markType = "Pickup";
    processing->process = std::move(process);
    EXPECT_THROW(processing->Init(), std::invalid_argument);
    EXPECT_FALSE(processing->IsInit());
    // 20 frames cover several search intervals. A round on the half-started process would work
    // with marks that were never made.
    Frames(20);  // no round runs
    Engine::DestroyImmediate(host);
    Frame();
    EXPECT_TRUE(marks->DinamicMarks().empty());
}

TEST_F(SearchTest, OnlyTheFirst200InUseAreSeen) {
    // 200 far ones taken first (a pool holds 100), then 50 near ones the
    // array has no room for.
    auto kind = [&](const char* name) {
        return Rt().RegisterTemplate(
            Engine::Json::Parse(std::string(R"({"name": ")") + name + R"(", "components": {"BaseStatusNPC": {}}})"),
            name);
    };
    Engine::GameObject* second = kind("NpcB");
    Engine::GameObject* third = kind("NpcC");
    // The three groups lie at x = 100 to 199, 200 to 299 and 1 to 1.49. The last is the nearest by
    // far, which makes its absence from the result telling.
    for (int i = 0; i < 100; ++i) Spawn({100.f + i, 0, 0});
    for (int i = 100; i < 200; ++i) pool->GetFromPool<BaseStatusNPC>(second, Vector3(100.f + i, 0, 0));
    for (int i = 0; i < 50; ++i) pool->GetFromPool<BaseStatusNPC>(third, Vector3(1.f + i * 0.01f, 0, 0));
    SearchProcess<BaseStatusNPC> search;
    // Without a host the steps are called by hand and in this order: Initialize makes the marks,
    // Processing runs one round, Release gives the marks back.
    search.Initialize();
    search.Processing();
    ASSERT_EQ(search.Marks().size(), 10u);
    // The nearest NPC seen is at 100, not at 1: the limit is applied while collecting, before
    // sorting by distance. The tenth mark then goes to 109.
    EXPECT_NEAR(search.Marks()[0]->Target()->Position().x, 100, 1e-4);
    EXPECT_NEAR(search.Marks()[9]->Target()->Position().x, 109, 1e-4);
    search.Release();
}

// ---------------------------------------------------------------- screen marks

class ScreenMarkTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Engine::GameObject* cameraObject = Make("Camera");
        camera = cameraObject->AddComponent<Engine::Camera>();
        marksData = std::make_unique<MarkListBase>();
        MarkDetails kill;
        kill.markType = "Kill";
        // A target nearer than this hides its mark; the tests use distances of 2 and 20 to lie on
        // either side.
        kill.hideDistance = 3;
        marksData->m_Details.push_back(kill);
        Engine::GameObject* root = Make("Marks");
        root->AddComponent<Engine::Canvas>();
        root->AddComponent<Engine::RectTransform>();
        marks = root->AddComponent<UIMarkManager>();
        marks->m_Camera = camera;
        marks->m_MarksData = marksData.get();
        marks->m_MarkParent = &root->transform();
        Engine::GameObject* sample = Make("MarkSample");
        sample->AddComponent<Engine::RectTransform>();
        sample->AddComponent<Engine::CanvasGroup>();
        auto* view = sample->AddComponent<UIMarkViewBase>();
        view->m_Group = sample->GetComponent<Engine::CanvasGroup>();
        // The sample serves as the prefab for the marks' views, so its parts and group have to be
        // in place before a mark is added.
        marks->m_UIMarkSimplePrefab = view;
    }
    std::unique_ptr<MarkListBase> marksData;
    Engine::Camera* camera = nullptr;
    UIMarkManager* marks = nullptr;
};

TEST_F(ScreenMarkTest, APointInsideOrOnTheEdgeStaysAndOneOutsideGoesToTheBorder) {
    const Engine::Rect& r = marks->m_RectView;
    // Each case has a viewport point, with depth as z, and the expected place. (0.5, 0.5) is the
    // middle of the screen and a negative z means behind the camera. The borders are read from
    // m_RectView, so the cases hold for another margin too.
    const std::tuple<const char*, Vector3, Vector3> cases[] = {
        {"inside", {0.3f, 0.6f, 5}, {0.3f, 0.6f, 0}},
        {"on the edge", {r.XMax(), 0.5f, 5}, {r.XMax(), 0.5f, 0}},
        {"right", {1.3f, 0.5f, 5}, {r.XMax(), 0.5f, 0}},
        {"left", {-0.7f, 0.5f, 5}, {r.XMin(), 0.5f, 0}},
        {"top", {0.5f, 1.5f, 5}, {0.5f, r.YMax(), 0}},
        {"bottom", {0.5f, -2.f, 5}, {0.5f, r.YMin(), 0}},
        {"corner: right wins", {1.3f, 1.3f, 5}, {r.XMax(), r.YMax(), 0}},
        // Behind: on the border away from the mirrored projection.
        {"behind, mirrored right", {1.3f, 0.5f, -5}, {r.XMin(), 0.5f, 0}},
        // Straight behind: no direction; the bottom edge's middle.
        {"straight behind", {0.5f, 0.5f, -5}, {0.5f, r.YMin(), 0}},
    };
    for (const auto& [name, p, expected] : cases) {
        Vector3 got = marks->ViewportPlacement(p, p);
        EXPECT_NEAR(got.x, expected.x, 1e-5) << name;
        EXPECT_NEAR(got.y, expected.y, 1e-5) << name;
        EXPECT_EQ(got.z, 0) << name;
    }
}

TEST_F(ScreenMarkTest, ATargetBehindTheCameraIsMarkedOnTheSideItLies) {
    Engine::GameObject* target = Make("Behind");
    // The projection of a point behind the camera is mirrored, so this one would appear on the
    // right. The mark has to go to the left border, where the player must turn.
    target->transform().SetPosition({-5, 0, -10});  // behind and to the left
    MarkContainer* mark = marks->AddDinamicMark(&target->transform(), "Kill");
    std::optional<Vector3> at = marks->MarkViewportPoint(*mark);
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->x, marks->m_RectView.XMin(), 1e-5);
    // On the camera's plane the depth reads a millionth in front.
    target->transform().SetPosition({1, 0, 0});
    at = marks->MarkViewportPoint(*mark);
    EXPECT_NEAR(at->x, marks->m_RectView.XMax(), 1e-5);
}

TEST_F(ScreenMarkTest, MarksHideNearTheirTargetAndWhileADialogIsOpen) {
    Engine::GameObject* far = Make("Far");
    far->transform().SetPosition({0, 0, 20});
    Engine::GameObject* close = Make("Close");
    close->transform().SetPosition({0, 0, 2});
    MarkContainer* a = marks->AddDinamicMark(&far->transform(), "Kill");
    MarkContainer* b = marks->AddDinamicMark(&close->transform(), "Kill");
    // A mark without a target is allowed. It keeps its slot but stays hidden, as the search
    // processes need for their spare marks.
    MarkContainer* none = marks->AddDinamicMark(nullptr, "Kill");
    Frame();
    EXPECT_FALSE(a->mark->Hidden());
    EXPECT_TRUE(b->mark->Hidden());
    EXPECT_TRUE(none->mark->Hidden());
    Engine::GameObject* dialog = Make("Dialog");
    // An active dialog object counts as open, and switching it off is enough to bring the marks
    // back; the reference may stay set.
    marks->m_DialogWindow = dialog;
    Frame();
    EXPECT_TRUE(a->mark->Hidden());
    dialog->SetActive(false);
    Frame();
    EXPECT_FALSE(a->mark->Hidden());
    marks->RemoveDinamicMarks(b);
    EXPECT_EQ(marks->DinamicMarks().size(), 3u);  // an empty slot until the next frame
    Frame();
    // The mark of the far target and the one without a target remain; being hidden doesn't cost a
    // mark its slot.
    EXPECT_EQ(marks->DinamicMarks().size(), 2u);
}

TEST_F(ScreenMarkTest, TheDistanceLabelIsRewrittenOnlyWhenItsWholePartChanges) {
    auto* view = Make("StaticView")->AddComponent<UIMarkView>();
    auto* label = Make("Label")->AddComponent<Engine::Text>();
    view->m_DistanceLabel = label;
    view->SetDistance(12.7f);
    EXPECT_EQ(label->GetText(), "12 M");
    // A foreign text works as a tell-tale: it survives only if the next call leaves the label
    // alone. 12.2 has the same whole part as 12.7, so nothing is written; 13 replaces it.
    label->SetText("changed elsewhere");
    view->SetDistance(12.2f);
    EXPECT_EQ(label->GetText(), "changed elsewhere");
    view->SetDistance(13.f);
    EXPECT_EQ(label->GetText(), "13 M");
}

TEST_F(ScreenMarkTest, LosingTheMapSignalSwitchesTheMarksOff) {
    Engine::GameObject* mapObject = Make("MiniMap");
    auto* map = mapObject->AddComponent<MiniMap>();
    Engine::GameObject* views = Make("Views");
    // The views get a parent of their own, apart from the manager's object, so that switching them
    // off doesn't switch off the object the manager sits on.
    marks->m_MarkParent = &views->transform();
    Frame();  // the manager starts listening
    map->SetHasSignal(false);
    EXPECT_FALSE(marks->Enabled());
    EXPECT_FALSE(views->ActiveSelf());
    map->SetHasSignal(true);
    // The manager has to keep listening while it is disabled, or the returning signal could never
    // switch it on again.
    EXPECT_TRUE(marks->Enabled());
    EXPECT_TRUE(views->ActiveSelf());
}

}  // namespace
