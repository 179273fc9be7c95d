// Traffic lights: the sweep of colours from the game clock, opposite phases,
// re-synchronising on enable and lights that cannot cycle.
#include "vehicles/traffic_light.h"

#include "platform/time.h"
#include "support/engine_fixture.h"

#include <string>
#include <vector>

using Game::Traffic::TrafficLight;
using Color = TrafficLight::TrafficLightColor;

namespace {

// Builds a light whose lamps are child objects, then samples its colour while the clock is
// stepped. MakeLight appends to lamps in entry order, so lamps[0] belongs to the first entry; a
// test that builds a second light has to clear the list first.
class TrafficLightTest : public TestSupport::EngineTest {
protected:
    // A light with red, yellow and green lamps, created at the current time.
    TrafficLight* MakeLight(bool redFirst, std::vector<float> times = {10, 3, 10}, std::vector<Color> order = {}) {
        Engine::GameObject* head = Make("Light");
        // The head stays inactive while its fields are filled, so the light first becomes active
        // with RedFirst and the entries in place.
        head->SetActive(false);
        auto* light = head->AddComponent<TrafficLight>();
        light->RedFirst = redFirst;
        for (size_t i = 0; i < times.size(); ++i) {
            TrafficLight::LightObjects entry;
            // Without an explicit order the entry index is cast to the colour, so {10, 3, 10}
            // reads as red 10, yellow 3, green 10.
            entry.TrafficLight = order.empty() ? static_cast<Color>(i) : order[i];
            entry.ActiveTime = times[i];
            Engine::GameObject* lamp = Make("Lamp" + std::to_string(i), head->GetTransform());
            entry.Objects.emplace_back(lamp);
            lamps.push_back(lamp);
            light->LightAndObjects.push_back(std::move(entry));
        }
        head->SetActive(true);
        return light;
    }
    // The colour shown half a second into each of the next `seconds` seconds.
    std::vector<Color> Timeline(TrafficLight* light, int seconds) {
        std::vector<Color> seen;
        // 25 frames of 0.02 s make half a second, which keeps the samples clear of colour changes
        // on whole seconds such as 5 and 8.
        Frames(25, 0.02);
        for (int s = 0; s < seconds; ++s) {
            seen.push_back(light->CurrentColor());
            Frames(50, 0.02);
        }
        return seen;
    }
    std::vector<Engine::GameObject*> lamps;
};

std::vector<Color> Repeat(std::initializer_list<std::pair<Color, int>> runs) {
    std::vector<Color> out;
    for (const auto& [c, n] : runs) out.insert(out.end(), static_cast<size_t>(n), c);
    return out;
}

TEST_F(TrafficLightTest, RedFirstSweepsRedYellowGreenYellowRed) {
    TrafficLight* light = MakeLight(true);
    // The two end entries count half in one sweep: 10/2 + 3 + 10/2 = 13. The sweep back adds the
    // other half, which is why green lasts 10 s, from 8 to 18.
    EXPECT_FLOAT_EQ(light->CycleTime(), 13);
    EXPECT_EQ(light->CurrentColor(), Color::Red);
    EXPECT_TRUE(lamps[0]->ActiveSelf());
    EXPECT_FALSE(lamps[2]->ActiveSelf());
    // Red 0-5, yellow 5-8, green 8-18, yellow 18-21, red 21-31.
    EXPECT_EQ(Timeline(light, 31),
              Repeat({{Color::Red, 5}, {Color::Yellow, 3}, {Color::Green, 10}, {Color::Yellow, 3}, {Color::Red, 10}}));
}

TEST_F(TrafficLightTest, TheCrossingDirectionStartsGreen) {
    TrafficLight* light = MakeLight(false);
    EXPECT_EQ(Timeline(light, 8), Repeat({{Color::Green, 5}, {Color::Yellow, 3}}));
}

TEST_F(TrafficLightTest, EnablingAgainFindsThePhaseOfTheClock) {
    TrafficLight* light = MakeLight(true);
    light->GetGameObject()->SetActive(false);
    Frames(1500, 0.02);  // t = 30: cycle 2 (even), phase 4
    light->GetGameObject()->SetActive(true);
    EXPECT_EQ(light->CurrentColor(), Color::Red);
    // Red takes the first 5 s of an even cycle, so at phase 4 there is 5 - 4 = 1 s of it left.
    EXPECT_NEAR(light->CurrentSignalLength(), 1, 1e-3f);
    EXPECT_TRUE(lamps[0]->ActiveSelf());
}

TEST_F(TrafficLightTest, ASingleEntryIsHalvedTwiceAndStaysOn) {
    TrafficLight* light = MakeLight(true, {8});
    // The one entry is both first and last and is halved for each role: 8 / 2 / 2 = 2.
    EXPECT_FLOAT_EQ(light->CycleTime(), 2);
    EXPECT_EQ(Timeline(light, 9), Repeat({{Color::Red, 9}}));
}

TEST_F(TrafficLightTest, ALightThatCannotCycleLogsItsNameAndStaysDark) {
    struct Case {
        std::vector<float> times;
        std::vector<Color> order;
    };
    const Case cases[] = {
        {{0, 0, 0}, {}},                         // a cycle of no length
        {{10, 10}, {Color::Red, Color::Green}},  // green where yellow belongs
    };
    for (const Case& c : cases) {
        // The error is announced before the light is built, which covers both its activation and
        // the frames after it.
        ExpectError("Traffic light 'Light' cannot cycle");
        lamps.clear();
        TrafficLight* light = MakeLight(true, c.times, c.order);
        Frames(100, 0.02);
        EXPECT_FALSE(light->IsWorking());
        EXPECT_EQ(light->CurrentColor(), Color::None);
        for (Engine::GameObject* lamp : lamps) EXPECT_FALSE(lamp->ActiveSelf());
    }
}

}  // namespace
