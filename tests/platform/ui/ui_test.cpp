/*
 * Checks rectangle layout, pointer events, controls and layout groups on a canvas of known size.
 * Elements are placed by numbers, so the screen rectangle of each can be worked out by hand and
 * pointer positions chosen to hit or miss it. Input comes in two ways: EventSystem calls take
 * effect at once, while InputScript touches wait for the next Frame. Layout groups and fitters
 * also do their work during a frame, so a test runs one before it reads their rectangles. Handlers
 * note what reached them in a shared log, which checks the order as well as the number of events.
 */
#include "platform/ui.h"

#include "platform/input.h"
#include "platform/storage.h"
#include "support/engine_fixture.h"

using namespace Engine;

namespace {

// A menu script whose methods the designer binds by name.
struct MenuScript : Component {
    std::vector<std::string> calls;
    void Play() { calls.push_back("Play"); }
    // Keeps the argument as JSON text, so the tests see both the value and how it was passed, such
    // as "Volume:3".
    void Volume(const Json::Value& v) { calls.push_back("Volume:" + v.dump()); }
};
// The strings are the method names that scene JSON uses. Methods with an argument have a table of
// their own, and the cast there relies on the component being a MenuScript.
ENGINE_REGISTER(MenuScript, {
    t.methods["Play"] = ENGINE_METHOD(MenuScript, Play);
    t.methodsWithArg["Volume"] = [](Component& c, const Json::Value& v) { static_cast<MenuScript&>(c).Volume(v); };
});

struct DownRecorder : Component, IPointerDownHandler, IPointerUpHandler, IBeginDragHandler, IEndDragHandler {
    // Not owned, and the handlers use it unchecked, so it must be set before the first event
    // arrives and outlive the object.
    std::vector<std::string>* log = nullptr;
    void OnPointerDown(PointerEventData&) override { log->push_back(Name() + ":down"); }
    void OnPointerUp(PointerEventData&) override { log->push_back(Name() + ":up"); }
    void OnBeginDrag(PointerEventData&) override { log->push_back(Name() + ":begin"); }
    void OnEndDrag(PointerEventData&) override { log->push_back(Name() + ":end"); }
};

class UiTest : public TestSupport::EngineTest {
protected:
    // Replaces the base set-up and so has to call it first. The screen of 1000 x 500 sets the
    // extent that the positions in the tests rely on.
    void SetUp() override {
        EngineTest::SetUp();
        Storage::SetScreenSize(1000, 500);
        canvasObject = Make("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvas = canvasObject->AddComponent<Canvas>();
    }
    // An element centred at a point with a size, in canvas units.
    RectTransform* Element(GameObject* go, Transform* parent, Vector2 at, Vector2 size) {
        // Anchors at the parent's lower left corner make the position count from there, and with
        // both anchors equal sizeDelta is the size itself. The pivot is left at its default, the
        // middle, so the position names the centre. At {100, 100} with a size of 50 an element
        // covers 75 to 125 on both axes.
        if (parent) go->transform().SetParent(parent, false);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        return rt;
    }
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace

TEST_F(UiTest, AnchorsPivotsAndScreenConversion) {
    canvas->SetScaleFactor(2);
    auto* go = Make("Panel");
    auto* rt = Element(go, &canvasObject->transform(), {100, 50}, {40, 20});
    // With the pivot at the top left the panel spans x 100 to 140 and y 30 to 50 in canvas units.
    // The factor of 2 turns that into (200, 60) with a size of 80 x 40 on screen.
    rt->pivot = {0, 1};
    EXPECT_EQ(rt->ScreenRect(), Rect(200, 60, 80, 40));
    EXPECT_EQ(rt->GetRect(), Rect(0, -20, 40, 20));
    // The pivot lies at (200, 100) on screen. The point is (20, -20) away from it, and dividing by
    // the scale gives (10, -10).
    EXPECT_EQ(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {220, 80}), Vector2(10, -10));
    EXPECT_EQ(RectTransformUtility::LocalPointToScreenPoint(*rt, {10, -10}), Vector2(220, 80));

    auto* child = Make("Fill");
    auto* crt = Element(child, &go->transform(), {}, {});
    crt->StretchToParent();
    EXPECT_EQ(crt->ScreenRect(), rt->ScreenRect());
    crt->anchorMin = {0.5f, 0};  // right half, 2 units in from the top
    crt->sizeDelta = {0, -2};
    // With the pivot on the lower edge the missing 2 units come off the top: the height is 20 - 2
    // = 18 units or 36 pixels, and y stays at 60.
    crt->pivot = {0.5f, 0};
    EXPECT_EQ(crt->ScreenRect(), Rect(240, 60, 40, 36));
}

TEST_F(UiTest, PointerPressGoesToTheTopmostElementAndBubblesUp) {
    std::vector<std::string> log;
    // Image makes the element a target for the raycast and DownRecorder handles the press. Both
    // are needed for an entry in the log.
    auto make = [&](const std::string& name, Transform* parent, Vector2 at) {
        auto* go = Make(name);
        Element(go, parent, at, {100, 100});
        go->AddComponent<Image>();
        go->AddComponent<DownRecorder>()->log = &log;
        return go;
    };
    Transform* root = &canvasObject->transform();
    GameObject* back = make("Back", root, {100, 100});
    GameObject* front = make("Front", root, {120, 120});  // drawn later: on top where they overlap
    auto* icon = Make("Icon");
    Element(icon, &front->transform(), {50, 50}, {20, 20});
    icon->AddComponent<Image>();  // no handler of its own

    // Back covers 50 to 150, Front 70 to 170 and Icon 110 to 130 on both axes, so the point lies
    // in all three. Hits come topmost first, with a child above its parent.
    auto hits = EventSystem::RaycastAll({125, 125});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject, icon);
    EXPECT_EQ(hits[1].gameObject, front);
    EXPECT_EQ(hits[2].gameObject, back);

