// Measures an obstacle in front of the hero: its face, the top point above
// it, the height of that top over the feet and whether there is room to
// stand on it.
#pragma once

#include "platform/math.h"

enum class ObstacleType { None = 0, ObstacleLow = 1, ObstacleMedium = 2, ObstacleHigh = 3 };

struct Obstacle {
    ObstacleType Type = ObstacleType::None;
    Engine::Vector3 WallPoint;   // on top of the obstacle
    Engine::Vector3 WallNormal;  // of its face
    float Height = 0;            // length of the downward probe to the top
    float Distance = 0;          // from the hero to the face
};

class ObstacleHelper {
public:
    static constexpr float HeightObstacleLow = 1.0f;
    static constexpr float HeightObstacleMid = 1.5f;
    static constexpr float HeightObstacleHigh = 3.0f;
    static constexpr float HeightCharacter = 2.0f;

    static Obstacle FindObstacle(Engine::Vector3 position, Engine::Vector3 direction, float maxDistance,
                                 float maxHeight, int layerMask);
    static ObstacleType GetType(Engine::Vector3 groundPoint, Engine::Vector3 topPoint);
};
