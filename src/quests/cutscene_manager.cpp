#include "quests/cutscene_manager.h"

void CutsceneManager::Init(Callback cb, Callback forcedCallback) {
    callback = std::move(cb);
    fCallback = std::move(forcedCallback);
    // Without frames there is nothing to play: the normal end, at once.
    init = false;
    if (callback) callback();
}

ENGINE_REGISTER(CutsceneManager);