    // Icon is hit but has no handler, so the press climbs to its parent Front. It stops there:
    // Back lies under the point too, but it is not an ancestor.
    EventSystem::PointerDown(0, {125, 125});
    EventSystem::PointerUp(0, {125, 125});
    EventSystem::Click({60, 60});  // only the back one there
    EXPECT_EQ(log, (std::vector<std::string>{"Front:down", "Front:up", "Back:down", "Back:up"}));

    // A group that does not block the pointer lets it through to what is below.
    log.clear();
    // The group sits on Front but covers its children as well, so Icon no longer stops the pointer
    // either.
    front->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
    EventSystem::Click({125, 125});
    EXPECT_EQ(log, (std::vector<std::string>{"Back:down", "Back:up"}));

    // Touches become pointers at the start of a frame; a drag past the threshold begins and ends.
    log.clear();
    InputScript::TouchBegin(4, {60, 60});
    Frame();
    InputScript::TouchMove(4, {90, 60});
    Frame();
    InputScript::TouchEnd(4);
    Frame();
    // The lift is reported before the end of the drag, so a handler must not take the up event for
    // the last one.
    EXPECT_EQ(log, (std::vector<std::string>{"Back:down", "Back:begin", "Back:up", "Back:end"}));
    EXPECT_TRUE(EventSystem::RaycastAll({900, 400}).empty());
}

TEST_F(UiTest, APressedPointersPositionIsReadByIdUntilItIsUp) {
    EXPECT_FALSE(EventSystem::PointerPosition(2).has_value());
    InputScript::TouchBegin(2, {300, 100});
    InputScript::TouchBegin(5, {700, 100});
    Frame();
    // No element exists here but the canvas, so the position has to be kept for the pointer itself
    // and not for something it pressed.
    InputScript::TouchMove(2, {310, 120});  // over nothing: no drag, still followed
    Frame();
    EXPECT_EQ(EventSystem::PointerPosition(2), Vector2(310, 120));
    EXPECT_EQ(EventSystem::PointerPosition(5), Vector2(700, 100));
    InputScript::TouchEnd(2);
    Frame();
    EXPECT_FALSE(EventSystem::PointerPosition(2).has_value());
    EXPECT_TRUE(EventSystem::PointerPosition(5).has_value());
    // A move without a press must not make the pointer known, or a reader would take hovering for
    // holding.
    EventSystem::PointerMove(9, {1, 1});  // a hovering pointer is not pressed
    EXPECT_FALSE(EventSystem::PointerPosition(9).has_value());
}

TEST_F(UiTest, DesignerEventsCallNamedMethods) {
    // "#script" refers to the object by its id. The first call gives only a method name, the
    // second also names the component and carries a fixed argument, which takes the place of any
    // value from the event.
    Rt().LoadSceneFromJson(Json::Parse(R"({"name": "Menu", "roots": [
        {"name": "Canvas", "components": {"RectTransform": {}, "Canvas": {}}, "children": [
            {"name": "Script", "id": "script", "components": {"MenuScript": {}}},
            {"name": "PlayButton", "components": {
                "RectTransform": {"anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [50, 50],
                                  "sizeDelta": [100, 100]},
                "Image": {},
                "Button": {"onClick": {"calls": [
                    {"target": "#script", "method": "Play"},
                    {"target": "#script", "component": "MenuScript", "method": "Volume", "argument": 3}]}}}},
            {"name": "Volume", "components": {
                "RectTransform": {"anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [300, 50],
                                  "sizeDelta": [200, 20]},
                "Image": {},
                "Slider": {"onValueChanged": {"calls": [{"target": "#script", "method": "Volume"}]}}}}
        ]}]})"),
                           "menu", LoadSceneMode::Single);
    auto* script = GameObject::Find("Canvas/Script")->GetComponent<MenuScript>();
    ASSERT_NE(script, nullptr);
    EventSystem::Click({50, 50});
    // The calls run in the order in which the scene lists them.
    EXPECT_EQ(script->calls, (std::vector<std::string>{"Play", "Volume:3"}));

    // Without a fixed argument the slider passes its value.
    script->calls.clear();
    // The slider spans x 200 to 400, so 350 is 150 of 200 units along, or 0.75 of the default
    // range.
    EventSystem::Click({350, 50});
    EXPECT_EQ(script->calls, (std::vector<std::string>{"Volume:0.75"}));

    // Code listeners go and come; designer calls stay.
    auto* button = GameObject::Find("Canvas/PlayButton")->GetComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([&] { ++clicks; });
    script->calls.clear();
    button->onClick.Invoke();
    // The listener added before RemoveAllListeners is gone, so only the second one counts. The two
    // designer calls are not in the list that the removal clears.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(script->calls.size(), 2u);

    // A throwing listener is logged; the click still reaches the designer calls.
    button->onClick.AddListener([] { throw std::runtime_error("boom"); });
    ExpectError("boom");
    script->calls.clear();
    EventSystem::Click({50, 50});
    EXPECT_EQ(script->calls.size(), 2u);
}

