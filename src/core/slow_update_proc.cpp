#include "core/slow_update_proc.h"

#include <cmath>

namespace Game::GlobalComponent {

ENGINE_REGISTER(MainThreadExecuter);

namespace {
// Far below any step, far above the rounding of a sum of float steps: a
// countdown this close to zero is due.
constexpr double kDueTolerance = 1e-6;
// A wait within this fraction of a whole number of steps is that number of
// steps: far above the rounding of a float period over a float step (about
// 1e-7), far below any difference a designer means.
constexpr double kWholeStepsTolerance = 1e-6;
}  // namespace

void SlowUpdateProc::ProceedOnFixedUpdate() {
    const float step = Engine::Time::DeltaTime();
    if (countingSteps_ && step != stepLength_) {
        // The owner's step changed: go on in seconds with the time already waited.
        updateCurrentTime = TimeLeft();
        countingSteps_ = false;
    }
    const bool due = countingSteps_ ? stepsLeft_ <= 0 : updateCurrentTime <= kDueTolerance;
    if (due) {
        if (slowUpdate) slowUpdate();
        ScheduleNextRun(step);  // reads the period after the callback, which may change it
    }
    if (countingSteps_)
        --stepsLeft_;
    else
        updateCurrentTime -= static_cast<double>(step);
}

void SlowUpdateProc::ScheduleNextRun(float step) {
    const double wait = TimeLeft() + static_cast<double>(updateTime);
    scheduledWait_ = wait;
    if (step > 0 && wait > 0) {
        const double steps = std::round(wait / step);
        if (steps >= 1 && std::abs(wait - steps * step) <= kWholeStepsTolerance * wait) {
            countingSteps_ = true;
            stepsLeft_ = static_cast<int64_t>(steps);
            stepLength_ = step;
            return;
        }
    }
    countingSteps_ = false;
    updateCurrentTime = wait;
}

// ---------------------------------------------------------------- MainThreadExecuter

void MainThreadExecuter::Awake() { ClaimInstance(this, true); }

void MainThreadExecuter::Run(Runnable action) {
    std::lock_guard<std::mutex> guard(lock_);
    runnables_.push_back(std::move(action));
}

size_t MainThreadExecuter::QueuedCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return runnables_.size();
}

void MainThreadExecuter::Update() {
    for (int ran = 0; ran < RunsPerFrame; ++ran) {
        Runnable next;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (runnables_.empty()) return;
            next = std::move(runnables_.front());
            runnables_.pop_front();
        }
        // An error ends this frame's run; it reaches the main loop, which reports it.
        if (next) next();
    }
}

// ---------------------------------------------------------------- CoroutineSetuper

CoroutineSetuper::CoroutineSetuper(Engine::Component& owner) {
    Engine::Ref<Engine::Component> ref(&owner);
    Converter = [ref](Enumerator& e) -> Engine::RoutineHandle {
        Engine::Component* c = ref.Get();
        if (!c) return {};
        if (!e.handle.IsValid())
            e.handle = c->StartRoutine(std::move(e.routine));
        else
            e.handle = c->StartRoutine(e.handle);
        return e.handle;
    };
    Breaker = [ref](const Engine::RoutineHandle& h) {
        if (Engine::Component* c = ref.Get()) c->StopRoutine(h);
    };
}

void CoroutineSetuper::Reset() {
    currentCreater_.reset();
    currentEnumerator_.reset();
    if (Running()) {
        if (Breaker) Breaker(currentCoroutine_);
        currentCoroutine_ = {};
    }
}

void CoroutineSetuper::SetCoroutine(const std::shared_ptr<EnumeratorCreater>& creater, bool start) {
    if (creater == currentCreater_ && Running()) return;
    Reset();
    currentCreater_ = creater;
    if (start && creater && *creater) {
        currentEnumerator_ = MakeEnumerator((*creater)());
        currentCoroutine_ = Converter(*currentEnumerator_);
    }
}

void CoroutineSetuper::SetCoroutine(const EnumeratorPtr& enumerator, bool start) {
    if (enumerator == currentEnumerator_) return;
    Reset();
    currentEnumerator_ = enumerator;
    if (start && enumerator) currentCoroutine_ = Converter(*enumerator);
}

void CoroutineSetuper::SetCoroutine(const Engine::RoutineHandle& handle) {
    if (handle == currentCoroutine_) return;
    Reset();
    currentCoroutine_ = handle;
}

void CoroutineSetuper::Stop() {
    if (!Running()) return;
    if (Breaker) Breaker(currentCoroutine_);
    currentCoroutine_ = {};
}

void CoroutineSetuper::Continue() {
    if (currentEnumerator_ && !Running()) currentCoroutine_ = Converter(*currentEnumerator_);
}

// ---------------------------------------------------------------- OneFrameFixedUpdate

bool OneFrameFixedUpdate::IsSameFrame() {
    int frame = Engine::Time::FrameCount();
    if (frame == _prevFrame) return true;
    _fixedCounts = 1;
    _prevFrame = frame;
    return false;
}

bool OneFrameFixedUpdate::IsSameFrameCountFrame() {
    if (!IsSameFrame()) return false;
    ++_fixedCounts;
    return true;
}

}  // namespace Game::GlobalComponent
