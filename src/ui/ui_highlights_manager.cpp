/*
 * Switches the highlights on the shop's entry buttons and exit button on or off, skipping
 * references that resolve to no object.
 */
#include "ui/ui_highlights_manager.h"

#include "ui/game_item.h"

void UIHighlightsManager::ActivateShopButtonsHighlights(bool on) {
    for (const auto& button : m_ShopButtons)
        if (Engine::GameObject* b = button.Get()) b->SetActive(on);
}

void UIHighlightsManager::ActivateExitShopButtonsHighlights(bool on) {
    if (Engine::GameObject* b = m_ExitShopButton.Get()) b->SetActive(on);
}

ENGINE_REGISTER(UIHighlightsManager);
