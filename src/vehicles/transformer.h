// The robot that folds into a drivable car and back. A vehicle that carries
// one is a transformer's car form, which nobody else may enter.
#pragma once

#include "platform/engine.h"

class Transformer : public Engine::Component {};
