/*
 * Turns dialog text or a Dialog into a queue entry; the text overload parses first, then shares
 * the duplicate check by DialogName.
 */
#include "quests/dialog_manager.h"

#include "core/zarpo_serializier.h"

namespace Game::DialogSystem {

void DialogManager::StartDialog(std::string_view jsonFileText) {
    StartDialog(GlobalComponent::ZarpoSerializier::JSONDeserialize<Dialog>(jsonFileText));
}

void DialogManager::StartDialog(const Dialog& dialog) {
    for (const Dialog& queued : queue)
        if (queued.DialogName == dialog.DialogName) return;
    queue.push_back(dialog);
}

ENGINE_REGISTER(DialogManager);

}  // namespace Game::DialogSystem
