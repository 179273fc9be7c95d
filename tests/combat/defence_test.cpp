/*
 * Checks the arithmetic of Defence, a list of values per damage type held between two limits. One
 * table builds a Defence in each row and compares its limits, the values read back and the number
 * of entries; a second table feeds defence, damage and piercing through Reduce. A plain test
 * between them shows that the operators work on copies. The rows also pin down less obvious
 * results, such as limits that add up under subtraction, so a change in Defence that alters one of
 * them fails here by name.
 */
#include "combat/defence.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Fills the list directly instead of through SetValue, so values outside the limits and repeated
// types stay as given.
Defence Make(float minLimit, float maxLimit, std::vector<DefencePrimitive> entries) {
    Defence d;
    d.MinLimit = minLimit;
    d.MaxLimit = maxLimit;
    d.defencePrimitives = std::move(entries);
    return d;
}

// Both hold Bullet but only kB holds Energy, so kA + kB covers a shared type (0.5 + 0.3 = 0.8) and
// one missing on the left (0 + 0.4).
const Defence kA = Make(0, 1, {{DamageType::Bullet, 0.5f}});
const Defence kB = Make(0, 1, {{DamageType::Bullet, 0.3f}, {DamageType::Energy, 0.4f}});

struct Expected {
    DamageType type;
    float value;
};

struct DefenceCase {
    std::string name;
    // A function, so the Defence is built inside the running test and not while the table is
    // initialized.
    std::function<Defence()> build;
    float minLimit;
    float maxLimit;
    std::vector<Expected> values;
    size_t entries;
};

// gtest finds this by argument lookup and shows the row's name in its output.
void PrintTo(const DefenceCase& c, std::ostream* os) { *os << c.name; }

class DefenceArithmetic : public ::testing::TestWithParam<DefenceCase> {};

TEST_P(DefenceArithmetic, LimitsAndValues) {
    const DefenceCase& c = GetParam();
    Defence d = c.build();
    EXPECT_FLOAT_EQ(d.MinLimit, c.minLimit);
    EXPECT_FLOAT_EQ(d.MaxLimit, c.maxLimit);
    for (const Expected& e : c.values)
        EXPECT_NEAR(d.GetValue(e.type), e.value, 1e-6f) << "type " << static_cast<int>(e.type);
    // The count tells an entry changed in place from one appended, which the values alone cannot
    // show.
    EXPECT_EQ(d.defencePrimitives.size(), c.entries);
}