TEST_F(UiTest, FadingGroupsMultiplyAlphaAndTurnInteractionOff) {
    auto* panel = Make("Panel");
    Element(panel, &canvasObject->transform(), {100, 100}, {200, 200});
    auto* group = panel->AddComponent<CanvasGroup>();
    auto* go = Make("Button");
    Element(go, &panel->transform(), {100, 100}, {50, 50});
    auto* image = go->AddComponent<Image>();
    auto* button = go->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    image->SetAlpha(0.5f);
    group->SetAlpha(0.5f);
    // The image's 0.5 times the group's 0.5 gives 0.25; neither of the stored values changes.
    EXPECT_FLOAT_EQ(image->EffectiveAlpha(), 0.25f);

    // The group is on the parent and the button's own setting is left alone. IsInteractable
    // therefore has to look up the hierarchy, and the click is dropped without a listener hearing
    // of it.
    group->SetInteractable(false);
    EventSystem::Click({100, 100});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsInteractable());
    group->SetInteractable(true);
    EventSystem::Click({100, 100});
    EXPECT_EQ(clicks, 1);

    // A tween fades the group in over stepped time.
    Tweens::Fade(*group, 1, 1)->SetEase(Ease::Linear);
    // The group starts from the 0.5 set above, so half of the one-second fade gives 0.75.
    Frames(5, 0.1);
    EXPECT_NEAR(group->Alpha(), 0.75f, 1e-5);
    Frames(5, 0.1);
    EXPECT_EQ(group->Alpha(), 1.0f);

    // A cross-fade works on the image's one alpha, scaled or not.
    image->CrossFadeAlpha(1, 0.4f, false);
    // From 0.5 to 1 in 0.4 s, so 0.2 s gives 0.75. GetColor shows the same number because the fade
    // changes the colour's alpha and keeps no second factor.
    Frames(2, 0.1);
    EXPECT_NEAR(image->Alpha(), 0.75f, 1e-5);
    EXPECT_NEAR(image->GetColor().a, 0.75f, 1e-5);
    Time::SetTimeScale(0);
    Frames(5, 0.1);
    EXPECT_NEAR(image->Alpha(), 0.75f, 1e-5);
    // The unfinished fade above is frozen at time scale 0. The new one ignores the scale and takes
    // its place, so after 0.2 s nothing is left fading.
    image->CrossFadeAlpha(0, 0.2f, true);
    Frames(2, 0.1);
    EXPECT_EQ(image->Alpha(), 0.0f);
    EXPECT_FALSE(image->Fading());
}

