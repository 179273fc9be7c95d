// The waiting overlay: shown while at least one wait (a number of frames, or
// a condition) runs, each wait running its callback when it ends.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <cstdint>
#include <functional>
#include <map>

namespace Game::GlobalComponent::Quality {

class WaitingPanelController : public Engine::Component, public Singleton<WaitingPanelController> {
public:
    using Callback = std::function<void()>;
    using Check = std::function<bool()>;

    Engine::Ref<Engine::GameObject> PanelWaiting;

    // The instance, else the first found in the scene (then kept); none without one.
    static WaitingPanelController* Instance() { return InstanceOrFind(); }

    void Fields(Engine::FieldVisitor& v) override { v.Field("PanelWaiting", PanelWaiting); }
    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }

    bool IsActivate() const;
    // The callback runs at the end of the frame frameCount frames on.
    void StartWaiting(Callback callback, int frameCount);
    // The callback runs at the end of the first frame at which check passes
    // (one frame at least).
    void StartWaiting(Callback callback, Check checkFunction);

    // Grows by one, wrapping from the largest 32-bit integer to the smallest.
    static int GenerateCoroutineID();
    // An unknown id is ignored; the overlay hides when no wait remains.
    void RemoveIDCoroutine(int id);
    size_t RunningWaits() const { return coroutines_.size(); }

private:
    void Show();
    Engine::Routine WaitFrames(int id, int frameCount, Callback callback);
    Engine::Routine WaitCheck(int id, Callback callback);

    Check checkFunction_;
    std::map<int, Engine::RoutineHandle> coroutines_;
};

}  // namespace Game::GlobalComponent::Quality
