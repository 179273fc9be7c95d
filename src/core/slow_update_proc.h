// Periodic procedures, the main-thread action queue, the holder of one
// restartable sequence, and the tell-apart of physics steps in one frame.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Game::GlobalComponent {

// A callback run every `UpdateTime` seconds, stepped by its owner once per
// physics step; the first step runs it at once. A wait that is a whole number
// of steps is counted in steps, so due times stay exact over any length of
// play even though a float step such as 0.02 never sums to the period exactly.
// Other waits count down in seconds, an overshoot shortening the next wait.
class SlowUpdateProc {
public:
    using SlowUpdateDelegate = std::function<void()>;

    SlowUpdateProc(SlowUpdateDelegate callback, float period) : slowUpdate(std::move(callback)), updateTime(period) {}

    void ProceedOnFixedUpdate();
    float UpdateTime() const { return updateTime; }
    void SetUpdateTime(float period) { updateTime = period; }
    // Inside the callback: the time since the previous run (the period on the first run).
    float DeltaTime() const {
        return static_cast<float>((scheduledWait_ < 0 ? updateTime : scheduledWait_) - TimeLeft());
    }

    SlowUpdateDelegate slowUpdate;

private:
    double TimeLeft() const {
        return countingSteps_ ? static_cast<double>(stepsLeft_) * stepLength_ : updateCurrentTime;
    }
    void ScheduleNextRun(float step);

    float updateTime;
    // The wait last scheduled (the period plus what the run before was late
    // or early); negative before the first run.
    double scheduledWait_ = -1;
    // The time left while counting down in seconds; 0 or less is due.
    double updateCurrentTime = 0;
    // The time left while counting whole steps of `stepLength_`; 0 is due.
    bool countingSteps_ = false;
    int64_t stepsLeft_ = 0;
    float stepLength_ = 0;
};

// Runs queued actions on the main loop, at most RunsPerFrame each frame.
// Run may be called from any thread; the queue is guarded by one lock.
class MainThreadExecuter : public Engine::Component, public Singleton<MainThreadExecuter> {
public:
    using Runnable = std::function<void()>;
    int RunsPerFrame = 5;

    static MainThreadExecuter* Instance() { return InstanceOrNull(); }
    void Run(Runnable action);
    size_t QueuedCount() const;

    void Fields(Engine::FieldVisitor& v) override { v.Field("RunsPerFrame", RunsPerFrame); }
    void Awake() override;
    void Update() override;

private:
    mutable std::mutex lock_;
    std::deque<Runnable> runnables_;
};

// Holds at most one running sequence of a component; starting another stops it.
class CoroutineSetuper {
public:
    // An enumerator of steps: a routine not yet started, or the handle of one
    // that was started (and may have been stopped since).
    struct Enumerator {
        Engine::Routine routine;
        Engine::RoutineHandle handle;
    };
    using EnumeratorPtr = std::shared_ptr<Enumerator>;
    using EnumeratorCreater = std::function<Engine::Routine()>;
    // Starts (or continues) an enumerator, returning the running handle.
    using CoroutineConverter = std::function<Engine::RoutineHandle(Enumerator&)>;
    using CoroutineAction = std::function<void(const Engine::RoutineHandle&)>;

    explicit CoroutineSetuper(Engine::Component& owner);
    CoroutineSetuper(CoroutineConverter converter, CoroutineAction breaker)
        : Converter(std::move(converter)), Breaker(std::move(breaker)) {}

    static EnumeratorPtr MakeEnumerator(Engine::Routine routine) {
        auto e = std::make_shared<Enumerator>();
        e->routine = std::move(routine);
        return e;
    }

    // The creater is compared by identity: a holder made once and passed again is "the same".
    void SetCoroutine(const std::shared_ptr<EnumeratorCreater>& creater, bool start);
    void SetCoroutine(const EnumeratorPtr& enumerator, bool start);
    void SetCoroutine(const Engine::RoutineHandle& handle);
    void SetCurrentCoroutine(const Engine::RoutineHandle& handle) { SetCoroutine(handle); }
    void Stop();
    void Continue();
    void Reset();

    const Engine::RoutineHandle& CurrentCoroutine() const { return currentCoroutine_; }
    const EnumeratorPtr& CurrentEnumerator() const { return currentEnumerator_; }
    const std::shared_ptr<EnumeratorCreater>& CurrentCreater() const { return currentCreater_; }

    CoroutineConverter Converter;
    CoroutineAction Breaker;

private:
    bool Running() const { return currentCoroutine_.IsValid(); }
    std::shared_ptr<EnumeratorCreater> currentCreater_;
    EnumeratorPtr currentEnumerator_;
    Engine::RoutineHandle currentCoroutine_;
};

// Tells physics steps that fall into the same rendered frame apart.
class OneFrameFixedUpdate {
public:
    bool IsSameFrame();
    bool IsSameFrameCountFrame();
    int FixedCounts() const { return _fixedCounts; }

private:
    int _prevFrame = -1;
    int _fixedCounts = 1;
};

}  // namespace Game::GlobalComponent
