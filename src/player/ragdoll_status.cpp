#include "player/ragdoll_status.h"

void RagdollWakeUper::DeInitRagdoll(bool, bool, bool, int) {}

ENGINE_REGISTER(RagdollWakeUper, {});
ENGINE_REGISTER(RagdollStatus, {});
