#include "player/surface_sensor.h"

#include "core/game_manager.h"

#include <string>

int WaterSensor::WaterLayerNumber = -1;

namespace {
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { WaterSensor::WaterLayerNumber = -1; }), true);
}

void WaterSensor::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("sensorCollider", sensorCollider);
}

void WaterSensor::Awake() {
    if (!sensorCollider) sensorCollider = GetComponent<Engine::Collider>();
    WaterLayerNumber = Engine::LayerMask::NameToLayer("Water");
}

void WaterSensor::Start() { gameIsStarted = true; }

void WaterSensor::OnEnable() {
    if (DebugLog && Game::GlobalComponent::GameManager::ShowDebugs) Engine::Debug::Log("Сенсор воды проснулся.");
}

void WaterSensor::Init() { CheckSurface(); }

void WaterSensor::Reset() {
    waterTriggersCount = 0;
    waterHeight = defaultSurfaceHeight;
    lastEnteredTrigger = nullptr;
    currSurfaceStatePack.SetTypePack(false, false, false);
}

void WaterSensor::FixedUpdate() { CheckSurface(); }

void WaterSensor::CheckSurface() { currSurfaceStatePack.InWater = waterTriggersCount > 0; }

void WaterSensor::OnTriggerEnter(Engine::Collider& other) {
    if (WaterLayerNumber < 0 || other.gameObject().Layer() != WaterLayerNumber) return;
    if (lastEnteredTrigger.Get() == &other) return;
    waterHeight = other.transform().Position().y;
    lastEnteredTrigger = &other;
    ++waterTriggersCount;
    if (DebugLog)
        Engine::Debug::Log("Вошел в триггер: " + std::to_string(waterTriggersCount) + " " + other.gameObject().Name());
}

void WaterSensor::OnTriggerExit(Engine::Collider& other) {
    if (WaterLayerNumber < 0 || other.gameObject().Layer() != WaterLayerNumber) return;
    if (lastEnteredTrigger.Get() == &other) lastEnteredTrigger = nullptr;
    if (waterTriggersCount > 0) --waterTriggersCount;
    if (DebugLog && Game::GlobalComponent::GameManager::ShowDebugs)
        Engine::Debug::Log("Вышел из триггера: " + std::to_string(waterTriggersCount));
}

ENGINE_REGISTER(WaterSensor);
