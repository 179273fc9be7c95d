/*
 * Keeps a waiting panel visible while routines count frames or poll a condition, then runs their
 * callbacks. Each wait is stored under its own ID, and the panel is hidden when the last one is
 * removed.
 */
#include "ui/waiting_panel_controller.h"

#include <climits>

namespace Game::GlobalComponent::Quality {

ENGINE_REGISTER(WaitingPanelController);

namespace {
int& LastId() {
    static int id = INT_MIN;
    // The static initialiser registers the hook once; each runtime reset then restarts the
    // numbering.
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { id = INT_MIN; }), true);
    (void)resetRegistered;
    return id;
}
}  // namespace

bool WaitingPanelController::IsActivate() const { return PanelWaiting && PanelWaiting->ActiveSelf(); }

void WaitingPanelController::Show() {
    if (PanelWaiting) PanelWaiting->SetActive(true);
}

int WaitingPanelController::GenerateCoroutineID() {
    int& id = LastId();
    // Wrapping by hand avoids signed overflow, which is undefined behaviour.
    id = id == INT_MAX ? INT_MIN : id + 1;
    return id;
}

void WaitingPanelController::StartWaiting(Callback callback, int frameCount) {
    Show();
    int id = GenerateCoroutineID();
    coroutines_[id] = StartRoutine(WaitFrames(id, frameCount, std::move(callback)));
}

void WaitingPanelController::StartWaiting(Callback callback, Check checkFunction) {
    Show();
    checkFunction_ = std::move(checkFunction);
    int id = GenerateCoroutineID();
    coroutines_[id] = StartRoutine(WaitCheck(id, std::move(callback)));
}

void WaitingPanelController::RemoveIDCoroutine(int id) {
    auto it = coroutines_.find(id);
    if (it == coroutines_.end()) return;
    coroutines_.erase(it);
    // Entries whose routine is no longer valid are dropped too, since they would keep the map from
    // emptying and the panel from hiding.
    std::erase_if(coroutines_, [](const auto& entry) { return !entry.second.IsValid(); });
    if (coroutines_.empty() && PanelWaiting) PanelWaiting->SetActive(false);
}

Engine::Routine WaitingPanelController::WaitFrames(int id, int frameCount, Callback callback) {
    // Started in frame 100 with a count of 3, the target is 103 and the wait finishes at the end
    // of that frame.
    int target = Engine::Time::FrameCount() + frameCount;
    // At least one wait happens even for a count of 0, so the caller can store the routine before
    // its ID is removed.
    co_await Engine::WaitForEndOfFrame();
    while (target != 0 && Engine::Time::FrameCount() < target) co_await Engine::WaitForEndOfFrame();
    RemoveIDCoroutine(id);
    if (callback) callback();
}

Engine::Routine WaitingPanelController::WaitCheck(int id, Callback callback) {
    co_await Engine::WaitForEndOfFrame();
    while (checkFunction_ && !checkFunction_()) co_await Engine::WaitForEndOfFrame();
    // Removal comes before the callback, so a callback that starts another wait shows the panel
    // again and it stays up.
    RemoveIDCoroutine(id);
    if (callback) callback();
}

}  // namespace Game::GlobalComponent::Quality
