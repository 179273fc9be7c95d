// What the runner tells of the game camera: its mode, the mode's parameter
// configuration and the distance the camera collision allows, printed when
// one of them changes.
#pragma once

#include <cstdio>
#include <string>

namespace App {

class CameraReport {
public:
    explicit CameraReport(std::FILE* out = stdout) : out_(out) {}
    // Looks at the camera after a frame; prints a line when something changed.
    void AfterFrame();
    // The line for the current state; empty without a camera mode.
    static std::string Describe();

private:
    std::FILE* out_;
    std::string last_;
};

}  // namespace App
