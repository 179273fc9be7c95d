// Template distributions: normalising, averaging, distance weighting, the
// weighted draw, the driver table and the per-sector pedestrian mix.
#include "vehicles/prefab_distribution.h"

#include "ai/base_npc.h"
#include "core/game_manager.h"
#include "core/pool_manager.h"
#include "platform/json.h"
#include "support/engine_fixture.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/dummy_driver.h"
#include "vehicles/traffic_manager.h"
#include "world/sector_manager.h"

#include <map>
#include <string>

using Engine::Vector3;
using Game::Traffic::CivilianWeightObject;
using Game::Traffic::PrefabDistribution;
using Game::Traffic::TrafficManager;

namespace {

// Templates are registered from short JSON texts, lists are built from template and weight pairs,
// and results are compared as plain percentages. The tests read chances by position, so the order
// in which a list is written matters as much as its weights.
class DistributionTest : public TestSupport::EngineTest {
protected:
    // The JSON is glued together from raw text, so a name must not contain quotes or backslashes,
    // and `components` must itself be a JSON object. The default is an object without components.
    Engine::GameObject* Template(const std::string& name, const std::string& components = "{}") {
        return Rt().RegisterTemplate(
            Engine::Json::Parse(R"({"name": ")" + name + R"(", "components": )" + components + "}"), name);
    }
    // Keeps the entries in the order given and stores the weights as they are: 1 and 799 stay 1
    // and 799 until something normalises them.
    static PrefabDistribution Of(std::initializer_list<std::pair<Engine::GameObject*, float>> chances) {
        PrefabDistribution d;
        for (const auto& [prefab, percent] : chances)
            d.Chances.push_back({Engine::Ref<Engine::GameObject>(prefab), percent});
        return d;
    }
    static std::vector<float> Percents(const PrefabDistribution& d) {
        std::vector<float> out;
        for (const auto& c : d.Chances) out.push_back(c.Percent);
        return out;
    }
};

// Each share is weight / sum * 100, rounded to hundredths. Three equal weights give 33.33 each,
// 99.99 together, so code that reads the shares must not count on a total of exactly 100.
TEST_F(DistributionTest, NormalisingRoundsToTwoDecimalsHalvesToEven) {
    Engine::GameObject *a = Template("A"), *b = Template("B"), *c = Template("C");
    struct Case {
        std::vector<float> weights, percents;
    };
    const Case cases[] = {
        {{1, 1, 2}, {25, 25, 50}},
        {{1, 1, 1}, {33.33f, 33.33f, 33.33f}},
        {{1, 799}, {0.12f, 99.88f}},  // 12.5 and 9987.5 hundredths: both to the even neighbour
        {{0, 0}, {0, 0}},             // nothing to share: left alone rather than made not-a-number
    };
    // Weights pair with these templates by index, so a case may hold at most three weights.
    Engine::GameObject* prefabs[] = {a, b, c};
    for (const Case& k : cases) {
        PrefabDistribution d;
        for (size_t i = 0; i < k.weights.size(); ++i)
            d.Chances.push_back({Engine::Ref<Engine::GameObject>(prefabs[i]), k.weights[i]});
        // The vectors compare floats exactly, so the rounded share has to be the same float as the
        // literal in the table.
        EXPECT_EQ(Percents(d.Normalize()), k.percents);
    }
}

TEST_F(DistributionTest, AveragingMergesByTemplateAndDistanceWeightingDropsTinyShares) {
    Engine::GameObject *a = Template("A"), *b = Template("B");
    // B is in both lists and A in the first alone. A missing entry counts as 0: A is (50 + 0) / 2
    // = 25 and B is (50 + 100) / 2 = 75, with A first because it was met first.
    PrefabDistribution first = Of({{a, 50}, {b, 50}}), second = Of({{b, 100}});
    PrefabDistribution mean = PrefabDistribution::AverageDistribution({&first, &second});
    ASSERT_EQ(mean.Chances.size(), 2u);
    EXPECT_EQ(mean.Chances[0].Prefab.Get(), a);
    EXPECT_EQ(Percents(mean), (std::vector<float>{25, 75}));

    // Distances 1 and 3 weigh 0.75 and 0.25: A 37.5 + B 37.5 + B 25 -> A 37.5, B 62.5.
    PrefabDistribution near = Of({{a, 1}, {b, 1}}), far = Of({{b, 1}});
    // The lists are brought to percentages before weighting: `near` holds 1 and 1, which count as
    // 50 and 50, and 50 * 0.75 gives the 37.5. A list's weight is 1 - distance / sum of distances.
    PrefabDistribution weighted = PrefabDistribution::AverageDistanceDistribution({{&near, 1}, {&far, 3}});
    EXPECT_EQ(Percents(weighted), (std::vector<float>{37.5f, 62.5f}));
    // A share scaled below 0.1 becomes 0: 0.1% of a list a thousand sectors away.
    PrefabDistribution tiny = Of({{a, 1}, {b, 999}});
    // `tiny` weighs 1 - 1 / 1001, about 0.999, so A's 0.1% shrinks to about 0.0999, just under the
    // limit. The entry stays in the list with a share of 0, which keeps the positions of the
    // others.
    PrefabDistribution dropped = PrefabDistribution::AverageDistanceDistribution({{&tiny, 1}, {&far, 1000}});
    EXPECT_EQ(dropped.Chances[0].Percent, 0);
}

TEST_F(DistributionTest, TheDrawFollowsTheWeightsAndNeverPicksAZeroShare) {
    Engine::GameObject *a = Template("A"), *b = Template("B"), *c = Template("C");
    // A fixed seed makes the draws the same on each run, so the counted result below can't fail
    // now and then.
    Engine::Random::InitState(5);
    // The zero share stands once at the front and once at the back, since the lowest and the
    // highest value of the draw are where a wrong comparison would let it through.
    PrefabDistribution zeroFirst = Of({{a, 0}, {b, 100}});
    PrefabDistribution zeroLast = Of({{b, 100}, {c, 0}});
    std::map<Engine::GameObject*, int> counts;
    for (int i = 0; i < 2000; ++i) {
        counts[zeroFirst.GetRandomPrefab()]++;
        counts[zeroLast.GetRandomPrefab()]++;
    }
    EXPECT_EQ(counts[a], 0);
    EXPECT_EQ(counts[c], 0) << "the draw's top is not a chance of the last entry";
    PrefabDistribution quarter = Of({{a, 25}, {b, 75}});
    int as = 0;
    for (int i = 0; i < 4000; ++i) as += quarter.GetRandomPrefab() == a;
    // 4000 draws at 25% give 1000 on average with a standard deviation of about 27, so 120 allows
    // more than four deviations.
    EXPECT_NEAR(as, 1000, 120);
    // An empty list has nothing to draw and answers null, so callers must be ready for it.
    EXPECT_EQ(PrefabDistribution().GetRandomPrefab(), nullptr);
    EXPECT_EQ(Of({{a, 25}, {b, 75}}).GetStatusForLog(), "25% - A\n75% - B\n");
}

TEST_F(DistributionTest, ACarWithoutAnEntryOrWithAnUnsuitableDriverGetsTheDefault) {
    // The flag is static and outlives the test, hence the reset on the last line.
    Game::GlobalComponent::GameManager::ShowDebugs = true;
    Engine::GameObject* car = Template("Sedan", R"({"DrivableVehicle": {}})");
    Engine::GameObject* other = Template("Truck", R"({"DrivableVehicle": {}})");
    Engine::GameObject* driver = Template("Driver", R"({"DummyDriver": {}})");
    Engine::GameObject* fallback = Template("Default", R"({"DummyDriver": {}})");
    // Has no DummyDriver, so drawing it for the Truck yields no usable driver, and the default
    // steps in with a log line.
    Engine::GameObject* notADriver = Template("Box");
    auto* weights = Make("Weights")->AddComponent<Game::Traffic::VehicleDriversWeight>();
    weights->DefaultDriver = fallback->GetComponent<Game::Vehicle::DummyDriver>();
    weights->VehicleDistributions.push_back({car->GetComponent<Game::Vehicle::DrivableVehicle>(), Of({{driver, 1}})});
    weights->VehicleDistributions.push_back(
        {other->GetComponent<Game::Vehicle::DrivableVehicle>(), Of({{notADriver, 1}})});
    EXPECT_EQ(weights->GetVehicleDriver(car->GetComponent<Game::Vehicle::DrivableVehicle>())->GetGameObject(), driver);
    EXPECT_EQ(weights->GetVehicleDriver(other->GetComponent<Game::Vehicle::DrivableVehicle>())->GetGameObject(),
              fallback);
    EXPECT_EQ(weights->GetVehicleDriver(nullptr)->GetGameObject(), fallback);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Driver for 'Truck' not find"));
    Game::GlobalComponent::GameManager::ShowDebugs = false;
}

// A 5 x 5 grid of 100 m sectors around the origin: ids 0..24, 12 in the middle.
TEST_F(DistributionTest, EverySidewalkSectorGetsAMixFromTheNearestMarkers) {
    Make("Pool")->AddComponent<Game::GlobalComponent::PoolManager>();
    Engine::GameObject* sectorsObject = Make("Sectors");
    // The object stays off until the line count is set, so the manager first becomes active with
    // the 5 x 5 grid that the ids below rely on.
    sectorsObject->SetActive(false);
    auto* sectors = sectorsObject->AddComponent<SectorManager>();
    sectors->SectorLineCount = 5;
    sectorsObject->SetActive(true);
    Engine::GameObject* walker = Template("Walker", R"({"HumanoidNPC": {}})");
    Engine::GameObject* runner = Template("Runner", R"({"HumanoidNPC": {}})");
    Engine::GameObject* crate = Template("Crate");
    auto* traffic = Make("Traffic")->AddComponent<TrafficManager>();
    // Sidewalk points in sectors 0 (corner), 6 (next to marker 0's) and 24 (far corner).
    auto centre = [&](int id) { return sectors->GetSectorCenter(id); };
    // Ids run row by row, five to a row: 6 is row 1, column 1, and 24 is row 4, column 4.
    for (int id : {0, 6, 24}) traffic->AddPedestrianPoint(centre(id), 1);
    Engine::GameObject* weights = Make("Weights");
    traffic->CiviliansWeightPoints = weights;
    // Markers are children of the object given as CiviliansWeightPoints and count for the sector
    // they stand in. They must exist before AwakeDeferred works out the mixes.
    auto marker = [&](const char* name, int sector, PrefabDistribution d) {
        Engine::GameObject* o = Make(name, weights->GetTransform());
        o->GetTransform()->SetPosition(centre(sector));
        o->AddComponent<CivilianWeightObject>()->Distribution = std::move(d);
    };
    marker("West", 5, Of({{walker, 100}}));
    marker("East", 9, Of({{runner, 100}, {crate, 0}}));
    // The crate has no HumanoidNPC. It is reported, and its entry remains with a share of 0, as
    // the third chance of sector 24 shows.
    ExpectError("Weight object 'East' contains not suitable prefab = Crate");
    traffic->AwakeDeferred();

    // 0 and 6 lie around West's sector 5; 6 only by West, 0 likewise.
    ASSERT_TRUE(traffic->PedestrianDistribution(0));
    EXPECT_EQ(traffic->PedestrianDistribution(0)->Chances[0].Prefab.Get(), walker);
    EXPECT_EQ(Percents(*traffic->PedestrianDistribution(6)), (std::vector<float>{100}));
    // The markers' own sectors hold their own lists even without sidewalks.
    EXPECT_EQ(traffic->PedestrianDistribution(9)->Chances[0].Prefab.Get(), runner);
    // 24 is 5 sectors from West (5) and 3 from East (9): weighted 3 / 8 and 5 / 8.
    const PrefabDistribution* far = traffic->PedestrianDistribution(24);
    ASSERT_TRUE(far);
    // The merged list follows the markers' order: West's walker, then East's runner and crate.
    ASSERT_EQ(far->Chances.size(), 3u);
    EXPECT_EQ(far->Chances[0].Prefab.Get(), walker);
    EXPECT_FLOAT_EQ(far->Chances[0].Percent, 37.5f);
    EXPECT_FLOAT_EQ(far->Chances[1].Percent, 62.5f);
    EXPECT_EQ(far->Chances[2].Percent, 0);
    EXPECT_FALSE(traffic->PedestrianDistribution(12)) << "no sidewalk, no marker: no mix";
}

}  // namespace
