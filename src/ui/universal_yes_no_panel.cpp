#include "ui/universal_yes_no_panel.h"

#include "core/gameplay_utils.h"
#include "platform/ui.h"
#include "player/player.h"
#include "player/player_manager.h"

namespace Game::UI {

using GlobalComponent::GameplayUtils;

bool& UniversalYesNoPanel::CanShow() {
    static bool canShow = true;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { canShow = true; }), true);
    (void)resetRegistered;
    return canShow;
}

void UniversalYesNoPanel::Fields(Engine::FieldVisitor& v) {
    v.Field("Content", Content);
    v.Field("HeaderContent", HeaderContent);
    v.Field("HeaderText", HeaderText);
    v.Field("MessageText", MessageText);
    v.Field("YesButton", YesButton);
    v.Field("NoButton", NoButton);
    v.Field("yesSprite", yesSprite);
    v.Field("noSprite", noSprite);
    v.Field("ShowAdsSprite", ShowAdsSprite);
    v.Field("LoseMoneySprite", LoseMoneySprite);
}

void UniversalYesNoPanel::DisplayOffer(std::optional<std::string> header, const std::string& message,
                                       Action onYesAction, Action onNoAction, bool disableYesBitton) {
    if (Engine::GameObject* row = HeaderContent.Get()) row->SetActive(header.has_value());
    if (header)
        if (Engine::Text* text = HeaderText.Get()) text->SetText(*header);
    if (Engine::Text* text = MessageText.Get()) text->SetText(message);
    currentYesAction = std::move(onYesAction);
    currentNoAction = std::move(onNoAction);
    if (Engine::Button* yes = YesButton.Get()) yes->SetInteractable(!disableYesBitton);
    SetRequedSprites();
    if (CanShow()) {
        // Shown now: a question still waiting would show again after this one is answered.
        StopWaiting();
        Show();
    } else if (!Waiting()) {
        pendingShow = StartRoutine(ShowWhenAllowed());
    }
}

void UniversalYesNoPanel::DisplayOffer(const std::string& message, Action onYesAction) {
    DisplayOffer(std::nullopt, message, std::move(onYesAction), nullptr, false);
}

Engine::Routine UniversalYesNoPanel::ShowWhenAllowed() {
    // Checked every frame, also while the game is paused.
    while (!CanShow()) co_await Engine::NextFrame();
    Show();
}

void UniversalYesNoPanel::StopWaiting() {
    if (Waiting()) StopRoutine(pendingShow);
    pendingShow = {};
}

void UniversalYesNoPanel::Show() {
    if (Engine::GameObject* content = Content.Get()) content->SetActive(true);
    if (!GameplayUtils::OnPause()) {
        GameplayUtils::PauseGame();
        timeWasFrozen = true;
    }
}

bool UniversalYesNoPanel::Shown() const {
    const Engine::GameObject* content = Content.Get();
    return content && content->ActiveSelf();
}

void UniversalYesNoPanel::YesClick() {
    // A copy: the callback may ask the next question, which replaces the stored one.
    if (Action action = currentYesAction) action();
    HidePanel();
}

void UniversalYesNoPanel::NoClick() {
    if (Action action = currentNoAction) action();
    HidePanel();
}

void UniversalYesNoPanel::HidePanel() {
    StopWaiting();
    if (timeWasFrozen) GameplayUtils::ResumeGame();
    if (Engine::GameObject* content = Content.Get()) content->SetActive(false);
    currentYesAction = nullptr;
    currentNoAction = nullptr;
    timeWasFrozen = false;
}

void UniversalYesNoPanel::SetRequedSprites() {
    PlayerManager* players = PlayerManager::Instance();
    ::Player* player = players ? players->Player() : nullptr;
    if (player && player->Dead)
        SetAdsOrMoneySprites();
    else
        SetDefaultSprites();
}

namespace {
void SetButtonSprite(Engine::Button* button, Engine::Sprite* sprite) {
    if (!button) return;
    if (auto* image = button->GetComponent<Engine::Image>()) image->SetSprite(sprite);
}
}  // namespace

void UniversalYesNoPanel::SetAdsOrMoneySprites() {
    SetButtonSprite(YesButton.Get(), ShowAdsSprite.Get());
    SetButtonSprite(NoButton.Get(), LoseMoneySprite.Get());
}

void UniversalYesNoPanel::SetDefaultSprites() {
    SetButtonSprite(YesButton.Get(), yesSprite.Get());
    SetButtonSprite(NoButton.Get(), noSprite.Get());
}

ENGINE_REGISTER(UniversalYesNoPanel, {
    t.methods["YesClick"] = ENGINE_METHOD(UniversalYesNoPanel, YesClick);
    t.methods["NoClick"] = ENGINE_METHOD(UniversalYesNoPanel, NoClick);
    t.methods["HidePanel"] = ENGINE_METHOD(UniversalYesNoPanel, HidePanel);
});

}  // namespace Game::UI
