// The scene and component model, the one header the game includes for it:
// objects with transforms, tags, layers and activation (game_object.h,
// transform.h); components with the lifecycle hooks (component.h);
// designer fields (fields.h) and the type registry (registry.h); scenes and
// loading (scene.h); the application (application.h); and the runtime with
// its frame loop (runtime.h). The rules the engine keeps are in the
// repository's docs/engine-rules.md.
#pragma once

#include "platform/engine/application.h"
#include "platform/engine/component.h"
#include "platform/engine/fields.h"
#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"
#include "platform/event.h"
#include "platform/handle.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/time.h"