// clang-format off
const std::vector<DefenceCase> kCases = {
    {"FreshAnswersZero", [] { return Defence(); }, 0, 1,
     {{DamageType::Instant, 0}, {DamageType::Bullet, 0}, {DamageType::Energy, 0}}, 0},
    {"SetValueClampsAboveMax", [] { Defence d; d.SetValue(DamageType::Bullet, 1.7f); return d; }, 0, 1,
     {{DamageType::Bullet, 1}}, 1},
    {"SetValueClampsBelowMin", [] { Defence d; d.SetValue(DamageType::Bullet, -0.2f); return d; }, 0, 1,
     {{DamageType::Bullet, 0}}, 1},
    {"CrossedLimitsTheMaximumWins", [] { Defence d = Make(0.8f, 0.2f, {}); d.SetValue(DamageType::Bullet, 0.5f); return d; },
     0.8f, 0.2f, {{DamageType::Bullet, 0.2f}}, 1},
    {"SettingsValuesAreNotClamped", [] { return Make(0, 1, {{DamageType::Bullet, 1.4f}}); }, 0, 1,
     {{DamageType::Bullet, 1.4f}}, 1},
    // Reads take the last entry of a type, writes change the first.
    {"DuplicatesReadFromTheLast", [] { return Make(0, 1, {{DamageType::Bullet, 0.2f}, {DamageType::Bullet, 0.6f}}); },
     0, 1, {{DamageType::Bullet, 0.6f}}, 2},
    {"DuplicatesWrittenToTheFirst",
     [] {
         Defence d = Make(0, 1, {{DamageType::Bullet, 0.2f}, {DamageType::Bullet, 0.6f}});
         // 0.9 goes into the first entry, so the read still gives 0.6 and no third entry appears.
         d.SetValue(DamageType::Bullet, 0.9f);
         return d;
     },
     0, 1, {{DamageType::Bullet, 0.6f}}, 2},
    {"Plus", [] { return kA + kB; }, 0, 2, {{DamageType::Bullet, 0.8f}, {DamageType::Energy, 0.4f}}, 2},
    // Sub adds the limits, as Add does.
    {"MinusAddsTheLimits", [] { return kA - kB; }, 0, 2, {{DamageType::Bullet, 0.2f}, {DamageType::Energy, 0}}, 2},
    {"TimesClampsAndKeepsLimits", [] { return kA * 3.0f; }, 0, 1, {{DamageType::Bullet, 1}}, 1},
    {"SubInPlaceAddsTheLimits", [] { Defence d = kA; d.Sub(kA); return d; }, 0, 2, {{DamageType::Bullet, 0}}, 1},
    {"AddInPlace", [] { Defence d = kB; d.Add(kA); return d; }, 0, 2,
     {{DamageType::Bullet, 0.8f}, {DamageType::Energy, 0.4f}}, 2},
    {"SetKeepsEntriesTheSourceLacks",
     [] {
         Defence d = Make(0, 1, {{DamageType::Explosion, 0.7f}});
         // Set merges: Bullet is appended and the Explosion entry survives.
         d.Set(kA);
         return d;
     },
     0, 1, {{DamageType::Explosion, 0.7f}, {DamageType::Bullet, 0.5f}}, 2},
    {"SetClampsByTheCopiedLimits",
     [] {
         Defence d;
         // The source's maximum of 0.4 is taken over before the value is clamped, so 0.9 becomes
         // 0.4; under the receiver's own maximum of 1 it would have stayed 0.9.
         d.Set(Make(0, 0.4f, {{DamageType::Bullet, 0.9f}}));
         return d;
     },
     0, 0.4f, {{DamageType::Bullet, 0.4f}}, 1},
    {"SetOntoItself", [] { Defence d = kB; d.Set(d); return d; }, 0, 1,
     {{DamageType::Bullet, 0.3f}, {DamageType::Energy, 0.4f}}, 2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Defence, DefenceArithmetic, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(DefenceOperators, LeaveTheOperandsUnchanged) {
    Defence a = kA;
    Defence b = kB;
    (void)(a + b);
    (void)(a - b);
    (void)(a * 3.0f);
    // Had + changed its left operand, a would now show a maximum of 2, a Bullet value of 0.8 and
    // two entries.
    EXPECT_FLOAT_EQ(a.MaxLimit, 1);
    EXPECT_FLOAT_EQ(a.GetValue(DamageType::Bullet), 0.5f);
    EXPECT_EQ(a.defencePrimitives.size(), 1u);
    EXPECT_FLOAT_EQ(b.MaxLimit, 1);
    EXPECT_FLOAT_EQ(b.GetValue(DamageType::Bullet), 0.3f);
}

struct ReduceCase {
    float defence;
    float damage;
    float piercing;
    float expected;
};

void PrintTo(const ReduceCase& c, std::ostream* os) {
    *os << c.damage << " against " << c.defence << " pierced by " << c.piercing;
}

class DefenceReduction : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(DefenceReduction, TakesTheEffectiveFraction) {
    const ReduceCase& c = GetParam();
    // Limits of -5 to 5 leave room for the rows with -0.4 and 1.5, so the result depends on Reduce
    // alone.
    Defence d = Make(-5, 5, {{DamageType::Bullet, c.defence}});
    EXPECT_NEAR(d.Reduce(DamageType::Bullet, c.damage, c.piercing), c.expected, 1e-4f);
    // Another type has no entry and keeps the damage whole.
    EXPECT_FLOAT_EQ(d.Reduce(DamageType::Energy, c.damage, c.piercing), c.damage);
}

// The rows follow damage * (1 - max(0, defence - piercing)). With 0.5 pierced by 0.2, 0.3 is left
// and 100 becomes 70. Piercing beyond the defence, or a negative defence, leaves the damage at
// 100, while a defence of 1.5 gives 100 * (1 - 1.5) = -50.
INSTANTIATE_TEST_SUITE_P(Defence, DefenceReduction,
                         ::testing::Values(ReduceCase{0.5f, 100, 0, 50}, ReduceCase{0.5f, 100, 0.2f, 70},
                                           ReduceCase{0.5f, 100, 0.5f, 100}, ReduceCase{0.5f, 100, 0.9f, 100},
                                           ReduceCase{1, 100, 0, 0}, ReduceCase{-0.4f, 100, 0, 100},
                                           ReduceCase{1.5f, 100, 0, -50}, ReduceCase{0.3f, 10, 0.1f, 8}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
