// One node of the road or sidewalk graph: a point on a centre line, its
// outgoing links and its lane count.
#pragma once

#include "platform/math.h"

#include <limits>
#include <vector>

namespace Game::Vehicle {

struct RoadPoint;

struct RoadLink {
    // A record of the same graph.
    RoadPoint* Link = nullptr;
    // The median between the centre line and the first lane on this link.
    float SpacerLineWidth = 0;
};

struct RoadPoint {
    Engine::Vector3 Point;
    std::vector<RoadLink> RoadLinks;
    int LineCount = 1;
    // Km/h; the largest float means no limit.
    float SpeedLimit = std::numeric_limits<float>::max();

    // The gap of the first link to the point, else 0.
    float GetSpaceLineWidthToNode(const RoadPoint* to) const {
        for (const RoadLink& l : RoadLinks)
            if (l.Link == to) return l.SpacerLineWidth;
        return 0;
    }
};

}  // namespace Game::Vehicle
