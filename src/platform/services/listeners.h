// The multicast listener list of the simulated services. It keeps the rules of
// the engine's Event<Args...> (subscription order, a snapshot per raise) and
// adds a lock, because some libraries raise their events from their own thread
// while the game subscribes on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Engine::Services {

template <class... Args>
class Listeners {
public:
    using Handler = std::function<void(Args...)>;
    using Handle = std::uint64_t;

    Listeners() = default;
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;

    Handle Add(Handler handler) {
        std::lock_guard lock(mutex_);
        entries_.emplace_back(++lastHandle_, std::move(handler));
        return lastHandle_;
    }

    bool Remove(Handle handle) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == handle) {
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }

    // Listeners run in subscription order over a snapshot: one added or removed
    // during the raise takes effect from the next raise. An exception stops the
    // raise and reaches the raiser. Some libraries raise from their own thread,
    // hence the lock around the list (never held while a listener runs).
    void Raise(Args... args) const {
        std::vector<std::pair<Handle, Handler>> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = entries_;
        }
        for (auto& entry : snapshot) entry.second(args...);
    }

    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<Handle, Handler>> entries_;
    Handle lastHandle_ = 0;
};

template <class... Args>
using Event = Listeners<Args...>;

}  // namespace Engine::Services
