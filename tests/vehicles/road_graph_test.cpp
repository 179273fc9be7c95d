// The road graph: its stored text (round trip, nesting, forward references,
// every bad input), routes from link to link and the lanes' ends.
#include "vehicles/road_point.h"

#include "support/engine_fixture.h"
#include "vehicles/traffic_manager.h"

#include <cmath>
#include <deque>
#include <set>
#include <string>

using Engine::Vector3;
using Game::Traffic::RoadGraphError;
using Game::Traffic::RoadLink;
using Game::Traffic::RoadPoint;
using Game::Traffic::TrafficManager;
namespace RoadGraph = Game::Traffic::RoadGraph;

namespace {

// Builds small road graphs point by point, hands them to the code under test and compares what
// comes back with values worked out by hand. The text tests write or compose the stored form and
// read it into a deque of the caller's; the reader returns pointers into that deque, so it has to
// outlive them. The lane tests get their points from a traffic manager set up anew for each test
// and join them with its own Link. In both halves a link runs one way, so a road for both
// directions takes two links.
void Link(RoadPoint& a, RoadPoint& b, float gap = 0) { a.RoadLinks.push_back(RoadLink{&b, gap}); }
void TwoWay(RoadPoint& a, RoadPoint& b) {
    Link(a, b);
    Link(b, a);
}

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// ---------------------------------------------------------------- the stored text

TEST(RoadGraphText, OurTextsReadBackAndWriteAgainByteForByte) {
    // Links hold raw pointers to points, so the deque gets its full size before the first link is
    // made and no point moves afterwards.
    std::deque<RoadPoint> points(4);
    points[0].Point = {0, 0, 0};
    points[1].Point = {0, 0, 50.5f};
    points[2].Point = {-12.25f, 1, 50.5f};
    // 0.1 and 0.001 have no exact binary form, so the byte comparison at the end also shows that
    // the digits written read back to floats that print the same.
    points[3].Point = {0.1f, 0, 1e-3f};
    points[1].LineCount = 2;
    points[2].SpeedLimit = 40;
    points[3].isDone = true;
    // The gap belongs to one direction: this link carries 1.5 and the way back carries 0.
    Link(points[0], points[1], 1.5f);
    Link(points[1], points[0]);
    Link(points[1], points[2]);
    TwoWay(points[2], points[3]);
    Link(points[3], points[0]);
    std::vector<const RoadPoint*> listed;
    for (const RoadPoint& p : points) listed.push_back(&p);
    const std::string text = RoadGraph::Write(listed);

    std::deque<RoadPoint> storage;
    std::vector<RoadPoint*> read = RoadGraph::Read(text, "Roads", storage);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[1]->LineCount, 2);
    EXPECT_EQ(read[2]->SpeedLimit, 40);
    EXPECT_EQ(read[0]->SpeedLimit, std::numeric_limits<float>::max());
    EXPECT_TRUE(read[3]->isDone);
    EXPECT_EQ(read[0]->RoadLinks[0].Link, read[1]) << "links are shared records, not copies";
    EXPECT_EQ(read[0]->RoadLinks[0].SpacerLineWidth, 1.5f);
    // The link from point 1 to point 2 has no counterpart, so point 2 keeps just its link to point
    // 3; a size of 2 would mean the reader had added a way back.
    ASSERT_EQ(read[2]->RoadLinks.size(), 1u);
    EXPECT_EQ(read[2]->RoadLinks[0].Link, read[3]);
    std::vector<const RoadPoint*> again(read.begin(), read.end());
    EXPECT_EQ(RoadGraph::Write(again), text);
}

TEST(RoadGraphText, NestedPointsAndForwardReferencesResolveAfterTheWholeText) {
    // The general writer nests a point at its first mention; references may
    // also name points written further on.
    const std::string text = R"({"$content":[
      {"$id":"1","$type":"Game.Traffic.RoadPoint","Point":{"x":0,"y":0,"z":0},
       "RoadLinks":[{"$type":"Game.Traffic.RoadLink","Link":
         {"$id":"2","Point":{"x":0,"y":0,"z":10},"RoadLinks":[{"Link":{"$ref":"3"}},{"Link":{"$ref":"1"}}]}}]},
      {"$ref":"2"},
      {"$id":"3","Point":{"x":10,"y":0,"z":10},"RoadLinks":[{"Link":{"$ref":"2"},"SpacerLineWidth":2}]}
    ],"$type":"Game.Traffic.RoadPoint[]"})";
    std::deque<RoadPoint> storage;
    std::vector<RoadPoint*> read = RoadGraph::Read(text, "Roads", storage);
    // The bare reference to "2" takes the array's second slot, so a point nested in a link is
    // still listed where the array mentions it.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0]->RoadLinks[0].Link, read[1]);
    EXPECT_EQ(read[1]->RoadLinks[0].Link, read[2]);
    // Point "1" is still open when the nested point refers to it, so this link closes a cycle back
    // to an unfinished record.
    EXPECT_EQ(read[1]->RoadLinks[1].Link, read[0]);
    EXPECT_EQ(read[2]->Point, (Vector3{10, 0, 10}));
}

