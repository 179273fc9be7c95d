#include "platform/text.h"

#include <string>

std::string WholeNumberText(float value) { return Engine::TextFormat::ToString(value, "F0"); }
