// The one pattern every manager of the game follows: a static instance set at
// creation, a second copy that destroys itself, an optional survival across
// scene loads, and an accessor that fails with the manager's fixed message when
// there is no live instance. The instance is held weakly, so a destroyed
// manager reads as absent instead of dangling.
#pragma once

#include "platform/engine.h"

#include <stdexcept>
#include <string>

namespace Game::GlobalComponent {

// Raised by an accessor that finds no live manager ("PoolManager is not initialized").
class NotInitializedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
class Singleton {
public:
    static T* InstanceOrNull() { return instance_.Get(); }
    static bool HasInstance() { return instance_.Get() != nullptr; }
    // For the managers whose accessor searches the open scenes when none is
    // recorded: the first one found becomes the instance.
    static T* InstanceOrFind() {
        if (T* p = instance_.Get()) return p;
        EnsureResetHook();
        instance_ = Engine::FindObjectOfType<T>();
        return instance_.Get();
    }
    static T& RequireInstance(const char* message) {
        if (T* p = instance_.Get()) return *p;
        throw NotInitializedError(message);
    }

protected:
    enum class Duplicate { DestroyObject, Keep };

    // Call at creation. True when `self` is now the instance. When another live
    // instance exists, a duplicate destroys its scene object (or is left in place
    // when the manager's own rule says so) and false is returned.
    static bool ClaimInstance(T* self, bool surviveSceneLoads, Duplicate duplicate = Duplicate::DestroyObject) {
        EnsureResetHook();
        if (T* live = instance_.Get(); live && live != self) {
            if (duplicate == Duplicate::DestroyObject) Engine::Destroy(self->GetGameObject());
            return false;
        }
        instance_ = self;
        if (surviveSceneLoads) Engine::DontDestroyOnLoad(self->GetGameObject());
        return true;
    }
    // A manager that must become the instance whatever came before.
    static void ForceInstance(T* self) {
        EnsureResetHook();
        instance_ = self;
    }
    static bool IsInstance(const T* self) { return instance_.Get() == self; }

private:
    static void EnsureResetHook() {
        static bool registered = false;
        if (!registered) {
            registered = true;
            Engine::Runtime::AddResetHook([] { instance_.Reset(); });
        }
    }
    static inline Engine::Ref<T> instance_;
};

}  // namespace Game::GlobalComponent
