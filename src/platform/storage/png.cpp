/*
 * Encodes RGBA pixels as a PNG in memory and then passes the bytes to WriteAllBytes, so a failed
 * encoding does not touch the target file. WritePng and WriteScreenshot share Encode and differ in
 * their rows: one steps through the caller's buffer, the other offers a single filled row again
 * and again. Both check the size before they compute or allocate anything from it.
 */
#include "platform/storage.h"

#include <png.h>

#include <algorithm>
#include <cmath>

namespace Engine::Storage {

namespace {

constexpr int kMaxSide = 16384;

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Empty rather than null: given null, libpng falls back on a default flush that takes the io
// pointer for a FILE.
void Flush(png_structp) {}

// libpng reports errors by longjmp: nothing with a destructor lives in this
// frame, and the row source is a plain pointer (one row repeated when
// rowStride is 0).
bool Encode(std::vector<uint8_t>* out, int width, int height, const uint8_t* rows, size_t rowStride) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp gives 0 at first and a nonzero value when a libpng call below fails and jumps back,
    // so this one branch cleans up for all of them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // With width 2 the stride is 8 and row 3 starts at byte 24; with stride 0 each row starts at
    // byte 0.
    for (int y = 0; y < height; ++y) png_write_row(png, rows + rowStride * static_cast<size_t>(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ValidSize(int width, int height) { return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide; }

// Clamps to the range 0 to 1, then rounds to the nearest step: 0.5 gives 127.5, which lround takes
// to 128.
uint8_t Channel(float v) {
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba) {
    if (!ValidSize(width, height)) return false;
    size_t stride = static_cast<size_t>(width) * 4;
    // An exact match keeps Encode from reading past the span. At the largest size the product is
    // 16384 * 16384 * 4 = 2^30, which fits a 32-bit size_t.
    if (rgba.size() != stride * static_cast<size_t>(height)) return false;
    std::vector<uint8_t> encoded;
    if (!Encode(&encoded, width, height, rgba.data(), stride)) return false;
    return WriteAllBytes(path, encoded);
}

bool WriteScreenshot(const std::string& path, int width, int height, Color fill) {
    if (!ValidSize(width, height)) return false;
    // One row is enough for any height: a 1920 x 1080 picture needs 7680 bytes here instead of
    // about 8 million.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    const uint8_t pixel[4] = {Channel(fill.r), Channel(fill.g), Channel(fill.b), Channel(fill.a)};
    for (size_t i = 0; i < row.size(); i += 4)
        std::copy(pixel, pixel + 4, row.begin() + static_cast<std::ptrdiff_t>(i));
    std::vector<uint8_t> encoded;
    if (!Encode(&encoded, width, height, row.data(), 0)) return false;
    return WriteAllBytes(path, encoded);
}

}  // namespace Engine::Storage
