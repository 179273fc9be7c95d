// The tasks authored only as chains: a loop counter, a combo, buying an item,
// a teleport; and the arena tutorial's step.
#include "player/player_interactions_manager.h"
#include "quests/qwest_tasks.h"
#include "quests/universal_reward.h"
#include "ui/game_item_kinds.h"
#include "ui/items_manager.h"
#include "ui/shop_manager.h"
#include "ui/ui_highlights_manager.h"

namespace Game::GlobalComponent::Qwest {

namespace {
const char* WeaponName(Game::Weapons::WeaponNameList weapon) { return Game::Weapons::WeaponNameText(weapon); }
}  // namespace

// ---------------------------------------------------------------- counter

void CounterTask::Init(Qwest* q) {
    CurrentQwest = q;
    checkedCount = 0;
}

// Each entry counts one lap. With TaskChecksCount 3, the first two entries go to ReturnTask and
// the third goes to NextTask, without the BaseTask start.
void CounterTask::TaskStart() {
    ++checkedCount;
    if (checkedCount == TaskChecksCount) {
        MoveQuestTo(NextTask);
        return;
    }
    BaseTask::TaskStart();
    MoveQuestTo(ReturnTask);
}

// ---------------------------------------------------------------- combo

void ComboTask::TaskStart() {
    BaseTask::TaskStart();
    // Drops a listener left from an earlier start, so that starting twice does not count a combo
    // twice.
    Unsubscribe();
    ComboManager* combos = ComboManager::Instance();
    if (!combos) return;
    // A weapon-dependent task hears the combos counted per weapon, the others the overall combo.
    auto& event = WeaponDependent ? combos->WeaponComboEvent : combos->OverallComboEvent;
    comboListener = event.Add([this](const ComboManager::ComboInfo& info) { CheckForComplite(info); });
    subscribed = combos;
}

void ComboTask::CheckForComplite(const ComboManager::ComboInfo& info) {
    ComboManager* combos = ComboManager::Instance();
    // A combo with another weapon clears the meter and leaves the record alone; Any accepts
    // whatever weapon is reported.
    if (WeaponDependent && RequiredWeapon != Game::Weapons::WeaponNameList::Any &&
        info.WeaponNameInList != RequiredWeapon) {
        if (combos) combos->UpdateComboMeter(0, "", true);
        return;
    }
    if (combos) combos->UpdateComboMeter(info.ComboMultiplier, WeaponName(info.WeaponNameInList), false);
    // Reacts to a new record alone. With RequiredComboCount 5 and a record of 4, a report of 5
    // moves the quest on, and a later 5 or 3 changes nothing.
    if (info.ComboMultiplier > maxComboAchieved) {
        maxComboAchieved = info.ComboMultiplier;
        if (maxComboAchieved == RequiredComboCount) MoveQuestTo(NextTask);
    }
}

std::string ComboTask::TaskStatus() {
    return TaskText + "\nMax combo achieved with " + WeaponName(RequiredWeapon) + ": X" +
           std::to_string(maxComboAchieved) + "/" + std::to_string(RequiredComboCount);
}

// Which event holds the listener is not recorded, so removal is tried on both. The fields are
// cleared even if the manager is gone, which makes a second call do nothing.
void ComboTask::Unsubscribe() {
    if (ComboManager* combos = subscribed.Get(); combos && comboListener) {
        combos->WeaponComboEvent.Remove(comboListener);
        combos->OverallComboEvent.Remove(comboListener);
    }
    subscribed = nullptr;
    comboListener = 0;
}

void ComboTask::Cancel() {
    BaseTask::Cancel();
    Unsubscribe();
    if (ComboManager* combos = ComboManager::InstanceOrNull()) combos->UpdateComboMeter(0, "", true);
}

void ComboTask::Finished() {
    BaseTask::Finished();
    Unsubscribe();
    if (ComboManager* combos = ComboManager::InstanceOrNull()) combos->UpdateComboMeter(0, "", true);
}

// ---------------------------------------------------------------- buy an item

void BuyGameItemTask::TaskStart() {
    // Starts the dialog itself: neither this method nor Finished calls the BaseTask version, so a
    // step added there does not reach this task.
    StartDialog(DialogData);
    ItemsManager* items = ItemsManager::Instance();
    GameItem* item = items ? items->GetItem(ItemID) : nullptr;
    targetItem = item;
    // An owned item limited to one piece cannot be bought again, so no purchase would ever
    // complete the task. It moves on before any money is given.
    if (item && ShopManager::BoughtAlredy(item) && item->ShopVariables.MaxAmount == 1) {
        MoveQuestTo(NextTask);
        return;
    }
    if (AddMoneyBeforeStartTask >= 1) UniversalReward::GiveMoney(AddMoneyBeforeStartTask, InGems);
    if (UIHighlightsManager::InstanceExist()) {
        UIHighlightsManager& highlights = UIHighlightsManager::Instance();
        highlights.SetTargetItem(item);
        highlights.ActivateShopButtonsHighlights(true);
    }
}

void BuyGameItemTask::BuyItemEvent(GameItem* item) {
    // Compares IDs, not pointers, so another object for the same item also counts.
    if (!item || item->ID != ItemID) return;
    HighlightsOff();
    MoveQuestTo(NextTask);
}

// Besides clearing the shop highlights and their target, this switches the exit buttons' highlight
// on, whether the task was completed or cancelled.
void BuyGameItemTask::HighlightsOff() {
    if (!UIHighlightsManager::InstanceExist()) return;
    UIHighlightsManager& highlights = UIHighlightsManager::Instance();
    highlights.ActivateShopButtonsHighlights(false);
    highlights.SetTargetItem(nullptr);
    highlights.ActivateExitShopButtonsHighlights(true);
}

void BuyGameItemTask::Cancel() {
    HighlightsOff();
    BaseTask::Cancel();
}

void BuyGameItemTask::Finished() {
    HighlightsOff();
    StartDialog(EndDialogData);
    Target = nullptr;
}

// ---------------------------------------------------------------- teleport

void TeleportPlayerToPositionTask::TaskStart() {
    BaseTask::TaskStart();
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    // The quest advances when the teleport reports success; otherwise this task stays the current
    // one.
    if (access && access->TeleportPlayerToPosition(targetPosition, targetRotarion)) MoveQuestTo(NextTask);
}

// ---------------------------------------------------------------- arena tutorial step

void ArenaTutorialTask::TaskStart() {
    // The event is static and outlives the task, so a listener from an earlier start is removed
    // before a new one is added.
    Unsubscribe();
    stateListener = ArenaTutorial::OnChangeState().Add([this](ArenaTutorial::TutorialState state) {
        if (state != State) return;
        Unsubscribe();
        MoveQuestTo(NextTask);
    });
}

void ArenaTutorialTask::Unsubscribe() {
    if (stateListener) ArenaTutorial::OnChangeState().Remove(stateListener);
    stateListener = 0;
}

void ArenaTutorialTask::Cancel() {
    Unsubscribe();
    BaseTask::Cancel();
}

void ArenaTutorialTask::Finished() {
    Unsubscribe();
    // Ending in a state other than the awaited one resets the tutorial. The listener is already
    // gone, so this task does not hear the reset.
    if (ArenaTutorial::State() != State) ArenaTutorial::SetState(ArenaTutorial::TutorialState::None);
    BaseTask::Finished();
}

}  // namespace Game::GlobalComponent::Qwest
