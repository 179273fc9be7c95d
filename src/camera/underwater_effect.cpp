/*
 * Registers the component with the engine under the name UnderwaterEffect.
 */
#include "camera/underwater_effect.h"

ENGINE_REGISTER_NAMED(Game::GlobalComponent::UnderwaterEffect, UnderwaterEffect, {});
