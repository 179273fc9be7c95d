#include "world/pick_up_manager.h"

#include "ui/game_item.h"

PickUpManager* PickUpManager::Instance() {
    if (!instance) instance = Engine::FindObjectOfType<PickUpManager>();
    return instance.Get();
}

void PickUpManager::Awake() {
    if (!instance) instance = this;
}

void PickUpManager::Fields(Engine::FieldVisitor& v) {
    v.Field("HealthKitGameItem", HealthKitGameItem);
    v.Field("BodyArmorGameItem", BodyArmorGameItem);
}

ENGINE_REGISTER(PickUpManager, {});
