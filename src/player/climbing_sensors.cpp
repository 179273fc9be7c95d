/*
 * Reports from two forward rays whether the hero faces a wall or its top edge. CheckWall keeps its
 * grace state between calls: the budget counts checks, not seconds, so the caller's rate decides
 * how long a lost wall lasts. A jump off the wall silences both answers until the delayed
 * EnableSensors call.
 */
#include "player/climbing_sensors.h"

using Engine::Vector3;

void ClimbingSensors::Fields(Engine::FieldVisitor& v) {
    v.Field("RaycastLength", RaycastLength);
    v.Field("TopPoint", TopPoint);
    v.Field("BottomPoint", BottomPoint);
    v.Field("playerTransform", playerTransform);
    v.Field("HookLayerMask", HookLayerMask);
    v.Field("maxNoWallTick", maxNoWallTick);
    v.Field("disableTime", disableTime);
    v.Field("DrawDebug", DrawDebug);
}

void ClimbingSensors::CheckWall(bool& hasWall, bool& shouldClimbToTop) {
    float now = Engine::Time::TimeSinceStart();
    // A check long after the last one starts without grace.
    if (now - lastCheckTime > 0.5f) prevHasWall = false;
    if (disabled) {
        hasWall = shouldClimbToTop = false;
        prevHasWall = false;
        return;
    }
    const Engine::Transform* body = playerTransform.Get();
    Vector3 dir = body ? body->Forward() : transform().Forward();
    auto ray = [&](const Engine::Ref<Engine::Transform>& from) {
        const Engine::Transform* t = from.Get();
        return t && Engine::Physics::Raycast(t->Position(), dir, RaycastLength, HookLayerMask);
    };
    bool top = ray(TopPoint);
    bool bottom = ray(BottomPoint);
    shouldClimbToTop = bottom && !top;
    hasWall = top && bottom;
    // From a timer of 0 and a limit of 10, nine misses still report a wall and the tenth reports
    // none. During the grace both outputs can be true, when only the lower ray hits.
    if (!hasWall && prevHasWall) {
        if (++timer >= maxNoWallTick) {
            timer = 0;
            prevHasWall = false;
        } else {
            hasWall = true;
        }
    }
    prevHasWall = hasWall;
    lastCheckTime = now;
}

void ClimbingSensors::DisableSensorsForJumpOffTheWall() {
    disabled = true;
    // A second jump restarts the full wait; the earlier call would otherwise end it early.
    CancelInvoke("EnableSensors");
    Invoke("EnableSensors", disableTime);
}

ENGINE_REGISTER(ClimbingSensors, { t.methods["EnableSensors"] = ENGINE_METHOD(ClimbingSensors, EnableSensors); });