TEST_F(UiTest, SliderValueEvents) {
    auto* go = Make("Slider");
    Element(go, &canvasObject->transform(), {200, 100}, {200, 20});  // x from 100 to 300
    go->AddComponent<Image>();
    auto* slider = go->AddComponent<Slider>();
    slider->minValue = 10;
    slider->maxValue = 20;
    // Sets the start without an event, so the values recorded later come from the pointer alone.
    slider->SetValueWithoutNotify(10);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });

    EventSystem::PointerDown(1, {150, 100});
    EventSystem::PointerMove(1, {250, 100});
    EventSystem::PointerMove(1, {400, 100});  // past the end: clamped
    EventSystem::PointerMove(1, {500, 100});  // no change: no event
    EventSystem::PointerUp(1, {500, 100});
    // x 150 is a quarter of the way from 100 to 300, and a quarter of the range 10 to 20 gives
    // 12.5; x 250 gives 17.5. Moving off the slider goes on dragging it until the lift.
    EXPECT_EQ(values, (std::vector<float>{12.5f, 17.5f, 20}));

    values.clear();
    slider->wholeNumbers = true;
    slider->SetValue(13.4f);
    slider->SetValue(12.6f);  // rounds to 13 again
    // Lowering the maximum below the value changes the value, so listeners are told: 13 becomes
    // 12.
    slider->SetMaxValue(12);  // clamps the value down
    EXPECT_EQ(values, (std::vector<float>{13, 12}));
    slider->SetInteractable(false);
    EventSystem::Click({110, 100});
    // The click at x 110 would have set 10 had the slider still taken input.
    EXPECT_EQ(slider->Value(), 12);
}

TEST_F(UiTest, ToggleAndHorizontalLayoutAfterReorder) {
    auto* row = Make("Row");
    Element(row, &canvasObject->transform(), {500, 250}, {300, 50});
    auto* layout = row->AddComponent<HorizontalLayoutGroup>();
    layout->cellWidth = 100;
    std::vector<GameObject*> cells;
    for (const char* n : {"A", "B", "C"}) {
        auto* c = Make(n);
        auto* rt = Element(c, &row->transform(), {}, {30, 50});
        // Anchored to the middle of the row's height, the cells stay centred on y 250, where the
        // clicks below land.
        rt->anchorMin.y = 0.5f;
        rt->anchorMax.y = 0.5f;
        cells.push_back(c);
    }
    cells[2]->transform().SetAsFirstSibling();
    Frame();
    auto x = [&](int i) { return cells[static_cast<size_t>(i)]->GetComponent<RectTransform>()->ScreenRect().x; };
    // The row starts at 500 - 150 = 350 and a cell takes 100. C was moved to the front, so the
    // order is C, A, B.
    EXPECT_EQ(x(2), 350);
    EXPECT_EQ(x(0), 450);
    EXPECT_EQ(x(1), 550);

    auto* toggle = cells[0]->AddComponent<Toggle>();
    cells[0]->AddComponent<Image>();
    std::vector<bool> seen;
    toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    // A was made 30 units wide, but the layout gives it the cell's 100, from 450 to 550, so the
    // click hits its middle. The toggle starts off, hence true and then false.
    EventSystem::Click({500, 250});
    EventSystem::Click({500, 250});
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(UiTest, GridLayoutFillsRowsBySiblingOrder) {
    auto* panel = Make("Grid");
    Element(panel, &canvasObject->transform(), {500, 250}, {250, 200});  // x 375..625, top at 350
    auto* grid = panel->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 50};
    grid->spacing = {10, 5};
    grid->paddingLeft = 5;
    std::vector<GameObject*> cells;
    for (const char* n : {"A", "B", "C", "D", "E"}) {
        auto* c = Make(n);
        Element(c, &panel->transform(), {}, {1, 1});
        cells.push_back(c);
    }
    cells[4]->transform().SetAsFirstSibling();
    // An inactive child takes no cell, so the order to lay out is E, A, C, D.
    cells[1]->SetActive(false);
    Frame();
    auto rect = [&](int i) { return cells[static_cast<size_t>(i)]->GetComponent<RectTransform>()->ScreenRect(); };
    EXPECT_EQ(grid->ColumnCount(), 2);  // a third cell would need 335 units
    // The first cell starts at 375 + 5 = 380, and its lower edge is the panel's top less a cell,
    // 350 - 50 = 300. The next column is 100 + 10 further right and the next row 50 + 5 further
    // down.
    EXPECT_EQ(rect(4), Rect(380, 300, 100, 50));
    EXPECT_EQ(rect(0), Rect(490, 300, 100, 50));
    EXPECT_EQ(rect(2), Rect(380, 245, 100, 50));
    EXPECT_EQ(rect(3), Rect(490, 245, 100, 50));

    // A fixed column count; a disabled group leaves the cells where they are.
    grid->constraintCount = 3;
    // A fixed count wins over the width: C moves up to 380 + 2 * 110 = 600 and reaches 700, past
    // the panel's right edge at 625.
    Frame();
    EXPECT_EQ(rect(2), Rect(600, 300, 100, 50));
    grid->SetEnabled(false);
    cells[4]->transform().SetAsLastSibling();
    Frame();
    EXPECT_EQ(rect(4), Rect(380, 300, 100, 50));
}

