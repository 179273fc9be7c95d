// The highlights that lead the player to the shop, to an item in it and out of it again.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "ui/game_item.h"
#include "ui/game_item_fwd.h"

#include <vector>

class UIHighlightsManager : public Engine::Component, public Game::GlobalComponent::Singleton<UIHighlightsManager> {
public:
    // Highlights on the buttons that open the shop.
    std::vector<Engine::Ref<Engine::GameObject>> m_ShopButtons;
    Engine::Ref<Engine::GameObject> m_ExitShopButton;

    static UIHighlightsManager& Instance() { return RequireInstance("UIHighlightsManager is not initialized"); }
    static bool InstanceExist() { return HasInstance(); }

    void Awake() override { ForceInstance(this); }
    void Fields(Engine::FieldVisitor& v) override {
        v.Field("m_ShopButtons", m_ShopButtons);
        v.Field("m_ExitShopButton", m_ExitShopButton);
    }

    void SetTargetItem(GameItem* item) { targetItem = item; }
    GameItem* TargetItem() const { return targetItem.Get(); }
    void ActivateShopButtonsHighlights(bool on);
    void ActivateExitShopButtonsHighlights(bool on);

private:
    Engine::Ref<GameItem> targetItem;
};
