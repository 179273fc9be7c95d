// One node of the road or sidewalk graph: a point on a centre line, its
// outgoing links and its lane count; and the graph's stored text.
#pragma once

#include "platform/engine.h"
#include "platform/math.h"

#include <deque>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Game::Traffic {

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
    // Kept for the editing tools; the game never reads it.
    bool isDone = false;

    // The gap of the first link to the point, else 0.
    float GetSpaceLineWidthToNode(const RoadPoint* to) const {
        for (const RoadLink& l : RoadLinks)
            if (l.Link == to) return l.SpacerLineWidth;
        return 0;
    }
};

// The scene form of a graph point, authored as "RoadPoint" on an object that
// stands at the point: its links name other points of the same scene list.
// The traffic manager copies a list of them into its own records.
class RoadPointComponent : public Engine::Component {
public:
    struct LinkTo {
        Engine::Ref<RoadPointComponent> Link;
        float SpacerLineWidth = 0;
        void Fields(Engine::FieldVisitor& v) {
            v.Field("Link", Link);
            v.Field("SpacerLineWidth", SpacerLineWidth);
        }
    };

    // The object's world position, as the editor's validation stores it.
    Engine::Vector3 Point;
    std::vector<LinkTo> RoadLinks;
    int LineCount = 1;
    float SpeedLimit = std::numeric_limits<float>::max();
    bool isDone = false;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override { OnValidate(); }
    void OnValidate() { Point = transform().Position(); }
};

// A graph text that cannot be used: the message names the asset, the line
// and the point.
class RoadGraphError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stored form of a graph: the typed serializer's text of a RoadPoint
// array, every point a shared record ("$id"), links as references ("$ref").
// The writer lists every point at the top in order, so that its texts read
// back and write again byte for byte; the reader also takes points nested
// inside links, however deep, and references to points further on.
namespace RoadGraph {

inline constexpr const char* PointTag = "Game.Traffic.RoadPoint";
inline constexpr const char* LinkTag = "Game.Traffic.RoadLink";
inline constexpr const char* ArrayTag = "Game.Traffic.RoadPoint[]";

// Appends the text's points to `points` (storage that never moves) and
// returns them in stored order; RoadGraphError for text that cannot be used,
// leaving `points` as it was.
std::vector<RoadPoint*> Read(std::string_view text, std::string_view assetName, std::deque<RoadPoint>& points);
// Copies a scene list of points into `points` (storage that never moves),
// checked as a text is; RoadGraphError naming the list, the entry and the
// object for one that cannot be used, leaving `points` as it was.
std::vector<RoadPoint*> FromComponents(const std::vector<Engine::Ref<RoadPointComponent>>& list,
                                       std::string_view listName, std::deque<RoadPoint>& points);
// The text of the points, in order; a link to a point outside the list is
// written as null.
std::string Write(const std::vector<const RoadPoint*>& points);

}  // namespace RoadGraph

}  // namespace Game::Traffic
