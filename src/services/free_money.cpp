/*
 * Pays money and gems for rewarded videos. A give method requests a grant under the component's
 * code, and the shared completion event later makes each subscribed payer try Pay with its own
 * code, so a payer must still be enabled when the reward arrives. The two manager components also
 * offer help through HelpfullAdsManager and use a slow update to keep their button in step with
 * its readiness.
 */
#include "services/free_money.h"

#include "platform/ui.h"
#include "services/files_ads_manager.h"
#include "services/helpfull_ads_manager.h"
#include "services/rewarded_grant.h"
#include "ui/chest_box.h"
#include "ui/player_info_manager.h"

using Game::Character::PlayerInfoManager;

ENGINE_REGISTER(FreeMoney, { t.methods["GiveMoney"] = ENGINE_METHOD(FreeMoney, GiveMoney); });
ENGINE_REGISTER(FreeGems, {
    t.methods["GiveGems"] = ENGINE_METHOD(FreeGems, GiveGems);
    t.methods["GiveGems35"] = ENGINE_METHOD(FreeGems, GiveGems35);
});
ENGINE_REGISTER(FreeMoneyManager, {
    t.methods["ButtonClick"] = ENGINE_METHOD(FreeMoneyManager, ButtonClick);
    t.methods["GiveFreeGems"] = ENGINE_METHOD(FreeMoneyManager, GiveFreeGems);
});
ENGINE_REGISTER(FreeMoneyManagerImproved, {
    t.methods["ButtonClick"] = ENGINE_METHOD(FreeMoneyManagerImproved, ButtonClick);
    t.methods["GiveFreeGems"] = ENGINE_METHOD(FreeMoneyManagerImproved, GiveFreeGems);
});

namespace {
PlayerInfoManager* Economy() { return PlayerInfoManager::InstanceOrNull(); }
}  // namespace

void RewardedPayer::OnEnable() {
    // A second subscription would make one reward call OnRewardedDone twice, and listener_ could
    // remove only the later of the two handlers.
    if (listening_) return;
    listener_ = FilesAdsManager::onRewardedAdCompleted().AddFor(this, [this] { OnRewardedDone(); });
    listening_ = true;
}

void RewardedPayer::OnDisable() {
    if (!listening_) return;
    FilesAdsManager::onRewardedAdCompleted().Remove(listener_);
    listening_ = false;
}

// ---------------------------------------------------------------- FreeMoney

void FreeMoney::GiveMoney() { RewardedGrant::Request(Code, *this, Name()); }

void FreeMoney::OnRewardedDone() {
    RewardedGrant::Pay(Code, *this, [] {
        // The economy is looked up when the grant is paid, not when the video is requested; if
        // there is none, no money is added.
        if (auto* economy = Economy()) economy->AddMoney(Reward);
    });
}

// ---------------------------------------------------------------- FreeGems

void FreeGems::GiveGems() { RewardedGrant::Request(Code, *this, Name()); }
void FreeGems::GiveGems35() { RewardedGrant::Request(Code35, *this, Name()); }

void FreeGems::OnRewardedDone() {
    // Each test reads the code again, so one event pays at most one of them.
    if (RewardedGrant::Pay(Code, *this, [] {
            if (auto* economy = Economy()) economy->AddGems(Reward);
        }))
        return;
    RewardedGrant::Pay(Code35, *this, [] {
        if (auto* economy = Economy()) economy->AddGems(Reward35);
        // Set inside the payment, so requesting the video or paying the other code leaves the
        // chest flag unchanged.
        ChestBox::once() = true;
    });
}

// ---------------------------------------------------------------- FreeMoneyManager

void FreeMoneyManager::Fields(Engine::FieldVisitor& v) {
    v.Field("ByGems", ByGems);
    v.Field("MoneyButton", MoneyButton);
}

void FreeMoneyManager::Awake() {
    // The lambda calls the virtual SlowUpdate, so a derived manager's version runs even though the
    // updater is created here.
    slowUpdateProc_ = std::make_unique<Game::GlobalComponent::SlowUpdateProc>([this] { SlowUpdate(); }, 1.0f);
}

void FreeMoneyManager::FixedUpdate() {
    if (slowUpdateProc_) slowUpdateProc_->ProceedOnFixedUpdate();
}

float FreeMoneyManager::UpdateTime() const {
    HelpfullAdsManager* help = HelpfullAdsManager::Instance();
    return help ? help->HelpTimerLength : 0.0f;
}

void FreeMoneyManager::GiveFreeGems() { RewardedGrant::Request(Code, *this, Name()); }

void FreeMoneyManager::ButtonClick() {
    // The click only makes an offer and requests no grant under Code. An accepted free-gems offer
    // is paid in FilesAdsManager::OnRewarded, while OnRewardedDone here answers GiveFreeGems.
    if (HelpfullAdsManager* help = HelpfullAdsManager::Instance())
        help->OfferAssistance(ByGems ? HelpfullAdsType::FreeGems : HelpfullAdsType::FreeMoney);
}

void FreeMoneyManager::SlowUpdate() {
    HelpfullAdsManager* help = HelpfullAdsManager::Instance();
    bool ready = help && help->IsReady();
    // Comparing first means SetActive runs only on a change. Without a help manager ready is
    // false, so the button is hidden.
    if (Engine::GameObject* b = MoneyButton.Get(); b && b->ActiveSelf() != ready) b->SetActive(ready);
}

void FreeMoneyManager::OnRewardedDone() {
    RewardedGrant::Pay(Code, *this, [] {
        if (auto* economy = Economy()) economy->AddGems(Reward);
    });
}

// ---------------------------------------------------------------- FreeMoneyManagerImproved

void FreeMoneyManagerImproved::Fields(Engine::FieldVisitor& v) {
    FreeMoneyManager::Fields(v);
    v.Field("HideOnDeactivate", HideOnDeactivate);
}

void FreeMoneyManagerImproved::Awake() {
    // The base creates the slow updater; without this call FixedUpdate would do nothing and the
    // button would not be refreshed.
    FreeMoneyManager::Awake();
    if (Engine::GameObject* b = MoneyButton.Get()) {
        button = b->GetComponent<Engine::Button>();
        if (!button) button = b->GetComponentInChildren<Engine::Button>(true);
    }
}

void FreeMoneyManagerImproved::ButtonClick() {
    FreeMoneyManager::ButtonClick();
    // Blocks the button at once instead of waiting for the next slow update, which enables it
    // again when help is ready.
    if (HideOnDeactivate) {
        if (Engine::GameObject* b = MoneyButton.Get()) b->SetActive(false);
    } else if (Engine::Button* b = button.Get()) {
        b->SetInteractable(false);
    }
}

void FreeMoneyManagerImproved::SlowUpdate() {
    HelpfullAdsManager* help = HelpfullAdsManager::Instance();
    bool ready = help && help->IsReady();
    // Must switch the same property as ButtonClick, active state or interactability, or a clicked
    // button would stay blocked.
    if (HideOnDeactivate) {
        if (Engine::GameObject* b = MoneyButton.Get(); b && b->ActiveSelf() != ready) b->SetActive(ready);
    } else if (Engine::Button* b = button.Get()) {
        b->SetInteractable(ready);
    }
}