TEST(RoadGraphText, AChainOfTenThousandNestedPointsLoads) {
    // Each point first mentioned inside the previous one's link: nesting
    // 30,000 levels deep, which a recursive reader could not walk.
    const int n = 10000;
    std::string text = "[";
    for (int i = 1; i <= n; ++i) {
        text += R"({"$id":")" + std::to_string(i) + R"(","Point":{"x":0,"y":0,"z":)" + std::to_string(i) +
                R"(},"RoadLinks":[)";
        // The way back is written before the way on, so the way on is the last link. The final
        // point needs this way back too, since a link to a point without links is refused.
        if (i > 1) text += R"({"Link":{"$ref":")" + std::to_string(i - 1) + R"("}})";
        if (i < n)
            text += i > 1 ? R"(,{"Link":)" : R"({"Link":)";
        else
            text += "]}";
    }
    // The last point has closed itself; each of the other n - 1 still has a link object, a link
    // array and the point object open.
    for (int i = n - 1; i >= 1; --i) text += "}]}";
    text += "]";
    std::deque<RoadPoint> storage;
    std::vector<RoadPoint*> read = RoadGraph::Read(text, "Chain", storage);
    // The array lists the outermost point alone, while the storage holds the nested ones as well.
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(storage.size(), static_cast<size_t>(n));
    const RoadPoint* p = read[0];
    int steps = 0;
    // The first point has one link and the middle ones two, so the walk stops at the last point,
    // which has only its way back. That takes 9,999 steps to reach z = 10,000; the bound n ends
    // the walk should the links form a loop.
    while (steps < n && (p->RoadLinks.size() == 2 || steps == 0)) {
        p = p->RoadLinks.back().Link;
        ++steps;
    }
    EXPECT_EQ(steps, n - 1);
    EXPECT_EQ(p->Point.z, n);
}

TEST(RoadGraphText, EachBadInputNamesTheAssetTheLineAndThePoint) {
    auto point = [](const char* id, const char* body) {
        return std::string(R"({"$id":")") + id + R"(",)" + body + "}";
    };
    // The two good points link to each other, so together they form a valid graph and a case can
    // spoil one thing at a time.
    const std::string good1 = point("1", R"("Point":{"x":0,"y":0,"z":0},"RoadLinks":[{"Link":{"$ref":"2"}}])");
    const std::string good2 = point("2", R"("Point":{"x":0,"y":0,"z":9},"RoadLinks":[{"Link":{"$ref":"1"}}])");
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"[" + good1 + ",\n" + good2 + ",\n{\"$id\":\"3\",", "Roads:3:"},
        {"[" + good1 + ",\n" + point("2", R"("Point":{"x":0,"y":0,"z":9},"RoadLinks":[{"Link":{"$ref":"7"}}])") + "]",
         R"(Roads:2: point "2": a link names the unknown point "7")"},
        {"[" + good1 + ",\n" + good2 + ",\n" + good2 + "]", R"(Roads:3: the id "2" names two records)"},
        {"[" + good1 + ",\n" + point("2", R"("Point":{"x":0,"y":0,"z":9},"RoadLinks":[{"Link":{"$ref":"2"}}])") + "]",
         R"(Roads:2: point "2": a link leads back to its own point)"},
        {"[" + good1 + ",\n" + point("2", R"("Point":{"x":0,"y":0,"z":9},"RoadLinks":[])") + "]",
         R"(Roads:1: point "1": a link leads to the point "2", which has no links)"},
        {"[" + good1 + ",\n" + point("2", R"("RoadLinks":[{"Link":{"$ref":"1"}}])") + "]",
         R"(Roads:2: point "2": "Point" is missing)"},
        {"[" + good1 + ",\n" + point("2", R"("Point":{"x":0,"y":"NaN","z":9},"RoadLinks":[{"Link":{"$ref":"1"}}])") +
             "]",
         R"(Roads:2: point "2": "Point" has no finite y)"},
        {"[" + good1 + ",\n" + point("2", R"("$type":"Game.Quest","Point":{"x":0,"y":0,"z":9},"RoadLinks":[])") + "]",
         R"(Roads:2: point "2": "$type" Game.Quest is not a RoadPoint)"},
        {R"({"$content":[],"$type":"System.Int32[]"})", "Roads:1: the text is not a RoadPoint array"},
        {R"({"Point":{"x":0,"y":0,"z":0}})", "Roads:1: the text is not a RoadPoint array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // One record is there beforehand: a failed read must drop what it added without clearing
        // what the caller already had, so both a size of 0 and a size of 2 fail.
        std::deque<RoadPoint> storage(1);
        try {
            RoadGraph::Read(c.text, "Roads", storage);
            ADD_FAILURE() << "read";
        } catch (const RoadGraphError& e) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test and the rest of the message may vary.
            EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
        }
        EXPECT_EQ(storage.size(), 1u) << "nothing is left behind";
    }
}

