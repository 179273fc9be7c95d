/*
 * Runs a component that draws a debug window through immediate-mode GUI calls, then checks both
 * directions of the traffic. Each frame OnGUI issues its calls, the script side records them as a
 * draw list, and any scripted answers come back as the return values of those calls. The panel
 * stores what it gets back, so its fields carry the state from one frame to the next.
 */
#include "platform/debug_gui.h"

#include "support/engine_fixture.h"

using namespace Engine;

namespace {

// A tuning panel as the debug tools draw it, keeping its own values.
struct TuningPanel : Component {
    // The panel has to keep these values itself: a control takes the current value and returns the
    // one to use next, so dropping a return value would lose the edit.
    float zoom = 0.5f;
    bool god = false;
    std::string name = "hero";
    Vector2 scroll;
    int resets = 0;
    void OnGUI() override {
        DebugGui::Window(7, Rect(10, 10, 300, 400), "Live GUI", [&](int) {
            scroll = DebugGui::BeginScrollView(Rect(0, 20, 300, 380), scroll, Rect(0, 0, 280, 1000));
            GuiStyle big;
            big.fontSize = 45;
            big.fixedWidth = 130;
            DebugGui::Label("Zoom", big);
            zoom = DebugGui::HorizontalSlider(Rect(0, 40, 200, 20), zoom, 0.0f, 1.0f);
            god = DebugGui::Toggle(Rect(0, 60, 200, 20), god, "God mode");
            name = DebugGui::TextField(Rect(0, 80, 200, 20), name, "name");
            if (DebugGui::Button(Rect(0, 100, 200, 20), "Reset")) ++resets;
            DebugGui::EndScrollView();
        });
        DebugGui::Box(Rect(0, 0, 100, 100), "Zoom area");
    }
};

class DebugGuiTest : public TestSupport::EngineTest {};

}  // namespace

TEST_F(DebugGuiTest, RecordsTheDrawListAndAnswersScriptedValuesOnce) {
    auto* panel = Make("Tools")->AddComponent<TuningPanel>();
    Frame();
    const auto& drawn = DebugGuiScript::Drawn();
    // Nine GUI calls make nine commands, since the window and both ends of the scroll view count
    // too.
    ASSERT_EQ(drawn.size(), 9u);
    EXPECT_EQ(drawn[0].kind, GuiCommandKind::Window);
    EXPECT_EQ(drawn[0].text, "Live GUI");
    const GuiCommand* label = DebugGuiScript::Find("Zoom");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->style.fontSize, 45);
    EXPECT_EQ(label->style.fixedWidth, 130);
    EXPECT_EQ(DebugGuiScript::Find("Zoom area")->rect, Rect(0, 0, 100, 100));
    EXPECT_EQ(panel->resets, 0);

    DebugGuiScript::Press("Reset");
    // Controls drawn without text are addressed by kind and a number from zero, the others by
    // their text. Answers must be queued before the frame whose OnGUI picks them up.
    DebugGuiScript::Answer("slider#0", 2.5);  // outside the range: clamped
    DebugGuiScript::Answer("God mode", true);
    DebugGuiScript::Answer("name", "villain");
    DebugGuiScript::Answer("scrollview#0", Json::Value::array({0, 900}));
    Frame();
    EXPECT_EQ(panel->resets, 1);
    EXPECT_EQ(panel->zoom, 1.0f);
    EXPECT_TRUE(panel->god);
    EXPECT_EQ(panel->name, "villain");
    EXPECT_EQ(panel->scroll, Vector2(0, 620));  // 1000 of content in a 380 view
    EXPECT_EQ(DebugGuiScript::Find("Reset")->value, true);

    // Answers are used once; the kept values come back in afterwards.
    Frame();
    EXPECT_EQ(panel->resets, 1);
    EXPECT_TRUE(panel->god);
    EXPECT_EQ(DebugGuiScript::Find("Reset")->value, false);
    EXPECT_EQ(DebugGuiScript::Drawn().size(), 9u);  // the list starts afresh each frame
}
