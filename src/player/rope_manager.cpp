/*
 * Keeps the player's rope count in the preferences, shows it on the counters and trades rewarded
 * videos for more ropes. Start loads the count; TakeRope and AddRopes then change it within 0 to
 * MaxRopes, save it and redraw. When ropes run out, the panel's methods pause the game, request a
 * video and mark it as this manager's own, and only a reward arriving under that mark is paid.
 */
#include "player/rope_manager.h"

#include "core/gameplay_utils.h"
#include "platform/analytics.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "services/files_ads_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
Engine::Ref<RopeManager> current;
// The variable exists only so that its initializer registers the hook, which drops the manager at
// a runtime reset.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { current.Reset(); }), true);

// A remote number as a rope count: truncated, and inside the int range before
// the conversion (beyond it the conversion is undefined).
int RemoteCount(const char* key) {
    double v = Engine::Analytics::Shared().GetValue(key).DoubleValue();
    // Tested before the clamp, which would let NaN through to the conversion.
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
    return int(v);
}
}  // namespace

RopeManager* RopeManager::Instance() { return current.Get(); }

void RopeManager::Fields(Engine::FieldVisitor& v) {
    v.Field("m_ropesCounters", m_ropesCounters);
    v.Field("m_disabledRopesCounters", m_disabledRopesCounters);
    v.Field("m_notEnoughRopesPanel", m_notEnoughRopesPanel);
    v.Field("m_watchButtonText", m_watchButtonText);
    v.Field("m_ropeButtonsParent", m_ropeButtonsParent);
    v.Field("m_baseRopesQuantity", m_baseRopesQuantity);
}

void RopeManager::Awake() { current = this; }

int RopeManager::BaseRopeQuantity() { return RemoteCount(BaseQuantityKey); }
int RopeManager::RewardedRopeQuantity() { return RemoteCount(RewardedQuantityKey); }

void RopeManager::Start() {
    // Read, not written: the saved value changes only with the count.
    int count =
        Engine::Preferences::HasKey(QuantityKey) ? Engine::Preferences::GetInt(QuantityKey) : BaseRopeQuantity();
    // An out-of-range saved count is corrected in memory only: 150 is shown as 99 and stays 150 in
    // the preferences until the next change.
    m_ropesQuantity = std::clamp(count, 0, MaxRopes);
    if (Engine::Text* text = m_watchButtonText.Get()) {
        std::string label = WatchButtonFormat;
        // The format must contain "{0}", since replace throws when find returns no position; 3 is
        // the placeholder's length.
        label.replace(label.find("{0}"), 3, std::to_string(RewardedRopeQuantity()));
        text->SetText(label);
    }
    UpdateCounters();
}

void RopeManager::UpdateCounters() {
    std::string shown = std::to_string(m_ropesQuantity);
    for (auto& list : {&m_ropesCounters, &m_disabledRopesCounters})
        for (auto& counter : *list)
            if (Engine::Text* text = counter.Get()) text->SetText(shown);
}

void RopeManager::UpdateRopeValue() { Engine::Preferences::SetInt(QuantityKey, m_ropesQuantity); }

// Only a paid shot opens the free window, and free shots do not extend it: from 5 ropes, shots at
// 0, 1.5 and 2.5 seconds leave 4, 4 and 3. A count of 0 is not refused here; IsRopesEnough tells
// callers that.
void RopeManager::TakeRope() {
    if (!decreaseRope) return;
    m_ropesQuantity = std::max(0, m_ropesQuantity - 1);
    UpdateCounters();
    UpdateRopeValue();
    decreaseRope = false;
    CancelInvoke("EnableDecreaseRope");
    // Invoke finds the method by this string, so it must match the name registered at the end of
    // the file.
    Invoke("EnableDecreaseRope", FreeWindow);
}

void RopeManager::AddRopes(int n) {
    // Summed in a wider type because a remote reward can be as large as the int maximum, which
    // would overflow when added to the count.
    long long sum = (long long)m_ropesQuantity + n;
    m_ropesQuantity = int(std::clamp<long long>(sum, 0, MaxRopes));
    UpdateRopeValue();
    UpdateCounters();
}

void RopeManager::ShowThePanel() {
    if (Engine::GameObject* panel = m_notEnoughRopesPanel.Get()) panel->SetActive(true);
    // Only a pause made here is remembered, so ClosePanel does not resume a game that something
    // else had paused.
    if (!Game::GlobalComponent::GameplayUtils::OnPause()) {
        Game::GlobalComponent::GameplayUtils::PauseGame();
        pausedByPanel_ = true;
    }
}

void RopeManager::ClosePanel() {
    if (Engine::GameObject* panel = m_notEnoughRopesPanel.Get()) panel->SetActive(false);
    // Closed without a reward: a later video of another button pays no ropes.
    m_watchingRewaredVideo = false;
    if (pausedByPanel_) {
        Game::GlobalComponent::GameplayUtils::ResumeGame();
        pausedByPanel_ = false;
    }
}

void RopeManager::WatchVideo() {
    // Set before the request, so a reward reported during the call is still paid; withdrawn if no
    // video could be requested.
    m_watchingRewaredVideo = true;
    FilesAdsManager* ads = FilesAdsManager::instance();
    if (!ads || !ads->showRewardedVideoAd(gameObject().Name())) m_watchingRewaredVideo = false;
}

void RopeManager::OnRewardedDone() {
    if (!m_watchingRewaredVideo) return;
    AddRopes(RewardedRopeQuantity());
    // Cleared so that a repeated report for the same video pays nothing.
    m_watchingRewaredVideo = false;
    ClosePanel();
}

ENGINE_REGISTER(RopeManager, {
    t.methods["EnableDecreaseRope"] = ENGINE_METHOD(RopeManager, EnableDecreaseRope);
    t.methods["ShowThePanel"] = ENGINE_METHOD(RopeManager, ShowThePanel);
    t.methods["ClosePanel"] = ENGINE_METHOD(RopeManager, ClosePanel);
    t.methods["WatchVideo"] = ENGINE_METHOD(RopeManager, WatchVideo);
});
