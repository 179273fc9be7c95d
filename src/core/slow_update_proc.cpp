#include "core/slow_update_proc.h"

namespace Game::GlobalComponent {

ENGINE_REGISTER(MainThreadExecuter);

namespace {
// Far below any step, far above the rounding of a sum of float steps.
constexpr double kDueTolerance = 1e-6;
}  // namespace

void SlowUpdateProc::ProceedOnFixedUpdate() {
    if (updateCurrentTime <= kDueTolerance) {
        if (slowUpdate) slowUpdate();
        updateCurrentTime += updateTime;  // read after the callback, which may change the period
    }
    updateCurrentTime -= static_cast<double>(Engine::Time::DeltaTime());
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
