#include "vehicles/transformer.h"

ENGINE_REGISTER(Transformer);
