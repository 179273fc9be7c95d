/*
 * Shows quest state to the player and turns HUD input into calls on the hub. A starting quest
 * reaches the timer through StartCountdown or StartQuest; FixedUpdate then lowers the time and
 * reports a failure to the hub, and EndCountdown clears the timer's state. A completed quest sets
 * itself as the panel's mission before it asks for the reward lines, and closing the panel raises
 * that quest's event. The quest list takes its content from the hub's ActiveQwests and
 * MarkedQwest, so it has to be refreshed after either changes.
 */
#include "quests/qwest_hud.h"

#include "core/gameplay_utils.h"
#include "core/pool_manager.h"
#include "platform/ui.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "quests/game_event_manager.h"
#include "quests/qwest.h"
#include "quests/qwest_profile.h"
#include "quests/universal_reward.h"
#include "services/helpfull_ads_manager.h"
#include "ui/game_item.h"
#include "ui/in_game_log_manager.h"
#include "ui/player_info_manager.h"

#include <cmath>
#include <cstdio>

namespace Game::GlobalComponent::Qwest {

namespace {
void SetCancelButton(bool active) {
    // Without a hub or a button the call does nothing, so quests can run in a scene that lacks
    // this part of the HUD.
    if (GameEventManager* hub = GameEventManager::InstanceOrNull())
        if (Engine::GameObject* button = hub->QuestCancelBtn.Get()) button->SetActive(active);
}
}  // namespace

// ---------------------------------------------------------------- timer

void QwestTimerManager::Fields(Engine::FieldVisitor& v) { v.Field("TimerText", TimerText); }

std::string QwestTimerManager::TimerTextOf(float seconds) {
    // A value just below zero shows as zero for the one step before the quest fails.
    float t = seconds > 0 ? seconds : 0;
    // Both parts are rounded down: 125.7 seconds give 2 minutes and 5 seconds, shown as "02:05".
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(std::floor(t / 60)),
                  static_cast<int>(std::floor(std::fmod(t, 60.0f))));
    return text;
}

void QwestTimerManager::RefreshText() {
    float t = currentTimerValue > 0 ? currentTimerValue : 0;
    float minutes = std::floor(t / 60);
    float seconds = std::floor(std::fmod(t, 60.0f));
    // FixedUpdate calls this on every step, but the text is set only when a shown digit changes.
    // The check for an empty text matters after EndCountdown, which zeroes the displayed values: a
    // new value of 0.4 also gives 0 and 0, yet the blank text must still be filled.
    if (minutes == displayedMin && seconds == displayedSec && TimerText && !TimerText->GetText().empty()) return;
    displayedMin = minutes;
    displayedSec = seconds;
    if (Engine::Text* text = TimerText.Get()) text->SetText(TimerTextOf(currentTimerValue));
}

void QwestTimerManager::StartCountdown(float timerValue, Qwest* qwest) {
    // The maximum keeps the starting limit; time added later doesn't raise it.
    currentTimerValue = maxTimerValue = timerValue;
    countdown = true;
    currentQwest = qwest;
    // The text is filled before its object is turned on, so it appears with the new time.
    RefreshText();
    if (Engine::Text* text = TimerText.Get()) text->gameObject().SetActive(true);
    SetCancelButton(true);
}

void QwestTimerManager::StartQuest(Qwest* qwest) {
    // Only the quest for the cancel button is remembered; the time, the countdown flag and the
    // text stay as they are.
    currentQwest = qwest;
    SetCancelButton(true);
}

void QwestTimerManager::EndCountdown() {
    countdown = false;
    if (Engine::Text* text = TimerText.Get()) {
        text->SetText("");
        text->gameObject().SetActive(false);
    }
    // Clearing the quest as well means that a later QwestCanceled for it finds no match. The
    // cancel button is not touched here; CancelQuest hides it itself.
    currentTimerValue = 0;
    currentQwest = nullptr;
    displayedMin = displayedSec = 0;
}

void QwestTimerManager::AddAdditionalTimeOfProcentMaxTime(float procent) {
    // The argument is a fraction, not a number of percent: 0.25 with a limit of 120 seconds adds
    // 30. The message shows whole seconds, with the rest cut off.
    float amount = maxTimerValue * procent;
    currentTimerValue += amount;
    InGameLogManager::Instance().RegisterNewMessage(MessageType::AddQuestTime,
                                                    std::to_string(static_cast<int>(amount)));
}

