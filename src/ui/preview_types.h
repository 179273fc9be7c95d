// The preview room's presets an item names: where the camera glides to, where
// the dummy and the item stand, and the dummy's pose animation.
#pragma once

namespace Game::Shop {

// The first letter of Сounter is the Cyrillic Es, as the designers named it.
enum class PreviewCameraPositions {
    Сounter = 0,
    Wardrobe = 1,
    Weaponry = 2,
    Garage = 3,
    WardrobeHead = 4,
    WardrobeLegs = 5,
    GarageRobot = 6,
    CounterHigh = 7
};
enum class PreviewDummyPositions { None = 0, Wardrobe = 1, Weaponry = 2, Garage = 3 };
enum class PreviewItemPositions { None = 0, Сounter = 1, Garage = 2 };

enum class PreviewAnimType {
    None = -1,
    Idle = 0,
    Rifle = 1,
    Pistol = 2,
    Melee = 3,
    Shotgun = 4,
    Minigun = 5,
    RPG = 6,
    Braslet = 7,
    Body = 8,
    Hands = 9,
    Legs = 10,
    Knife = 11,
    BaseBoll = 12,
    ShowMeThatShit = 13,
    AXE = 14,
    IronFly = 15,
    ShootRope = 16,
    SuperLanding = 17,
    ClimbWalls = 18,
    SuperKick = 19
};

}  // namespace Game::Shop
