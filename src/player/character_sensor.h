// Markers that trigger zones test for: a collider whose object carries a
// CharacterSensor is the player on foot; a CharacterSource marks the player's
// collider that vehicle points recognise.
#pragma once

#include "platform/engine.h"

class CharacterSensor : public Engine::Component {};

class CharacterSource : public Engine::Component {};
