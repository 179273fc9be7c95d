// The shop's counts of bought items, one table for gems and one for coins.
#pragma once

#include <cstdint>

class ShopManager {
public:
    // 0 for an item that is absent.
    static int32_t GetBIValue(int32_t id, bool inGems);
    static void SetBIValue(int32_t id, int32_t value, bool inGems);
    // Deletes the stored money key array "BoughtItemsKeys" and, unless
    // coinsOnly, the gem key array "GemsBoughtItemsKeys".
    static void ClearBI(bool coinsOnly);
};
