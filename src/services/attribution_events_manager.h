// Custom attribution events: one event token and one partner parameter each.
#pragma once

#include <string>

class AttributionEventsManager {
public:
    // The deployment's event tokens: six lower-case letters and digits.
    static std::string& buyweaponToken();

    // Sends the event with the parameter eventName = message, and logs them.
    static void CallCustomEvent(const std::string& eventToken, const std::string& eventName,
                                const std::string& message);
};
