// The kinds of quest item; the HUD log shows a taken item by its kind's name.
#pragma once

#include <cstdint>

namespace Game::GlobalComponent::Qwest {

// The values run from 0 to 16 without a gap because NameOf uses them as array indexes. A new kind
// needs its name at the same position in that array and a higher bound in the check.
enum class QwestPickupType : int32_t {
    Phone = 0,
    Drug = 1,
    Alcohol = 2,
    Ball = 3,
    Book = 4,
    CameraItem = 5,
    Case = 6,
    Cigars = 7,
    CrossItem = 8,
    DocumentsFolder = 9,
    Dynamics = 10,
    FlashCard = 11,
    Hamster = 12,
    KeyCard = 13,
    Nipple = 14,
    Note_book = 15,
    Paper = 16
};

inline const char* NameOf(QwestPickupType type) {
    static const char* const names[] = {"Phone",      "Drug",      "Alcohol", "Ball",      "Book",
                                        "CameraItem", "Case",      "Cigars",  "CrossItem", "DocumentsFolder",
                                        "Dynamics",   "FlashCard", "Hamster", "KeyCard",   "Nipple",
                                        "Note_book",  "Paper"};
    // A value cast from outside the enum, such as -1 or 17, yields an empty string instead of
    // reading beyond the array.
    auto i = static_cast<int32_t>(type);
    return i >= 0 && i < 17 ? names[i] : "";
}

}  // namespace Game::GlobalComponent::Qwest
