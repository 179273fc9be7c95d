#include "player/ragdoll_status.h"

void RagdollWakeUper::Init(Engine::GameObject* rootObject, float, float, const ::Defence&, ::Faction) {
    mainObject = rootObject;
}

void RagdollWakeUper::DeInitRagdoll(bool, bool, bool, int) {}

ENGINE_REGISTER(RagdollWakeUper, {});
ENGINE_REGISTER(RagdollStatus, {});
ENGINE_REGISTER(RagdollDamageReciever, {});
ENGINE_REGISTER(RagdollMark, {});
ENGINE_REGISTER(RagdollDrowning, {});
