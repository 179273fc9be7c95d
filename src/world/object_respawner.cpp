/*
 * Registers both respawner components with the engine; their code is header-only.
 */
#include "world/object_respawner.h"

ENGINE_REGISTER(ObjectRespawner);
ENGINE_REGISTER(ControlableObjectRespawner);
