// Apart from the interface headers: the number formats share the name of the
// interface's text widget.
#include "platform/text.h"
#include "ui/roulette_prizes.h"

#include <cmath>

namespace Roulette {

std::string FloatText(float value) { return Engine::TextFormat::ToString(value); }

std::string PercentText(float probability) {
    float tenths = std::floor(probability * 1000.0f);
    return FloatText(tenths / 10.0f);
}

}  // namespace Roulette
