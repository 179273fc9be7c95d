#include "player/animation_controller.h"

ENGINE_REGISTER(AnimationController);
