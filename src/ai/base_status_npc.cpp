#include "ai/base_status_npc.h"

void SpecificNPCLinks::Fields(Engine::FieldVisitor& v) {
    v.Field("SmartActionType", SmartActionType);
    v.Field("SmartSprintTime", SmartSprintTime);
}

void BaseNPC::OnAlarm(HitEntity*) {}

void BaseNPC::Fields(Engine::FieldVisitor& v) {
    v.Field("SpecificNpcLinks", SpecificNpcLinks);
    v.Field("QuietControllerType", QuietControllerType);
}

void BaseStatusNPC::Awake() {
    HitEntity::Awake();
    BaseNPC = GetComponent<::BaseNPC>();
}

void BaseStatusNPC::Init() { Initialization(true); }

void BaseStatusNPC::DeInit() {}

void BaseStatusNPC::OnStatusAlarm(HitEntity* disturber) {
    if (::BaseNPC* npc = BaseNPC.Get()) npc->OnAlarm(disturber);
}

ENGINE_REGISTER(SpecificNPCLinks, {});
ENGINE_REGISTER(BaseNPC, {});
ENGINE_REGISTER(BaseStatusNPC, {});
