// The input chain's per-frame cost on the bundled game scene: the shown
// widgets' frame work and the third-person preset's input step, and the
// control-panel call the player makes every physics step.
#include "platform/input.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "player/controls.h"
#include "player/input_manager.h"
#include "player/joy_pad.h"
#include "player/joystick.h"
#include "player/touch_pad.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "fixtures.h"

#include <chrono>
#include <memory>

#ifndef OVERCITY_BUNDLED_CONTENT
#define OVERCITY_BUNDLED_CONTENT "content"
#endif

namespace {

using namespace Game::Character::Input;
using Engine::Vector2;

template <class T>
T* Find(const char* path) {
    Engine::GameObject* go = Engine::GameObject::Find(path);
    return go ? go->GetComponent<T>() : nullptr;
}

// The game scene with a finger on the move stick and one on the look pad
// (or on the fire button, aiming), both moving.
struct GameScene : BenchSupport::SavingRuntime {
    explicit GameScene(bool aiming) : SavingRuntime("overcity-input-bench") {
        runtime->LoadSceneNow("Game", Engine::LoadSceneMode::Single);
        runtime->Step(1.0 / 30);
        const char* walk = "UI/Canvas/Game/Controls/Character/Walk/";
        stick = Find<Joystick>((std::string(walk) + "Stick").c_str());
        look = Find<TouchPad>((std::string(walk) + "LookPad").c_str());
        aim = Find<JoyPad>((std::string(walk) + "Fire").c_str());
        manager = InputManager::Instance();
        Engine::InputScript::TouchBegin(0, {350, 350});
        Engine::InputScript::TouchBegin(1, aiming ? Vector2(1660, 300) : Vector2(1400, 600));
        runtime->Step(1.0 / 30);
        for (int i = 0; i < 20; ++i) {
            Engine::InputScript::TouchMove(0, {350 + 40.0f + float(i % 2), 350 + 60});
            Engine::InputScript::TouchMove(1, {1400 + 3.0f * float(i % 3), 600});
            runtime->Step(1.0 / 30);
        }
        drag.pointerId = 0;
        drag.dragging = true;
    }
    // One frame of the input chain: the stick's drag event as the interface
    // delivers it, the pads' frame step, then the input step.
    void Frame(int i) {
        drag.position = {390.0f + float(i & 1), 410};
        stick->OnDrag(drag);
        look->Update();
        if (aim->IsActiveAndEnabled()) aim->Update();
        manager->GameUpdate();
    }
    // What any preset costs without reading a control: the slots written
    // with fixed values and one filter sample.
    void Baseline(int i) {
        InputArray& slots = manager->GetInputArray();
        padFilter.AddSample({0, float(i & 1)});
        GameInput::SetInput(slots, InputType::Rotate, Vector2());
        GameInput::SetInput(slots, InputType::Move, padFilter.GetValue());
        for (InputType t : {InputType::Reset, InputType::Aim, InputType::Fire, InputType::Crouch, InputType::Walk,
                            InputType::Jump, InputType::Sprint, InputType::MeleeArm, InputType::MeleeFoot,
                            InputType::ShootRope, InputType::Fly, InputType::Action})
            GameInput::SetInput(slots, t, (i & 1) != 0);
    }

    Joystick* stick = nullptr;
    TouchPad* look = nullptr;
    JoyPad* aim = nullptr;
    InputManager* manager = nullptr;
    InputFilter padFilter{10, 0.6f};
    Engine::PointerEventData drag;
};

// Arg 0: walking (stick and look pad); 1: aiming (stick and the fire button's aim pad).
void InputFrameRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    GameScene scene(state.range(0) == 1);
    if (state.range(0) == 1 && !scene.aim->IsActiveAndEnabled()) state.SkipWithError("the fire button is not held");
    constexpr int Block = 2000;
    double frame = 0, baseline = 0;
    long allocations = 0, frames = 0;
    int i = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        long before = BenchSupport::Allocations();
        for (int k = 0; k < Block; ++k) scene.Frame(i++);
        allocations += BenchSupport::Allocations() - before;
        auto t1 = Clock::now();
        for (int k = 0; k < Block; ++k) scene.Baseline(i++);
        auto t2 = Clock::now();
        frame += std::chrono::duration<double>(t1 - t0).count();
        baseline += std::chrono::duration<double>(t2 - t1).count();
        frames += Block;
        benchmark::DoNotOptimize(scene.manager->GetInput(InputType::Move, Vector2()));
    }
    state.counters["ns_per_frame"] = frame * 1e9 / double(frames);
    state.counters["baseline_ns"] = baseline * 1e9 / double(frames);
    state.counters["frame_over_baseline"] = baseline > 0 ? frame / baseline : 0;
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
}
BENCHMARK(InputFrameRatio)->Arg(0)->Arg(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The player asks for the walking sub-panel every physics step; it is shown
// already, so the call must cost next to nothing. Baseline: one slot read,
// which the player makes several of in the same step.
void SetControlsSubPanelPerStepRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    GameScene scene(false);
    constexpr int Block = 5000;
    double call = 0, baseline = 0;
    long allocations = 0, calls = 0;
    bool sink = false;
    for (auto _ : state) {
        auto t0 = Clock::now();
        long before = BenchSupport::Allocations();
        for (int k = 0; k < Block; ++k) Controls::SetControlsSubPanel(ControlsType::Character, 0);
        allocations += BenchSupport::Allocations() - before;
        auto t1 = Clock::now();
        for (int k = 0; k < Block; ++k) {
            sink ^= scene.manager->GetInput(InputType::Fire, false);
            benchmark::DoNotOptimize(sink);
        }
        auto t2 = Clock::now();
        call += std::chrono::duration<double>(t1 - t0).count();
        baseline += std::chrono::duration<double>(t2 - t1).count();
        calls += Block;
    }
    state.counters["ns_per_call"] = call * 1e9 / double(calls);
    state.counters["baseline_ns"] = baseline * 1e9 / double(calls);
    state.counters["call_over_baseline"] = baseline > 0 ? call / baseline : 0;
    state.counters["allocations_per_call"] = double(allocations) / double(calls);
}
BENCHMARK(SetControlsSubPanelPerStepRatio)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
