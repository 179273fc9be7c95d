// The shop's counts of bought items, one table for gems and one for coins,
// kept in the typed profile store, and giving an item.
#pragma once

#include <cstdint>

class GameItem;

class ShopManager {
public:
    // Whether the table chosen by the item's gemPrice flag holds its ID.
    static bool BoughtAlredy(const GameItem* item);
    // Adds PerStackAmount to the item's count (a single-copy item already
    // owned is left alone), runs its OnBuy and saves the tables.
    static void Give(GameItem* item, bool onBuy);
    // Loads the tables on first use; 0 for an item that is absent.
    static int32_t GetBIValue(int32_t id, bool inGems);
    // Stores the count and saves the tables (four arrays "BoughtItemsKeys",
    // "BoughtItemsValues", "GemsBoughtItemsKeys", "GemsBoughtItemsValues").
    static void SetBIValue(int32_t id, int32_t value, bool inGems);
    // Deletes the stored money key array "BoughtItemsKeys" and, unless
    // coinsOnly, the gem key array "GemsBoughtItemsKeys".
    static void ClearBI(bool coinsOnly);
};
