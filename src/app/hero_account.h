// The runner's account of the hero: after each frame, what changed in the
// hero's move state, the camera configuration it named, the ground under
// him and the water around him, as a person watching would tell it.
#pragma once

#include <cstdio>
#include <string>

namespace App {

class HeroAccount {
public:
    explicit HeroAccount(std::FILE* out = stdout) : out_(out) {}
    // One look at the scene after a frame; prints what changed since the last.
    void Step();

private:
    void Say(const std::string& text) const;
    std::FILE* out_;
    bool seen_ = false;
    int state_ = -1;
    std::string configuration_;
    bool onGround_ = true;
    bool swimming_ = false;
    bool jumping_ = false;
    bool jumpHeld_ = false;
    bool moving_ = false;
    float highest_ = 0;
};

}  // namespace App
