// How the default run's console lines write numbers and places, one way for
// every step, so that a figure reads alike wherever it is told.
#pragma once

#include "platform/math.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace App {

// One decimal: "12.5".
inline std::string Tenths(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// A distance with one decimal and its unit: "12.5 m".
inline std::string Metres(float m) { return Tenths(m) + " m"; }

// No decimals: "12".
inline std::string Whole(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

// Rounded to a tenth, without trailing zeros: "12.5", "3". A float rounds in
// float arithmetic, a double in double: near a half-tenth the two differ.
template <class Number>
std::string Rounded(Number v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(std::round(v * 10) / 10));
    return text;
}

// A place on the ground, one decimal each: "(x, z)".
inline std::string GroundPoint(Engine::Vector3 p) { return "(" + Tenths(p.x) + ", " + Tenths(p.z) + ")"; }

// A place in space, one decimal each: "(x, y, z)".
inline std::string Point(Engine::Vector3 p) {
    return "(" + Tenths(p.x) + ", " + Tenths(p.y) + ", " + Tenths(p.z) + ")";
}

}  // namespace App
