#include "player/character_stat.h"

#include "platform/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// One NaN hit made an entity unkillable: every later comparison with its
// health failed. Values that are not finite are refused where they enter.
TEST(CharacterStatTest, ValuesThatAreNotFiniteAreRefusedWithAWarning) {
    struct Case {
        const char* name;
        std::function<void(CharacterStat&)> apply;
    };
    const Case cases[] = {
        {"Change NaN", [](CharacterStat& s) { s.Change(NAN); }},
        {"Change -Infinity", [](CharacterStat& s) { s.Change(-INFINITY); }},
        {"SetAmount Infinity", [](CharacterStat& s) { s.SetAmount(INFINITY); }},
        {"Set NaN", [](CharacterStat& s) { s.Set(NAN); }},
        {"Setup NaN", [](CharacterStat& s) { s.Setup(NAN, NAN); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::LogCapture log;
        CharacterStat health("Health", 100, 0);
        health.Setup();
        health.Change(-40);
        c.apply(health);
        EXPECT_EQ(health.Current, 60);
        EXPECT_EQ(health.Max, 100);
        EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Warning, "CharacterStat Health: refused"));
        health.Change(-60);
        EXPECT_EQ(health.Current, 0);  // and it can still die
    }
}
