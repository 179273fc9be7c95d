// Delivers the simulated services' callbacks on the main loop, once per frame
// at its start, on the real clock.
#include "platform/engine.h"
#include "platform/services/service_loop.h"

namespace Engine {
namespace {
class ServicePumpSystem final : public EngineSystem {
public:
    ServicePumpSystem() {
        ServiceLoop::Main().SetErrorHandler([](const std::string& what) { Debug::LogError(what); });
    }
    void FrameStart() override { ServiceLoop::Main().Pump(Time::RealtimeSinceStartupAsDouble()); }
};

const bool registered = [] {
    Runtime::RegisterDefaultSystem([] { return std::make_unique<ServicePumpSystem>(); });
    return true;
}();
}  // namespace
}  // namespace Engine
