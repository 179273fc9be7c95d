// Routines: C++20 coroutines owned by a component that wait for the next frame,
// scaled or real seconds, a condition, the next fixed step, the end of the
// frame, or another routine. A routine runs to its first wait when started.
// Stopping one keeps its frame: starting the same handle again continues right
// after the wait it was stopped in. The frame (and every scope-exit action in
// it) is destroyed when the last handle to it goes, and at the latest at the
// end of the frame in which its owner is destroyed, while the owner's memory
// is still there. Deactivating or destroying the owner's object stops all of
// its routines.
#pragma once

#include "platform/handle.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace Engine {

class Component;
class RoutineScheduler;

enum class WaitKind { None, NextFrame, ScaledSeconds, RealSeconds, Until, While, FixedStep, EndOfFrame, Routine };

struct RoutineState;

// A handle to a started routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const;
    bool IsFinished() const;
    bool IsValid() const { return state_ != nullptr; }
    explicit operator bool() const { return IsValid(); }
    bool operator==(const RoutineHandle& o) const { return state_ == o.state_; }
    const std::shared_ptr<RoutineState>& State() const { return state_; }

private:
    std::shared_ptr<RoutineState> state_;
};

// The return type of a routine function: `Routine Blink() { co_await WaitForSeconds(1); }`.
class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double waitStart = 0;
        double waitSeconds = 0;
        int waitFrame = 0;
        std::function<bool()> condition;
        std::shared_ptr<RoutineState> other;
        std::exception_ptr error;

        // Frames come from the engine's slabs: a routine started again and
        // again (a reload, a fade) reuses the memory of the one that ended.
        static void* operator new(std::size_t size) { return ObjectSlab::AllocateObject(size); }
        static void operator delete(void* p, std::size_t size) { ObjectSlab::FreeObject(p, size); }

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

struct RoutineState {
    Routine::Handle handle;  // null once the frame has ended
    Ref<Component> owner;
    bool running = false;  // scheduled
    bool finished = false;
    bool listed = false;  // in the runtime's list
    // Leaves its owner's list of routines, then ends the frame.
    ~RoutineState();
    Routine::promise_type& Promise() { return handle.promise(); }
};

namespace RoutineDetail {
double ScaledNow();
double RealNow();
int FrameNow();

struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
}  // namespace RoutineDetail

// Resumes in the next frame, after the Update hooks.
struct NextFrame : RoutineDetail::WaitBase {
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = WaitKind::NextFrame;
        h.promise().waitFrame = RoutineDetail::FrameNow();
    }
};

// Resumes on the first frame at which the scaled time since the wait began reaches the seconds.
struct WaitForSeconds : RoutineDetail::WaitBase {
    explicit WaitForSeconds(double s) : seconds(s) {}
    double seconds;
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = WaitKind::ScaledSeconds;
        h.promise().waitStart = RoutineDetail::ScaledNow();
        h.promise().waitSeconds = seconds;
    }
};

// Real (unscaled) seconds, unaffected by pause.
struct WaitForSecondsRealtime : RoutineDetail::WaitBase {
    explicit WaitForSecondsRealtime(double s) : seconds(s) {}
    double seconds;
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = WaitKind::RealSeconds;
        h.promise().waitStart = RoutineDetail::RealNow();
        h.promise().waitSeconds = seconds;
    }
};

// Checked once per frame after the Update hooks.
struct WaitUntil : RoutineDetail::WaitBase {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Routine::Handle h) {
        h.promise().wait = WaitKind::Until;
        h.promise().condition = std::move(condition);
    }
};

struct WaitWhile : RoutineDetail::WaitBase {
    explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const { return !condition || !condition(); }
    void await_suspend(Routine::Handle h) {
        h.promise().wait = WaitKind::While;
        h.promise().condition = std::move(condition);
    }
};

// Resumes after the contact hooks of the next physics step.
struct WaitForFixedUpdate : RoutineDetail::WaitBase {
    void await_suspend(Routine::Handle h) const { h.promise().wait = WaitKind::FixedStep; }
};

// Resumes after LateUpdate of this frame.
struct WaitForEndOfFrame : RoutineDetail::WaitBase {
    void await_suspend(Routine::Handle h) const { h.promise().wait = WaitKind::EndOfFrame; }
};

// Waits while another routine runs: it ends when that one finishes or is
// stopped (by a stop call or by its owner's deactivation or destruction).
struct WaitForRoutine : RoutineDetail::WaitBase {
    explicit WaitForRoutine(RoutineHandle r) : routine(std::move(r)) {}
    RoutineHandle routine;
    bool await_ready() const { return !routine.IsRunning(); }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = WaitKind::Routine;
        h.promise().other = routine.State();
    }
};

}  // namespace Engine
