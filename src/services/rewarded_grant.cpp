/*
 * Ties one pending grant code to the component that asked for it. Request stores the code, arms it
 * and shows the video; Pay runs the grant when the stored code, the armed code and the requester
 * agree; Drop clears whatever is still armed when the result resolves. The stored code lives in
 * the preferences, the armed state in process memory.
 */
#include "services/rewarded_grant.h"

#include "platform/storage.h"
#include "services/files_ads_manager.h"
#include "ui/player_info_manager.h"

namespace {

struct Pending {
    int code = 0;
    Engine::Ref<Engine::Component> requester;
    bool armed = false;
};

Pending& State() {
    static Pending pending;
    // The comma expression runs once, on the first call, so the hook is registered a single time.
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { pending = Pending{}; }), true);
    (void)resetRegistered;
    return pending;
}

void Drop() {
    Pending& pending = State();
    // Pay disarms before it grants, so a paid request ends here and is not dropped again.
    if (!pending.armed) return;
    pending = Pending{};
    RewardedGrant::StoreNothing();
}

}  // namespace

int RewardedGrant::Stored() { return Engine::Preferences::GetInt(Key, 0); }

bool RewardedGrant::Armed() { return State().armed; }

void RewardedGrant::StoreNothing() {
    Engine::Preferences::SetInt(Key, Nothing);
    Engine::Preferences::Save();
}

bool RewardedGrant::Request(int code, const Engine::Component& requester, const std::string& where) {
    Engine::Preferences::SetInt(Key, code);
    FilesAdsManager* ads = FilesAdsManager::instance();
    if (!ads) {
        State() = Pending{};
        StoreNothing();
        return false;
    }
    // Armed before the show call, so an outcome that arrives during that call already finds its
    // request.
    Pending& pending = State();
    pending.code = code;
    pending.requester = const_cast<Engine::Component*>(&requester);
    pending.armed = true;
    // The result slot hears this request's video only; whatever the outcome,
    // a code still armed when it resolves was not paid and is dropped.
    ads->AwaitRewardedResult([](AdsResult) { Drop(); });
    return ads->showRewardedVideoAd(where);
}

bool RewardedGrant::Pay(int code, const Engine::Component& payer, const std::function<void()>& grant) {
    if (Stored() != code) return false;
    Pending& pending = State();
    if (!pending.armed || pending.code != code || pending.requester.Get() != &payer) return false;
    // Disarmed before the grant runs, so a nested completion inside the grant cannot pay a second
    // time.
    pending = Pending{};
    grant();
    // Grants below the economy's save threshold would die in a kill.
    if (auto* economy = Game::Character::PlayerInfoManager::InstanceOrNull()) economy->SaveAllInfoValues();
    StoreNothing();
    return true;
}