TEST_F(UiTest, AspectRatioFitterKeepsTheRatio) {
    auto* panel = Make("Panel");
    Element(panel, &canvasObject->transform(), {500, 250}, {400, 100});
    auto* go = Make("Picture");
    auto* rt = Element(go, &panel->transform(), {}, {80, 10});
    auto* fitter = go->AddComponent<AspectRatioFitter>();
    fitter->aspectRatio = 2;
    struct Case {
        AspectRatioFitter::AspectMode mode;
        Vector2 size;
    };
    // The cases share one element and build on each other, so their order matters. The second
    // starts from the height of 40 that the first set, and 40 * 2 = 80. In the parent of 400 x 100
    // the largest fit at ratio 2 is 200 x 100, and the smallest cover is 400 x 200.
    for (Case c : {Case{AspectRatioFitter::AspectMode::WidthControlsHeight, {80, 40}},
                   Case{AspectRatioFitter::AspectMode::HeightControlsWidth, {80, 40}},  // from the height just set
                   Case{AspectRatioFitter::AspectMode::FitInParent, {200, 100}},
                   Case{AspectRatioFitter::AspectMode::EnvelopeParent, {400, 200}}}) {
        fitter->aspectMode = c.mode;
        Frame();
        Rect r = rt->ScreenRect();
        EXPECT_EQ(Vector2(r.width, r.height), c.size) << static_cast<int>(c.mode);
    }
    // The element was placed at the parent's lower left corner, (300, 200), so it is the fitter
    // that centres it.
    EXPECT_EQ(rt->ScreenRect().Center(), Vector2(500, 250));  // centred in the parent
}

// Records enter and exit on its own object.
struct HoverRecorder : Component, IPointerEnterHandler, IPointerExitHandler {
    std::vector<std::string>* log = nullptr;
    void OnPointerEnter(PointerEventData&) override { log->push_back(Name() + ":enter"); }
    void OnPointerExit(PointerEventData&) override { log->push_back(Name() + ":exit"); }
};

TEST_F(UiTest, HoverEntersAndExitsWithoutAPress) {
    std::vector<std::string> log;
    auto* parent = Make("P");
    Element(parent, &canvasObject->transform(), {200, 100}, {300, 100});  // x 50..350
    // P has no Image and cannot be hit itself. It counts as entered while the pointer is over one
    // of its children.
    parent->AddComponent<HoverRecorder>()->log = &log;
    for (auto [name, x] : {std::pair{"A", 50.0f}, std::pair{"B", 250.0f}}) {
        auto* c = Make(name);
        Element(c, &parent->transform(), {x, 50}, {100, 100});
        c->AddComponent<Image>();
        c->AddComponent<HoverRecorder>()->log = &log;
    }
    int designerEnters = 0;
    auto* a = GameObject::Find("Canvas/P/A");
    // A has two receivers for the same event, the recorder and this trigger, and both must be
    // called.
    a->AddComponent<EventTrigger>()->Add(EventTriggerType::PointerEnter).callback.AddListener([&] {
        ++designerEnters;
    });

    EventSystem::PointerMove(-1, {10, 10});    // over nothing
    EventSystem::PointerMove(-1, {100, 100});  // over A inside P
    EventSystem::PointerMove(-1, {110, 100});  // still over A: nothing new
    EventSystem::PointerMove(-1, {300, 100});  // over B: P stays entered
    EventSystem::PointerMove(-1, {600, 100});  // off everything
    // Both enter and exit run from the inner object outwards. Going from A to B only the part of
    // the path that differs is reported, so P hears nothing until the pointer leaves them all.
    EXPECT_EQ(log, (std::vector<std::string>{"A:enter", "P:enter", "A:exit", "B:enter", "B:exit", "P:exit"}));
    EXPECT_EQ(designerEnters, 1);

    // A press where the pointer hovers already does not enter again; the lift leaves.
    log.clear();
    EventSystem::PointerMove(-1, {300, 100});
    EventSystem::PointerDown(-1, {300, 100});
    EventSystem::PointerUp(-1, {300, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"B:enter", "P:enter", "B:exit", "P:exit"}));
}

