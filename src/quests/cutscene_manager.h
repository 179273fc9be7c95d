// A scripted sequence in which the player loses control while its actions
// play, ending through the caller's normal or forced callback.
#pragma once

#include "platform/engine.h"

#include <functional>

class CutsceneManager : public Engine::Component {
public:
    using Callback = std::function<void()>;

    // Starts the cutscene; one without frames ends at once, normally.
    void Init(Callback cb, Callback forcedCallback);
    bool Inited() const { return init; }

private:
    Callback callback;
    Callback fCallback;
    bool init = false;
};