// ---------------------------------------------------------------- routes and lanes

class LaneTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        traffic = Make("Traffic")->AddComponent<TrafficManager>();
    }
    RoadPoint* P(float x, float z, int lines = 1) { return traffic->AddRoadPoint({x, 0, z}, lines); }
    TrafficManager* traffic = nullptr;
};

TEST_F(LaneTest, StraightLanesLieRightOfTravelAndRaised) {
    // a - b - c - d along +z: right of travel is +x.
    RoadPoint *a = P(0, 0, 2), *b = P(0, 10, 2), *c = P(0, 20, 2), *d = P(0, 30, 2);
    TrafficManager::Link(a, b);
    TrafficManager::Link(b, a);
    TrafficManager::Link(b, c);
    TrafficManager::Link(c, b);
    TrafficManager::Link(c, d);
    TrafficManager::Link(d, c);
    Vector3 start, end;
    // The outer points a and d make b and c plain points of a straight road, so the lane keeps its
    // full length. Lanes are 3 m wide: the middle of lane 1 lies at 1.5 m and that of lane 2 at 3
    // + 1.5 = 4.5 m.
    traffic->CalcTargetPoint(b, c, 1, start, end);
    ExpectNear(start, {1.5f, 0.5f, 10});
    ExpectNear(end, {1.5f, 0.5f, 20});
    traffic->CalcTargetPoint(b, c, 2, start, end);
    ExpectNear(start, {4.5f, 0.5f, 10});
    // The other way lies on the other side.
    traffic->CalcTargetPoint(c, b, 1, start, end);
    ExpectNear(start, {-1.5f, 0.5f, 20});
    // Sidewalks: 0.3 m lanes, not raised.
    traffic->CalcTargetSidewalkPoint(b, c, 1, start, end);
    // Half of a 0.3 m lane gives 0.15.
    ExpectNear(start, {0.15f, 0, 10});
}

TEST_F(LaneTest, BendsJunctionsAndGaps) {
    // A right-angle bend at b: the offset grows by the square root of 2 along the bisector.
    RoadPoint *a = P(0, 0), *b = P(0, 10), *c = P(10, 10);
    TrafficManager::Link(a, b);
    TrafficManager::Link(b, a);
    TrafficManager::Link(b, c);
    TrafficManager::Link(c, b);
    Vector3 start, end;
    traffic->CalcTargetPoint(a, b, 1, start, end);
    // 1.5 m times the square root of 2 along the bisector (1, 0, -1) / sqrt 2.
    const float s = 1.5f;
    // The end is (1.5, 0.5, 8.5), where the lane at x = 1.5 coming from a meets the lane at z =
    // 8.5 going on to c, so the two join without a step.
    ExpectNear(end, {s, 0.5f, 10 - s});

    // A link into a 4-way junction of 2 lanes ends 2 x 3 x 2 = 12 m before it.
    RoadPoint *j = P(100, 100, 2), *n = P(100, 150, 2), *e = P(150, 100), *w = P(50, 100), *sth = P(100, 50, 2);
    for (RoadPoint* o : {n, e, w, sth}) {
        TrafficManager::Link(j, o);
        TrafficManager::Link(o, j);
    }
    traffic->CalcTargetPoint(sth, j, 1, start, end);
    // Coming from z = 50, the lane stops at z = 88.
    EXPECT_NEAR(end.z, 100 - 12, 1e-4f);

    // Gaps: a link described by one side gives its own gap, both sides their mean.
    RoadPoint *g1 = P(-100, 0), *g2 = P(-100, 10), *g3 = P(-100, 20);
    TrafficManager::Link(g1, g2, 1);
    TrafficManager::Link(g2, g1, 3);
    TrafficManager::Link(g2, g3, 4);
    // Gaps of 1 and 3 give (1 + 3) / 2 = 2.
    EXPECT_FLOAT_EQ(TrafficManager::CalculateSpacerLineWidth(g1, g2), 2);
    // Only g2 describes this link, so its 4 counts whole and is not averaged with a 0 for the
    // missing side; asking from g3 gives the same.
    EXPECT_FLOAT_EQ(TrafficManager::CalculateSpacerLineWidth(g2, g3), 4);
    EXPECT_FLOAT_EQ(TrafficManager::CalculateSpacerLineWidth(g3, g2), 4);
    // Points with no link between them have a gap of 0.
    EXPECT_FLOAT_EQ(TrafficManager::CalculateSpacerLineWidth(g1, g3), 0);
    EXPECT_FLOAT_EQ(g2->GetSpaceLineWidthToNode(g3), 4);
}

