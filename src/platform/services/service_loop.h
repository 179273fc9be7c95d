// The main-loop side of the simulated services: callbacks wait here with a due
// time on the real (unscaled) clock and run when the frame loop pumps, at the
// start of a frame. Libraries that answer from their own thread hand their
// callbacks over through PostFromWorker.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Engine {

class ServiceLoop {
public:
    using Callback = std::function<void()>;

    ServiceLoop() = default;
    ServiceLoop(const ServiceLoop&) = delete;
    ServiceLoop& operator=(const ServiceLoop&) = delete;

    // The loop the engine's frame pumps; simulations use it unless given another.
    static ServiceLoop& Main();

    // Main thread: due `delaySeconds` after the time of the latest pump.
    void Post(double delaySeconds, Callback callback);
    // Any thread: due at the next pump.
    void PostFromWorker(Callback callback);

    // Runs every callback due at `realTimeNow`, by due time and then by posting
    // order. Callbacks posted while the pump runs wait for the next pump, so a
    // callback that posts again can never hold the frame. An exception escaping
    // a callback goes to the error handler and the pump goes on. Returns how
    // many callbacks ran.
    std::size_t Pump(double realTimeNow);

    // The real time of the latest pump (never goes backwards).
    double Now() const;
    std::size_t PendingCount() const;
    void Clear();
    // As constructed: nothing pending, the time back at 0, the default error handler.
    void Reset();

    // Receives the message of an exception that escaped a callback; the default
    // writes it to the standard error stream.
    void SetErrorHandler(std::function<void(const std::string&)> handler);

private:
    struct Key {
        double due;
        std::uint64_t order;
        bool operator<(const Key& o) const { return due != o.due ? due < o.due : order < o.order; }
    };

    mutable std::mutex mutex_;
    std::map<Key, Callback> pending_;
    std::uint64_t nextOrder_ = 0;
    double now_ = 0;
    std::function<void(const std::string&)> errorHandler_;
};

namespace Services {

// A simulation's way onto a loop: callbacks posted through it are dropped once
// the simulation is gone, so a loop that outlives a simulation never calls into
// freed memory.
class Scheduler {
public:
    explicit Scheduler(ServiceLoop& loop) : loop_(&loop), alive_(std::make_shared<char>(0)) {}
    ~Scheduler() { alive_.reset(); }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void Post(double delaySeconds, ServiceLoop::Callback callback) {
        loop_->Post(delaySeconds, Guard(std::move(callback)));
    }
    void PostFromWorker(ServiceLoop::Callback callback) { loop_->PostFromWorker(Guard(std::move(callback))); }
    double Now() const { return loop_->Now(); }
    ServiceLoop& Loop() const { return *loop_; }

private:
    ServiceLoop::Callback Guard(ServiceLoop::Callback callback) const {
        return [weak = std::weak_ptr<char>(alive_), callback = std::move(callback)] {
            if (weak.lock()) callback();
        };
    }

    ServiceLoop* loop_;
    std::shared_ptr<char> alive_;
};

}  // namespace Services
}  // namespace Engine
