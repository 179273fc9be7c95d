#include "player/character_sensor.h"

ENGINE_REGISTER(CharacterSensor);
ENGINE_REGISTER(CharacterSource);