void QwestTimerManager::QwestCanceled(Qwest* qwest) {
    // Other quests may be cancelled while one is being timed, and they must not stop its
    // countdown.
    if (qwest == currentQwest) EndCountdown();
}

void QwestTimerManager::CancelQuest() {
    // Read first, because EndCountdown clears currentQwest. That call also runs for a quest
    // without a time limit, which makes the timer forget it.
    Qwest* quest = currentQwest;
    GameEventManager::Instance().HardQuestFailed(quest);
    EndCountdown();
    SetCancelButton(false);
}

void QwestTimerManager::FixedUpdate() {
    if (!countdown) return;
    // The step that takes the value to zero or below still ends in this branch. The failure comes
    // on the next step, so time added in between, for instance by the help offered below, can
    // still save the quest.
    if (currentTimerValue > 0) {
        currentTimerValue -= Engine::Time::DeltaTime();
        // Every step under the last seconds: the help manager decides what to show.
        if (currentTimerValue < HelpOfferTime)
            if (HelpfullAdsManager* help = HelpfullAdsManager::InstanceOrNull())
                help->OfferAssistance(HelpfullAdsType::Time, nullptr);
        RefreshText();
        return;
    }
    // The hub is told before EndCountdown clears the quest and hides the text.
    Qwest* quest = currentQwest;
    GameEventManager::Instance().QwestFailed(quest);
    EndCountdown();
}

// ---------------------------------------------------------------- completion panel

void QwestCompleteLineContent::Fields(Engine::FieldVisitor& v) {
    v.Field("ImageSample", ImageSample);
    v.Field("TextSample", TextSample);
}

void QwestCompletePanel::Fields(Engine::FieldVisitor& v) {
    v.Field("DeactivateDelay", DeactivateDelay);
    v.Field("FadeGroup", FadeGroup);
    v.Field("MissionCompletePanel", MissionCompletePanel);
    v.Field("ContentContainer", ContentContainer);
    v.Field("LineWithTextSample", LineWithTextSample);
    v.Field("LineWithImageSample", LineWithImageSample);
    v.Field("HeaderText", HeaderText);
}

QwestCompleteLineContent* QwestCompletePanel::NewLine(QwestCompleteLineContent* sample) {
    PoolManager* pool = PoolManager::InstanceOrNull();
    // A null result means that no line can be drawn; the callers then keep only their entry in
    // lines.
    if (!sample || !pool) return nullptr;
    QwestCompleteLineContent* line = pool->GetFromPool(sample);
    if (line) {
        line->transform().SetParent(ContentContainer.Get(), false);
        // A pooled line may come back with another scale, so it is reset after the new parent is
        // set.
        line->transform().SetLocalScale(Engine::Vector3::One());
    }
    return line;
}

void QwestCompletePanel::AddTextInfo(const std::string& text, Engine::Color color) {
    // Recorded before the visible line is made, so Lines() is complete even without a pool or a
    // template.
    lines.push_back(Line{text, color, {}});
    if (QwestCompleteLineContent* line = NewLine(LineWithTextSample.Get()))
        if (Engine::Text* t = line->TextSample.Get()) {
            t->SetText(text);
            t->SetColor(color);
        }
}

void QwestCompletePanel::AddImageInfo(Engine::Sprite* image) {
    lines.push_back(Line{"", Engine::Color::White(), image});
    if (QwestCompleteLineContent* line = NewLine(LineWithImageSample.Get()))
        if (Engine::Image* i = line->ImageSample.Get()) i->SetSprite(image);
}

