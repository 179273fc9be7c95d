/*
 * Checks how numbers, composite formats and colours become text, together with the stable sort and
 * the binary search. Most tests are tables: a row holds an input and the exact text or index
 * expected, and one loop runs them all. The functions keep no state between calls that a test
 * would have to set up. Bad number and composite formats must throw std::invalid_argument, whereas
 * a bad colour string only returns false.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace Engine;
using Engine::TextFormat::Format;

TEST(TextNumbers, FloatFormats) {
    struct Case {
        float value;
        const char* format;
        const char* expected;
    };
    // Rounding starts from the shortest decimal text, not from the binary value. 2.675f is stored
    // slightly below 2.675, yet F2 gives 2.68. A result that rounds to zero loses its minus sign,
    // so -0.004 gives 0.00. In patterns # drops a zero where 0 keeps it, and semicolons part the
    // positive, negative and zero forms, the negative one writing its own sign.
    const Case cases[] = {
        // Shortest text that reads back.
        {12.5f, "", "12.5"},
        {3.0f, "", "3"},
        {125.0f, "", "125"},
        {0.1f, "", "0.1"},
        {-2.5f, "", "-2.5"},
        {1.0f / 3.0f, "", "0.33333334"},
        {123456789.0f, "", "123456790"},
        {0.0001f, "", "0.0001"},
        {0.00001f, "", "1E-05"},
        {1e9f, "", "1E+09"},
        {FLT_MAX, "", "3.4028235E+38"},
        {-0.0f, "", "0"},
        {NAN, "", "NaN"},
        {-INFINITY, "", "-Infinity"},
        {12.5f, "G", "12.5"},
        // Fixed point, half away from zero on the value as it reads.
        {99.6f, "F0", "100"},
        {2.5f, "F0", "3"},
        {-2.5f, "F0", "-3"},
        {0.5f, "F0", "1"},
        {2.675f, "F2", "2.68"},
        {0.125f, "F2", "0.13"},
        {9.995f, "F2", "10.00"},
        {1.0f, "F1", "1.0"},
        {12.345f, "F", "12.35"},
        {1e-7f, "F2", "0.00"},
        {-0.004f, "F2", "0.00"},
        {1e20f, "F0", "100000000000000000000"},  // from the shortest digits, not the binary value
        // Custom patterns.
        {3.14159f, "0.00", "3.14"},
        {3.1f, "0.##", "3.1"},
        {2.0f, "0.", "2"},
        {7.6f, "00", "08"},
        {0.4f, "#", ""},
        {0.5f, "#", "1"},
        {0.5f, "#.##", ".5"},
        {1.5f, "+0.00;-0.00", "+1.50"},
        {-1.5f, "+0.00;-0.00", "-1.50"},
        {0.0f, "+0.00;-0.00;zero", "zero"},
        {42.0f, "x 0 km", "x 42 km"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFormat::ToString(c.value, c.format), c.expected) << c.value << " " << c.format;
    EXPECT_EQ(TextFormat::ToString(0.1, ""), "0.1");  // doubles read back as doubles
    EXPECT_EQ(TextFormat::ToString(1e15, ""), "1E+15");
}

TEST(TextNumbers, IntegerFormats) {
    struct Case {
        int value;
        const char* format;
        const char* expected;
    };
    // The width counts digits only and the sign comes on top, so -5 with D3 is "-005". A width
    // never cuts a number: 123 with "00" stays whole.
    const Case cases[] = {
        {7, "", "7"},    {-7, "", "-7"},     {7, "00", "07"}, {123, "00", "123"}, {-5, "00", "-05"},
        {5, "D2", "05"}, {-5, "D3", "-005"}, {42, "D", "42"}, {0, "D", "0"},      {0, "#", ""},
        {15, "#", "15"}, {3, "F2", "3.00"},  {0, "0", "0"},   {120, "#", "120"},  {5, "d2", "05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextFormat::ToString(c.value, c.format), c.expected) << c.value << " " << c.format;
    // The magnitude of this value does not fit into int64_t, so simply negating it would overflow.
    EXPECT_EQ(TextFormat::ToString(INT64_MIN), "-9223372036854775808");
    // An unknown letter, a second decimal point, a percent sign and a fourth section are refused.
    // D is for integers, so a float with D2 throws as well.
    for (const char* bad : {"X", "0.0.0", "0%", "0;0;0;0"})
        EXPECT_THROW(TextFormat::ToString(5, bad), std::invalid_argument) << bad;
    EXPECT_THROW(TextFormat::ToString(5.0f, "D2"), std::invalid_argument);
}

TEST(TextNumbers, CompositeFormats) {
    EXPECT_EQ(Format("{0}", 12.5f), "12.5");
    EXPECT_EQ(Format("{0:00}:{1:00}:{2:00}", 1, 5, 30), "01:05:30");
    EXPECT_EQ(Format("{1} {0} {1}", "a", std::string("b")), "b a b");
    EXPECT_EQ(Format("{0:F3} -> {1:F3}", 1.0f, 2.0005f), "1.000 -> 2.001");
    // Doubled braces stand for literal ones: the first two give "{", then {0} gives 4, then the
    // last two give "}".
    EXPECT_EQ(Format("{{{0}}}", 4), "{4}");
    // The number after the comma is the least width; a positive one aligns right and a negative
    // one left.
    EXPECT_EQ(Format("[{0,4}|{0,-4}]", 7), "[   7|7   ]");
    EXPECT_EQ(Format("{0}%", 12), "12%");
    EXPECT_EQ(Format("{0} {1}", true, 3.0), "True 3");
    EXPECT_EQ(Format("<color=yellow>{0}</color>", "x"), "<color=yellow>x</color>");
    EXPECT_EQ(Format("none"), "none");
    // With one argument given: an index past it, an unclosed item, a lone closing brace, a missing
    // index, a letter as index and a missing width.
    for (const char* bad : {"{1}", "{0", "}", "{}", "{a}", "{0,}"})
        EXPECT_THROW(Format(bad, 1), std::invalid_argument) << bad;
}

TEST(TextStrings, UpperCaseAndColours) {
    EXPECT_EQ(TextFormat::ToUpper("mission 3: go!"), "MISSION 3: GO!");
    EXPECT_EQ(TextFormat::ToUpper("caf\xc3\xa9 \xd0\xbf"), "CAF\xc3\xa9 \xd0\xbf");  // non-ASCII untouched

    EXPECT_EQ(TextFormat::ToHtmlStringRGB(Color(1, 0.5f, 0)), "FF8000");
    // Channels are clamped to 0..1 first, so 2 becomes FF and -1 becomes 00; 0.2 * 255 = 51, which
    // is 33 in hex.
    EXPECT_EQ(TextFormat::ToHtmlStringRGBA(Color(2, -1, 0.2f, 0)), "FF003300");
    Color c;
    EXPECT_TRUE(TextFormat::TryParseHtmlString("#FF8000", c));
    EXPECT_EQ(c, Color(1, 128 / 255.0f, 0, 1));
    // The short form doubles each digit, so a becomes aa, which is 170. Without alpha digits, as
    // above, alpha is 1.
    EXPECT_TRUE(TextFormat::TryParseHtmlString("#f00a", c));
    EXPECT_EQ(c, Color(1, 0, 0, 170 / 255.0f));
    // A known colour goes in so that the last check can show that a failed parse leaves the output
    // alone.
    c = Color::Gray();
    for (const char* bad : {"FF8000", "#FF800", "#GG0000", ""})
        EXPECT_FALSE(TextFormat::TryParseHtmlString(bad, c)) << bad;
    EXPECT_EQ(c, Color::Gray());
}

TEST(TextSorting, StableSortAndBinarySearch) {
    struct Line {
        float score;
        char id;
    };
    std::vector<Line> lines{{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'}};
    TextFormat::SortByFloat(lines, [](const Line& l) { return l.score; });
    std::string order;
    for (const Line& l : lines) order += l.id;
    EXPECT_EQ(order, "bedac");  // equal scores keep their order

    const std::vector<float> sorted{1, 2, 2, 2, 5};
    struct Case {
        float value;
        int expected;
    };
    // A miss returns the complement of the index where the value would go: 3 belongs at index 4,
    // so the result is ~4 = -5. That keeps a miss at the front, ~0 = -1, apart from a hit at index
    // 0.
    const Case cases[] = {
        {1, 0},  {5, 4},  {2, 2},  // the first equal one the halving meets
        {0, ~0}, {3, ~4}, {9, ~5}, {1.5f, ~1},
    };
    for (const Case& c : cases) EXPECT_EQ(TextFormat::BinarySearch(sorted, c.value), c.expected) << c.value;
    EXPECT_EQ(TextFormat::BinarySearch({}, 1), ~0);
}
