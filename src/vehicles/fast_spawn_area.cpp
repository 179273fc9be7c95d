/*
 * Keeps one time stamp, shared by all zones, of the player's last stay inside any of them.
 */
#include "vehicles/fast_spawn_area.h"

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/time.h"

void FastSpawnArea::Awake() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        Engine::Runtime::AddResetHook([] { lastTimeTriggerStay = 0; });
    }
}

void FastSpawnArea::OnTriggerStay(Engine::Collider& other) {
    if (DebugLog) Engine::Debug::Log(other.gameObject().Name());
    if (other.gameObject().Tag() != "Player") return;
    if (DebugLog) Engine::Debug::Log("Игрок в зоне.");
    lastTimeTriggerStay = Engine::Time::TimeSinceStart();
}

bool FastSpawnArea::PlayerInArea() {
    // A stamp of 10.0 counts until just before 11.0; the zero test keeps the first second of
    // running from passing as a visit.
    return lastTimeTriggerStay != 0 && Engine::Time::TimeSinceStart() - lastTimeTriggerStay < dt;
}

ENGINE_REGISTER(FastSpawnArea);
