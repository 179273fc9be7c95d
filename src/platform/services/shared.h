// The process-wide instance of a simulated service. The end of an engine
// runtime drops it and the next use makes a fresh one, so every runtime meets
// the services as a freshly started game would: no journal, configuration or
// listener of an earlier run.
#pragma once

#include "platform/engine.h"

#include <optional>

namespace Engine::Services {

template <class T>
T& SharedInstance() {
    static std::optional<T> instance;
    [[maybe_unused]] static bool hooked = (Runtime::AddResetHook([] { instance.reset(); }), true);
    if (!instance) instance.emplace();
    return *instance;
}

}  // namespace Engine::Services
