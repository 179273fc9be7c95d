#include "ui/loot_panel.h"

#include "core/gameplay_utils.h"
#include "world/pick_up.h"
#include "world/pick_up_manager.h"

namespace Game::UI {

void LootPanel::Open() {
    entries.clear();
    container = nullptr;
    open = true;
    gameObject().SetActive(true);
    GlobalComponent::GameplayUtils::PauseGame();
}

void LootPanel::CreateLootUI(PickUp* pickUp, HumanLoot* loot) {
    container = loot;
    if (pickUp && entries.size() < MaxEntries) entries.emplace_back(pickUp);
}

void LootPanel::Close() {
    if (!open) return;
    open = false;
    GlobalComponent::GameplayUtils::ResumeGame();
    // The container lists every drop; the panel only the first ones.
    std::vector<Engine::Ref<PickUp>> taken;
    if (HumanLoot* loot = container.Get()) {
        taken = loot->PickUps();
        loot->Clear();
    } else {
        taken = entries;
    }
    entries.clear();
    container = nullptr;
    // The touched pick-up is already back in the pool; it pays all the same.
    for (const auto& ref : taken)
        if (PickUp* p = ref.Get()) p->OnTake();
}

ENGINE_REGISTER(LootPanel);

}  // namespace Game::UI