TEST_F(LaneTest, APointWhoseTwoNeighboursLieOnOneSideKeepsTheLanesApart) {
    // b's neighbours a and c both lie behind it: the bisector of a full
    // reversal has no direction, so the plain normal is used.
    RoadPoint *a = P(0, 0), *b = P(0, 10), *c = P(0.0f, 5);
    TrafficManager::Link(a, b);
    TrafficManager::Link(b, a);
    TrafficManager::Link(b, c);
    TrafficManager::Link(c, b);
    Vector3 startThere, endThere, startBack, endBack;
    traffic->CalcTargetPoint(a, b, 1, startThere, endThere);
    traffic->CalcTargetPoint(b, a, 1, startBack, endBack);
    // Traffic arriving at b keeps to +1.5 and traffic leaving it to -1.5, 3 m apart; an offset
    // that vanished with the bisector would put both at x = 0.
    EXPECT_NEAR(endThere.x, 1.5f, 1e-4f);
    EXPECT_NEAR(startBack.x, -1.5f, 1e-4f);
}

TEST_F(LaneTest, RoutesTurnBackAtDeadEndsAndChooseTheirLane) {
    // A fixed seed makes the random lane draws below the same on each run.
    Engine::Random::InitState(3);
    // A dead end: one link, taken back.
    RoadPoint *a = P(0, 0), *end = P(0, 10);
    TrafficManager::Link(a, end);
    TrafficManager::Link(end, a);
    const RoadPoint *from = a, *to = end;
    int line = 1;
    // The call changes its arguments in place: the old target becomes the start and the next point
    // the target, so (a, end) turns into (end, a).
    TrafficManager::GetNextRoute(from, to, line);
    EXPECT_EQ(from, end);
    EXPECT_EQ(to, a);

    // From one lane onto two: a random lane of the new road, both seen.
    RoadPoint *one = P(50, 0, 1), *mid = P(50, 10, 1), *two = P(50, 20, 2), *two2 = P(50, 30, 2), *two3 = P(50, 40, 2);
    TrafficManager::Link(one, mid);
    TrafficManager::Link(mid, one);
    TrafficManager::Link(mid, two);
    TrafficManager::Link(two, mid);
    TrafficManager::Link(two, two2);
    TrafficManager::Link(two2, two);
    TrafficManager::Link(two2, two3);
    TrafficManager::Link(two3, two2);
    std::set<int> lanes;
    for (int i = 0; i < 40; ++i) {
        // The route and the lane are set again on each pass because the call has overwritten them.
        from = one;
        to = mid;
        line = 1;
        TrafficManager::GetNextRoute(from, to, line);  // mid -> two: 1 lane to 2
        // The point mid also links back to one, so 40 passes show that a route does not turn round
        // while another way is open.
        ASSERT_EQ(to, two);
        lanes.insert(line);
    }
    // Comparing whole sets also rejects a lane number outside 1 to 2.
    EXPECT_EQ(lanes, (std::set<int>{1, 2}));
    // Staying on a two-lane road keeps the lane.
    for (int kept : {1, 2}) {
        // The link from mid to two already counts as two lanes although mid has one, so lane 2 is
        // a valid start here.
        from = mid;
        to = two;
        line = kept;
        TrafficManager::GetNextRoute(from, to, line);
        EXPECT_EQ(to, two2);
        EXPECT_EQ(line, kept);
    }
}

}  // namespace
