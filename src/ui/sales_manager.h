// The daily sales: a few items drawn once a day, each with a percentage off.
// A new draw happens only when 24 whole hours have passed since the local
// midnight of the last one; the sales survive restarts.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Engine {
class Sprite;
}

namespace Game::Items {

class SalesManager : public Engine::Component, public GlobalComponent::Singleton<SalesManager> {
public:
    static constexpr int MaxDraws = 10000;

    bool DebugLog = false;
    // Badges for 10, 20 and 30 percent.
    std::vector<Engine::Ref<Engine::Sprite>> SalesSprites;
    int SalesCount = 2;
    std::vector<int> SalesValues{10, 20, 30};
    // File time of the last draw's local midnight.
    int64_t lastSalesUpdateTime = 0;
    bool inited = false;

    // Item ID to percent off.
    static std::map<int32_t, int32_t>& currentSales();
    // The stored manager, else the first one found in the scene.
    static SalesManager* Instance() { return InstanceOrFind(); }

    void Fields(Engine::FieldVisitor& v) override;

    void Init();
    // A new day draws and stores the sales; otherwise the stored ones are read.
    void UpdateSales();
    // Up to SalesCount items at a percent each, drawn by registry position from
    // 1 up, skipping owned, division, hidden and free items and repeats.
    std::map<int32_t, int32_t> DrawSales() const;
    // The percent off, 0 without a sale.
    float GetSale(int32_t id) const;
    // The percent off with its badge (none for a percent without one).
    int GetSale(int32_t id, Engine::Sprite*& badge) const;
};

}  // namespace Game::Items
