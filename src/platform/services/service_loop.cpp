/*
 * Both post methods file callbacks in a map sorted by due time, then by a running number. Pump
 * advances the clock, takes the due callbacks out under the lock and runs them after releasing it.
 * Callbacks may therefore call back into the loop without deadlock.
 */
#include "platform/services/service_loop.h"

#include "platform/engine.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace Engine {

ServiceLoop& ServiceLoop::Main() {
    static ServiceLoop loop;
    // Kept in place (simulations hold it), but emptied and back at time 0 with
    // each runtime's real clock: a callback of an earlier run never reaches the next.
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { loop.Reset(); }), true);
    return loop;
}

void ServiceLoop::Post(double delaySeconds, Callback callback) {
    std::lock_guard lock(mutex_);
    if (!(delaySeconds > 0)) delaySeconds = 0;  // also catches NaN
    // With now_ at 10, a delay of 0.5 gives due 10.5: a pump at 10.4 leaves it, one at 10.6 runs
    // it. The order number also keeps keys unique, since emplace would drop a callback whose key
    // already exists.
    pending_.emplace(Key{now_ + delaySeconds, nextOrder_++}, std::move(callback));
}

void ServiceLoop::PostFromWorker(Callback callback) {
    std::lock_guard lock(mutex_);
    pending_.emplace(Key{now_, nextOrder_++}, std::move(callback));
}

std::size_t ServiceLoop::Pump(double realTimeNow) {
    std::vector<Callback> due;
    std::function<void(const std::string&)> onError;
    {
        std::lock_guard lock(mutex_);
        // An earlier time leaves the clock as it is, yet callbacks due by now_ still run.
        if (realTimeNow > now_) now_ = realTimeNow;
        while (!pending_.empty() && pending_.begin()->first.due <= now_) {
            due.push_back(std::move(pending_.begin()->second));
            pending_.erase(pending_.begin());
        }
        // Copied under the lock, so a callback that replaces the handler affects only later pumps.
        if (!due.empty()) onError = errorHandler_;
    }
    for (auto& callback : due) {
        try {
            callback();
        } catch (const std::exception& e) {
            if (onError)
                onError(e.what());
            else
                std::fprintf(stderr, "service callback failed: %s\n", e.what());
        } catch (...) {
            if (onError)
                onError("unknown exception");
            else
                std::fprintf(stderr, "service callback failed: unknown exception\n");
        }
    }
    // Callbacks that threw are counted too.
    return due.size();
}

double ServiceLoop::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::size_t ServiceLoop::PendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void ServiceLoop::Clear() {
    std::lock_guard lock(mutex_);
    pending_.clear();
}

void ServiceLoop::Reset() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    // Numbering can restart because no pending key is left to collide with.
    nextOrder_ = 0;
    now_ = 0;
    errorHandler_ = nullptr;
}

void ServiceLoop::SetErrorHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(mutex_);
    errorHandler_ = std::move(handler);
}

}  // namespace Engine
