// What the game needs of the rewarded-help manager so far: its instance, the
// cooldown after an answer, and the offer of a help, which answers "not
// granted" while no rewarded video can be shown.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <cstdint>
#include <functional>

enum class HelpfullAdsType : int32_t {
    None = 0,
    Heal = 1,
    Time = 2,
    Stamina = 3,
    VehicleRepair = 4,
    Money = 5,
    Ammo = 6,
    FreeMoney = 7,
    FreeGems = 8,
    Ressurect = 15,
};

class HelpfullAdsManager : public Engine::Component, public Game::GlobalComponent::Singleton<HelpfullAdsManager> {
public:
    // Seconds after an answer before the next offer.
    float HelpTimerLength = 0;

    // Logs "HelpfullAdsManager is not initialized" and gives null when there is none.
    static HelpfullAdsManager* Instance();

    void Awake() override { ForceInstance(this); }
    void Fields(Engine::FieldVisitor& v) override { v.Field("HelpTimerLength", HelpTimerLength); }

    // Offers the help of that kind; the callback, when given, learns whether
    // it was granted.
    void OfferAssistance(HelpfullAdsType kind, const std::function<void(bool)>& result = {});
};
