// The PNG decode path of web images: an image of the promised size or an
// error text, never a crash.
#include "fuzz_support.h"
#include "platform/web.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageData image;
    std::string error;
    if (!DecodePng({data, size}, image, error, 1024)) {
        FuzzSupport::Check(!error.empty(), "a refused image says why");
        return 0;
    }
    FuzzSupport::Check(image.width >= 1 && image.height >= 1 && image.width <= 1024 && image.height <= 1024,
                       "a decoded image lies within the accepted size");
    FuzzSupport::Check(image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4,
                       "a decoded image has every pixel");
    return 0;
}
