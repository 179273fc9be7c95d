// A small multicast listener list for the simulated services. It stands in for
// the engine's Event<Args...> until that lands; service headers name it only
// through the Services::Event alias, so the switch is one line.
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
