// The runner's account of the city's people: after each frame, which NPCs
// turned to their fighting controller and which calmed down again, as a
// person watching the street would tell it.
#pragma once

#include "platform/handle.h"

#include <cstdio>
#include <unordered_map>

class BaseNPC;

namespace App {

class NpcAccount {
public:
    explicit NpcAccount(std::FILE* out = stdout) : out_(out) {}
    // One look at the scene's NPCs after a frame; prints what changed.
    void Step();

private:
    struct Seen {
        Engine::Ref<BaseNPC> npc;  // tells a live NPC from a new one at a freed address
        bool fights = false;
        long step = 0;
    };
    std::FILE* out_;
    long step_ = 0;
    std::unordered_map<const BaseNPC*, Seen> seen_;
};

}  // namespace App
