// Two forward rays on a child of the hero: both hitting is a wall to climb,
// only the lower one is the top edge. A wall lost for a few checks still
// counts, so the climb does not stutter over gaps in the facade.
#pragma once

#include "platform/engine.h"
#include "platform/physics.h"

class ClimbingSensors : public Engine::Component {
public:
    float RaycastLength = 1;
    Engine::Ref<Engine::Transform> TopPoint;
    Engine::Ref<Engine::Transform> BottomPoint;
    Engine::Ref<Engine::Transform> playerTransform;
    int HookLayerMask = Engine::Physics::DefaultRaycastLayers;
    int maxNoWallTick = 10;
    float disableTime = 1;
    bool DrawDebug = false;

    // Run-time state.
    bool prevHasWall = false;
    // Checks since the wall was lost; one budget for every loss until it runs out.
    int timer = 0;
    bool disabled = false;
    float lastCheckTime = -Engine::Mathf::Infinity;

    void Fields(Engine::FieldVisitor& v) override;
    void CheckWall(bool& hasWall, bool& shouldClimbToTop);
    void DisableSensorsForJumpOffTheWall();
    void EnableSensors() { disabled = false; }
};