TEST_F(UiTest, ReparentedElementKeepsItsLayout) {
    auto* left = Make("Left");
    Element(left, &canvasObject->transform(), {100, 100}, {200, 200});  // from (0, 0)
    auto* right = Make("Right");
    Element(right, &canvasObject->transform(), {700, 300}, {200, 200});  // from (600, 200)
    right->transform().SetLocalScale({2, 2, 1});                         // 400 x 400 from (500, 100)
    // The rectangle does not use this local position. The result below still counts from Right's
    // corner at (500, 100), so a layout kept by local position would come out wrong here.
    right->transform().SetLocalPosition({50, 0, 0});
    auto* go = Make("Badge");
    auto* rt = Element(go, &left->transform(), {10, 20}, {30, 40});
    EXPECT_EQ(rt->ScreenRect(), Rect(-5, 0, 30, 40));

    go->transform().SetParent(&right->transform());  // keeping the world pose is the default
    // An element keeps its anchored values instead of its world pose. From (500, 100), at scale 2,
    // its centre is at (520, 140) and its size 60 x 80, which puts the corner at (490, 100).
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(10, 20));
    EXPECT_EQ(rt->SizeDelta(), Vector2(30, 40));
    EXPECT_EQ(go->transform().LocalScale(), Vector3(1, 1, 1));
    EXPECT_EQ(rt->ScreenRect(), Rect(490, 100, 60, 80));

    // Plain objects still keep their world pose.
    auto* plain = Make("Plain");
    plain->transform().SetParent(&right->transform());
    // A plain object's world scale of 1 under a parent of scale 2 needs a local scale of 0.5.
    EXPECT_EQ(plain->transform().LocalScale(), Vector3(0.5f, 0.5f, 1));

    // Without its rectangle the element is a plain object again, and a copy
    // of an element is an element.
    auto* copy = Instantiate(go);
    copy->transform().SetParent(&right->transform());
    EXPECT_EQ(copy->transform().LocalScale(), Vector3(1, 1, 1));
    // The rectangle has to be gone before the next line, so the immediate form is used. The object
    // then keeps its world scale of 2 under Left, whose own scale is 1.
    DestroyImmediate(rt);
    go->transform().SetParent(&left->transform());
    EXPECT_EQ(go->transform().LocalScale(), Vector3(2, 2, 1));
}

TEST_F(UiTest, AlphaHitTestReadsTheImagesOwnAlpha) {
    auto* go = Make("Hole");
    Element(go, &canvasObject->transform(), {100, 100}, {50, 50});
    auto* image = go->AddComponent<Image>();
    image->SetAlphaHitTestMinimumThreshold(0.5f);
    image->SetAlpha(0.4f);
    // 0.4 lies below the threshold of 0.5, so the image lets the pointer through. An alpha equal
    // to the threshold, as set next, is enough for a hit.
    EXPECT_TRUE(EventSystem::RaycastAll({100, 100}).empty());
    image->SetAlpha(0.5f);
    go->AddComponent<CanvasGroup>()->SetAlpha(0.1f);  // a faded group does not make it see-through
    EXPECT_EQ(EventSystem::RaycastAll({100, 100}).size(), 1u);

    // The canvas covers the storage layer's screen.
    Storage::SetScreenSize(640, 480);
    // No frame runs between the change and this check, so the canvas rectangle must be worked out
    // from the current screen size when asked for.
    EXPECT_EQ(canvasObject->GetComponent<RectTransform>()->ScreenRect(), Rect(0, 0, 640, 480));
}
