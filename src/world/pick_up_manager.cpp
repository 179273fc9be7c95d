#include "world/pick_up_manager.h"

#include "ui/game_item.h"

void PickUpManager::Awake() { ClaimInstance(this, false, Duplicate::Keep); }

void PickUpManager::Fields(Engine::FieldVisitor& v) {
    v.Field("HealthKitGameItem", HealthKitGameItem);
    v.Field("BodyArmorGameItem", BodyArmorGameItem);
}

ENGINE_REGISTER(PickUpManager, {});
