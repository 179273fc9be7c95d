// The bundled "Game" scene's traffic: the shipped graph texts read back and
// write again byte for byte, and after the deferred start cars and
// pedestrians appear around the hero without an error while the junction's
// light cycles.
#include "platform/storage.h"
#include "support/game_fixture.h"
#include "vehicles/road_point.h"
#include "vehicles/traffic_light.h"
#include "vehicles/traffic_manager.h"

#include <deque>

namespace {

using Game::Traffic::RoadPoint;
using Game::Traffic::TrafficManager;

class GameTraffic : public TestSupport::BundledGameTest {};

TEST_F(GameTraffic, TheShippedGraphsWriteBackByteForByte) {
    for (const char* name : {"Traffic/GameRoads", "Traffic/GameSidewalks"}) {
        SCOPED_TRACE(name);
        std::optional<std::string> text = Engine::Storage::LoadTextResource(name);
        ASSERT_TRUE(text);
        std::deque<RoadPoint> storage;
        std::vector<RoadPoint*> points = Game::Traffic::RoadGraph::Read(*text, name, storage);
        EXPECT_EQ(points.size(), 33u);
        std::vector<const RoadPoint*> listed(points.begin(), points.end());
        EXPECT_EQ(Game::Traffic::RoadGraph::Write(listed), *text);
    }
}

TEST_F(GameTraffic, CarsAndPedestriansAppearAfterTheStart) {
    LoadBundledGame();
    TrafficManager& traffic = TrafficManager::Instance();
    Frames(30 * 9);
    EXPECT_TRUE(traffic.SpawnedVehicles().empty());
    Frames(30 * 4);
    ASSERT_TRUE(traffic.Awaked());
    EXPECT_EQ(traffic.RoadPoints().size(), 33u);
    EXPECT_GE(traffic.SpawnedVehicles().size(), 3u);
    EXPECT_GE(traffic.CurrentPedestrianCount(), 3);
    Frames(30 * 10);
    EXPECT_LE(traffic.CurrentVehicleCount(), 6);
    EXPECT_LE(traffic.CurrentPedestrianCount(), 10);
    Engine::GameObject* light = Engine::GameObject::Find("JunctionLight");
    ASSERT_TRUE(light);
    EXPECT_TRUE(light->GetComponent<Game::Traffic::TrafficLight>()->IsWorking());
    EXPECT_EQ(Log().Count(Engine::LogLevel::Error), 0u);
}

}  // namespace
