/*
 * Holds the claim flag in a function static that the runtime's reset hook clears.
 */
#include "ui/chest_box.h"

ENGINE_REGISTER(ChestBox);

bool& ChestBox::once() {
    static bool flag = false;
    static const bool resetRegistered = (Engine::Runtime::AddResetHook([] { flag = false; }), true);
    (void)resetRegistered;
    return flag;
}
