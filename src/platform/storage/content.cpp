/*
 * Turns resource names into paths under the content folder and reads them as text or as a
 * picture's size. Each lookup passes its name through IsValidResourceName before a path is built
 * from ContentPath(), so a ".." part does not reach the file functions. A refused name and a
 * missing file give the same empty result.
 */
#include "platform/storage.h"

#include <algorithm>
#include <cstdio>

namespace Engine::Storage {

namespace {

std::string ResourcePath(std::string_view name, std::string_view extension) {
    std::string path = ContentPath();
    path += "/resources/";
    path += name;
    path += extension;
    return path;
}

// Most significant byte first, as PNG stores its numbers: 00 00 01 2C gives 256 + 44 = 300.
uint32_t BigEndian(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

bool IsValidResourceName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    // Checks one part per turn: "a//b" has an empty part between the slashes and "a/" one after
    // the last, so both are refused, while "a/b" passes when no slash is left.
    size_t start = 0;
    while (true) {
        size_t end = name.find('/', start);
        std::string_view part =
            name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::optional<std::string> LoadTextResource(std::string_view name) {
    if (!IsValidResourceName(name)) return std::nullopt;
    for (std::string_view extension : {".json", ".txt"}) {
        std::string path = ResourcePath(name, extension);
        // The first file that exists decides: a .json that cannot be read gives nullopt, with no
        // try at the .txt.
        if (FileExists(path)) return ReadAllText(path);
    }
    return std::nullopt;
}

std::optional<std::string> ReadContentText(std::string_view relativePath) {
    if (!IsValidResourceName(relativePath)) return std::nullopt;
    return ReadAllText(ContentPath() + "/" + std::string(relativePath));
}

TextureInfo LoadTexture(std::string_view name) {
    if (!IsValidResourceName(name)) return {};
    // Only the header matters headless: the signature, then the IHDR chunk
    // with width and height.
    std::string path = ResourcePath(name, ".png");
    auto bytes = ReadAllBytes(path);
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height.
    if (!bytes || bytes->size() < 24) return {};
    const uint8_t* p = bytes->data();
    if (!std::equal(signature, signature + 8, p) ||
        std::string_view(reinterpret_cast<const char*>(p + 12), 4) != "IHDR")
        return {};
    uint32_t width = BigEndian(p + 16), height = BigEndian(p + 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return {};
    return {std::string(name), static_cast<int>(width), static_cast<int>(height)};
}

TextureInfo LoadSprite(std::string_view name) { return LoadTexture(name); }

}  // namespace Engine::Storage
