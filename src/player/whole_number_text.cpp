/*
 * Rounds a float to text without decimals, through format "F0".
 */
#include "platform/text.h"

#include <string>

std::string WholeNumberText(float value) { return Engine::Text::ToString(value, "F0"); }
