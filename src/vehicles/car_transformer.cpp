/*
 * Registers the component with the engine; its field is bound inline.
 */
#include "vehicles/car_transformer.h"

ENGINE_REGISTER(CarTransformer);