void QwestCompletePanel::ShowCompletedQwestInfo(const std::string& headerMessage, const UniversalReward& reward) {
    // Nothing is touched for an empty reward: the panel stays as it was and the game is not
    // paused.
    if (!reward.IsHaveReward()) return;
    if (Engine::GameObject* panel = MissionCompletePanel.Get()) panel->SetActive(true);
    header = headerMessage;
    if (Engine::Text* text = HeaderText.Get()) text->SetText(headerMessage);
    lines.clear();
    // From a snapshot: a child that is no pooled line stays, and the lines
    // after it go back all the same.
    if (Engine::Transform* container = ContentContainer.Get())
        if (PoolManager* pool = PoolManager::InstanceOrNull()) {
            std::vector<Engine::Transform*> children = container->Children();
            for (Engine::Transform* child : children) pool->ReturnToPool(child->GetGameObject());
        }

    // Money takes one of three forms. A transformer player sees it as EXP, and only with a VIP
    // level other than 0; at level 0 there is no line for it. For other players RewardInGems
    // chooses between gems, printed as the plain number, and money, printed through AmountText.
    if (reward.MoneyReward > 0) {
        PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
        Player* hero = access ? access->Player() : nullptr;
        if (hero && hero->IsTransformer) {
            if (Character::PlayerInfoManager::VipLevel() != 0)
                AddTextInfo("+" + UniversalReward::AmountText(reward.MoneyReward, false) + " EXP!",
                            Engine::Color::White());
        } else if (reward.RewardInGems) {
            AddTextInfo("+" + std::to_string(reward.MoneyReward) + " gems!", Engine::Color::White());
        } else {
            AddTextInfo("+" + UniversalReward::AmountText(reward.MoneyReward, false) + " money!",
                        Engine::Color::White());
        }
    }
    if (reward.ExperienceReward > 0)
        AddTextInfo("+" + UniversalReward::AmountText(reward.ExperienceReward, true) + " EXP!", Engine::Color::White());
    if (GameItem* item = reward.RewardItem()) AddImageInfo(item->ShopVariables.ItemIcon.Get());
    // The sign of the change picks the prefix and the colour, and the size is not shown: +5 and
    // +20 give the same line. A change of 0 adds none.
    for (const FactionRelationReward& relation : reward.RelationRewards) {
        if (relation.ChangeRelationValue > 0)
            AddTextInfo(std::string("+") + NameOf(relation.Faction) + " respect", Engine::Color::Green());
        else if (relation.ChangeRelationValue < 0)
            AddTextInfo(std::string("-") + NameOf(relation.Faction) + " respect", Engine::Color::Red());
    }
    // Pauses only when nobody else has, and the flag remembers it, so that Hide resumes no pause
    // that belongs to another screen.
    if (!GameplayUtils::OnPause()) {
        GameplayUtils::PauseGame();
        timeWasFreezed = true;
    }
    rewardShow = true;
}

void QwestCompletePanel::Update() {
    // If the game was already paused when the reward appeared, the panel took no pause of its own.
    // Once that other pause ends, the panel takes one here, so play doesn't go on behind an open
    // reward.
    if (rewardShow && !timeWasFreezed && !GameplayUtils::OnPause()) {
        GameplayUtils::PauseGame();
        timeWasFreezed = true;
    }
}

void QwestCompletePanel::Hide() {
    if (timeWasFreezed) {
        GameplayUtils::ResumeGame();
        timeWasFreezed = false;
    }
    if (Engine::GameObject* panel = MissionCompletePanel.Get()) panel->SetActive(false);
    rewardShow = false;
}

void QwestCompletePanel::HideQwestInfo() {
    // Hiding comes first, so listeners run with the panel closed and the panel's own pause lifted,
    // and one that opens the panel again is not undone by this call.
    Hide();
    if (m_currentQuest && m_currentQuest->OnCompleted.HasListeners()) m_currentQuest->OnCompleted.Raise();
}

// ---------------------------------------------------------------- quest list

void QwestUIRecord::RecordClick() {
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    // A row without a quest ignores the click; Refresh leaves rows in that state when there are
    // fewer quests than rows.
    if (!Qwest || !hub || !hub->TaskSelectionAvailable()) return;
    hub->MarkedQwest = Qwest;
    hub->RefreshQwestArrow();
    // The list is rebuilt so that the mark sprite moves from the old row to this one.
    if (QwestPanelManager* list = GetComponentInParent<QwestPanelManager>()) list->Refresh();
}

void QwestUIRecord::CancelQwest() {
    if (!Qwest) return;
    ::Game::GlobalComponent::Qwest::Qwest* quest = Qwest;
    // The countdown is ended only if it belongs to this quest; abandoning another quest leaves the
    // timer running.
    if (QwestTimerManager* timer = QwestTimerManager::InstanceOrNull(); timer && timer->currentQwest == quest)
        timer->EndCountdown();
    GameEventManager::Instance().QwestFailed(quest);
    // The failure is reported first, so the list is rebuilt from the hub's state after it.
    if (QwestPanelManager* list = GetComponentInParent<QwestPanelManager>()) list->Refresh();
}

