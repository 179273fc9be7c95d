// Temporary marker spheres for debugging: twenty slots of markers that hide
// themselves when their frames run out, reused before new ones are made.
#pragma once

#include "platform/engine.h"

#include <array>

namespace Game::Character::Utils {

class DebugDraw : public Engine::Component {
public:
    struct DbgObject {
        Engine::Ref<Engine::GameObject> obj;
        int timer = 0;  // frames left
    };
    static constexpr int Slots = 20;

    // Markers show while this is on.
    static inline bool Enabled = true;
    // The registered one; else one made on the camera root's child "DebugDraw".
    static DebugDraw* Instance();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    // Shows a marker at pos for time frames: a hidden marker is reused first,
    // else a new one is made in the last empty slot (at unit scale), else the
    // marker with the fewest frames left is reused.
    void Sphere(Engine::Vector3 pos, float scale, Engine::Color color, int time);

    const std::array<DbgObject, Slots>& Objects() const { return dbgObjects; }

    Engine::Ref<Engine::GameObject> debugRoot;
    std::array<DbgObject, Slots> dbgObjects{};
};

}  // namespace Game::Character::Utils
