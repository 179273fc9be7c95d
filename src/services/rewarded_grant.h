// The link between a rewarded request and its grant. A button stores its grant
// code under "RewardNo" and asks for a video; every payer listens to the
// rewarded-completion event and pays when the stored code is its own. The code
// is armed only while the video its own request showed is on screen, and only
// for the requester, so a video that never played (or a code left by a kill)
// is paid by no later video of another button.
#pragma once

#include "platform/engine.h"

#include <functional>
#include <string>

class RewardedGrant {
public:
    static constexpr const char* Key = "RewardNo";
    // The code for nothing pending.
    static constexpr int Nothing = 5;

    // The stored code; 0 when missing.
    static int Stored();
    // Stores `code` and asks for a video with `where` as placement. The code is
    // armed for `requester` when a video shows; when none can be shown, the
    // show fails or the video closes, it is dropped (5 is stored). Returns
    // whether a video was shown.
    static bool Request(int code, const Engine::Component& requester, const std::string& where);
    // On a completion event: when `code` is stored and armed for `payer`, runs
    // `grant`, saves the economy, then stores 5; returns whether it paid. The
    // paid value reaches the save file before the mark is cleared, so a kill
    // in between neither loses nor repeats it.
    static bool Pay(int code, const Engine::Component& payer, const std::function<void()>& grant);
    // A grant code is waiting for the video its request showed.
    static bool Armed();
    // Stores 5 and writes the preferences.
    static void StoreNothing();
};