void QwestPanelManager::Fields(Engine::FieldVisitor& v) {
    v.Field("markSprite", markSprite);
    v.Field("defaultSprite", defaultSprite);
    v.Field("Records", Records);
}

void QwestPanelManager::Refresh() {
    GameEventManager* hub = GameEventManager::InstanceOrNull();
    if (!hub) return;
    // All rows are emptied first, so a row that gets no quest below can't keep a pointer to one
    // that has ended.
    for (const auto& ref : Records)
        if (QwestUIRecord* row = ref.Get()) {
            row->gameObject().SetActive(false);
            row->Qwest = nullptr;
        }
    const std::vector<::Game::GlobalComponent::Qwest::Qwest*>& active = hub->ActiveQwests;
    // The index counts rows from 1, so quest i - 1 goes to row i. With 4 records and 5 quests,
    // rows 1 to 3 are filled and the loop stops at i = 4, warning of 5 quests and rows for 3.
    for (size_t i = 1; i <= active.size(); ++i) {
        if (i >= Records.size()) {
            if (!warnedRows) {
                warnedRows = true;
                Engine::Debug::LogWarning("QwestPanelManager: " + std::to_string(active.size()) +
                                          " active quests, rows for " + std::to_string(Records.size() - 1) +
                                          "; the others are not listed");
            }
            break;
        }
        QwestUIRecord* row = Records[i].Get();
        // A missing row also drops the quest of that position; later quests don't move up.
        if (!row) continue;
        row->gameObject().SetActive(true);
        row->Qwest = active[i - 1];
        if (Engine::Text* text = row->GetComponentInChildren<Engine::Text>())
            text->SetText(row->Qwest->GetQwestStatus());
    }
    if (!Records.empty())
        if (QwestUIRecord* none = Records[0].Get()) none->gameObject().SetActive(active.empty());
    for (const auto& ref : Records) {
        QwestUIRecord* row = ref.Get();
        // Row 0 is passed over here as well, since it never gets a quest.
        if (!row || !row->Qwest) continue;
        if (Engine::Image* image = row->GetComponent<Engine::Image>())
            image->SetSprite(row->Qwest == hub->MarkedQwest ? markSprite.Get() : defaultSprite.Get());
    }
}

// ---------------------------------------------------------------- arrow toggle

void QwestArrowToggle::OnEnable() {
    // Set without notifying, so that showing the saved value doesn't count as a change made by the
    // player.
    if (Engine::Toggle* toggle = GetComponent<Engine::Toggle>())
        toggle->SetIsOnWithoutNotify(QwestProfile::QwestArrow());
}

void QwestArrowToggle::Toggle(bool isChecked) {
    // Saved before the arrow is refreshed, so a refresh that reads the setting finds the new
    // value.
    QwestProfile::SetQwestArrow(isChecked);
    if (GameEventManager* hub = GameEventManager::InstanceOrNull()) hub->RefreshQwestArrow();
}

// The key is the text by which the method is looked up, so it must stay the same if the C++ method
// is renamed.
ENGINE_REGISTER(QwestTimerManager, { t.methods["CancelQuest"] = ENGINE_METHOD(QwestTimerManager, CancelQuest); });
ENGINE_REGISTER(QwestCompleteLineContent);
ENGINE_REGISTER(QwestCompletePanel, { t.methods["HideQwestInfo"] = ENGINE_METHOD(QwestCompletePanel, HideQwestInfo); });
ENGINE_REGISTER(QwestUIRecord, {
    t.methods["RecordClick"] = ENGINE_METHOD(QwestUIRecord, RecordClick);
    t.methods["CancelQwest"] = ENGINE_METHOD(QwestUIRecord, CancelQwest);
});
ENGINE_REGISTER(QwestPanelManager, { t.methods["Refresh"] = ENGINE_METHOD(QwestPanelManager, Refresh); });
ENGINE_REGISTER(QwestArrowToggle, {
    t.methodsWithArg["Toggle"] = [](Engine::Component& c, const Engine::Json::Value& on) {
        // Only a JSON true switches the arrow on; a value of another type counts as off.
        static_cast<QwestArrowToggle&>(c).Toggle(on.is_boolean() && on.get<bool>());
    };
});

}  // namespace Game::GlobalComponent::Qwest
