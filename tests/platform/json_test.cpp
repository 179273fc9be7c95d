/*
 * Parses short and generated JSON texts and checks the kinds, order and values that come back,
 * along with the position and wording of errors. Three ways of failing are kept apart: Parse
 * throws ParseError, TryParse returns an empty optional, and the field readers either return a
 * fallback or throw FieldError. Tables of cases run in loops labelled with SCOPED_TRACE, so a
 * failure names the entry that broke. The tests share no state and can run in any order.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

using namespace Engine;
using Json::Value;

TEST(JsonParse, KeepsDocumentOrderAndTellsIntegersFromFractions) {
    Value v = Json::Parse(R"({"z":1,"a":2.0,"m":"\u00e9\n","big":9007199254740993})");
    std::vector<std::string> keys;
    for (auto& [k, _] : v.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "big"}));
    EXPECT_TRUE(v["z"].is_number_integer());
    // A written fraction decides the kind, even when the value is whole.
    EXPECT_TRUE(v["a"].is_number_float());
    EXPECT_EQ(v["m"].get<std::string>(), "\xC3\xA9\n");
    EXPECT_EQ(v["big"].get<int64_t>(), 9007199254740993LL);
}

TEST(JsonTryParse, MalformedTextGivesAnErrorInsteadOfThrowing) {
    struct Case {
        const char* text;
        int line;
        int column;
    };
    // Positions count from 1 and point at the offending byte, or one past the end when the text
    // stops early, as "{" does at column 2. In the second line of "[1,\n 2,]" the space is column
    // 1, so the bracket after the trailing comma is column 4. In the \x case the column is that of
    // the x, not of the backslash before it.
    const Case cases[] = {
        {"", 1, 1},         {"{", 1, 2},           {"[1,\n 2,]", 2, 4}, {"{\"a\":\"\\x\"}", 1, 8},
        {"\"\xff\"", 1, 2}, {"{} trailing", 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto v = Json::TryParse(c.text, &error, "remote");
        EXPECT_FALSE(v.has_value());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The first case must begin with "remote:1:1: ".
        EXPECT_EQ(error.rfind("remote:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": ", 0), 0u)
            << error;
        // Without an error sink it still reports failure quietly.
        EXPECT_FALSE(Json::TryParse(c.text).has_value());
    }
    std::string error;
    Json::TryParse("{\"a\":\"\\x\"}", &error);
    EXPECT_NE(error.find("forbidden character after backslash"), std::string::npos) << error;

    auto ok = Json::TryParse("{\"a\":[1,2]}");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ((*ok)["a"][1], 2);
}

TEST(JsonFloat, FltMaxWrittenWithSevenDigitsReadsBackExactly) {
    Value v = Json::Parse(R"({"SpeedLimit":3.4028235E+38,"Neg":-3.4028235E+38,"Over":1e39,"Small":1e-50})");
    // As a double, 3.4028235E+38 is slightly larger than FLT_MAX. A reader that compared the
    // double with FLT_MAX before converting would refuse a value that rounds to FLT_MAX exactly.
    EXPECT_EQ(Json::ReadFloat(v, "SpeedLimit"), FLT_MAX);
    EXPECT_EQ(Json::RequireFloat(v, "SpeedLimit"), FLT_MAX);
    EXPECT_EQ(Json::ReadFloat(v, "Neg"), -FLT_MAX);
    // Overflow reads as infinity here, not as the fallback; FloatIn, tested further down, gives no
    // value for such a number.
    EXPECT_EQ(Json::ReadFloat(v, "Over"), INFINITY);
    EXPECT_EQ(Json::ReadFloat(v, "Small"), 0.0f);
}

TEST(JsonFloat, ConversionRoundsAtTheTopOfTheRange) {
    // Neighbouring floats at the top of the range are 2^104 apart, so 2^103 is half a step. A
    // quarter step above FLT_MAX rounds back down to it, while exactly half a step is a tie that
    // goes to the even side, which is infinity.
    const double halfUnit = std::ldexp(1.0, 103);
    EXPECT_EQ(Json::ToFloat(static_cast<double>(FLT_MAX) + halfUnit / 2), FLT_MAX);
    EXPECT_EQ(Json::ToFloat(static_cast<double>(FLT_MAX) + halfUnit), INFINITY);
    EXPECT_EQ(Json::ToFloat(-1e300), -INFINITY);
    EXPECT_TRUE(std::isnan(Json::ToFloat(NAN)));
    EXPECT_EQ(Json::ToFloat(0.1), 0.1f);
}

TEST(JsonFields, LenientReadersFallBackOnMissingNullOrWrongKind) {
    // The numbers probe the edges of int: "huge" is INT_MAX + 1 and "neg" is exactly INT_MIN. The
    // fallbacks 9 and -1 occur nowhere in this object as field values, so a fallback cannot be
    // mistaken for a value that was read.
    Value v = Json::Parse(R"({"f":1.5,"i":7,"whole":3.0,"frac":3.5,"huge":2147483648,"neg":-2147483648,
        "b":true,"s":"x","v":[1,2,3],"c":[0.5,0.25,0,1],"n":null,"short":[1,2],"mixed":[1,"2",3]})");
    EXPECT_EQ(Json::ReadFloat(v, "f", 9), 1.5f);
    EXPECT_EQ(Json::ReadFloat(v, "i", 9), 7.0f);
    EXPECT_EQ(Json::ReadFloat(v, "s", 9), 9.0f);
    EXPECT_EQ(Json::ReadFloat(v, "missing", 9), 9.0f);
    EXPECT_EQ(Json::ReadInt(v, "i", -1), 7);
    // A fraction with a whole value is accepted as an integer, while 3.5 is refused and not
    // truncated to 3.
    EXPECT_EQ(Json::ReadInt(v, "whole", -1), 3);
    EXPECT_EQ(Json::ReadInt(v, "frac", -1), -1);
    EXPECT_EQ(Json::ReadInt(v, "huge", -1), -1);
    EXPECT_EQ(Json::ReadInt(v, "neg", -1), INT_MIN);
    EXPECT_EQ(Json::ReadInt(v, "b", -1), -1);
    EXPECT_TRUE(Json::ReadBool(v, "b"));
    EXPECT_TRUE(Json::ReadBool(v, "i", true));  // 7 is not a boolean
    EXPECT_EQ(Json::ReadString(v, "s", "d"), "x");
    EXPECT_EQ(Json::ReadString(v, "n", "d"), "d");
    EXPECT_EQ(Json::ReadString(v, "i", "d"), "d");
    EXPECT_EQ(Json::ReadVector3(v, "v"), Vector3(1, 2, 3));
    EXPECT_EQ(Json::ReadVector3(v, "short", Vector3::One()), Vector3::One());
    // One wrong entry discards the whole vector; the good 1 and 3 are not mixed with parts of the
    // fallback.
    EXPECT_EQ(Json::ReadVector3(v, "mixed", Vector3::One()), Vector3::One());
    EXPECT_EQ(Json::ReadColor(v, "c"), Color(0.5f, 0.25f, 0, 1));
    EXPECT_EQ(Json::ReadColor(v, "v", Color::White()), Color::White());  // three entries are not a colour
    // Not an object at all.
    EXPECT_EQ(Json::ReadInt(Value::array({1}), "i", 4), 4);
}

TEST(JsonFields, EulerAnglesBecomeTheSameRotationAsTheMathLayer) {
    Value v = Json::Parse(R"({"euler":[90,90,0]})");
    EXPECT_EQ(Json::ReadEuler(v, "euler"), Quaternion::Euler(90, 90, 0));
    EXPECT_EQ(Json::ReadEuler(v, "missing"), Quaternion::Identity());
    EXPECT_EQ(Json::RequireEuler(v, "euler"), Quaternion::Euler(90, 90, 0));
}

TEST(JsonFields, StrictReadersNameTheField) {
    // A null field is reported as missing, while a present value of the wrong kind gets an
    // "expected" message.
    Value v = Json::Parse(R"({"MaxSpeed":"fast","size":[2,1.5],"n":null})");
    struct Case {
        const char* field;
        // The calls are stored and run later inside the try block. The lambdas hold v by
        // reference, so v has to outlive the table.
        std::function<void()> read;
        const char* message;
    };
    const Case cases[] = {
        {"MaxSpeed", [&] { Json::RequireFloat(v, "MaxSpeed"); }, "field \"MaxSpeed\": expected a number"},
        {"size", [&] { Json::RequireVector3(v, "size"); }, "field \"size\": expected [x, y, z]"},
        {"n", [&] { Json::RequireString(v, "n"); }, "missing field \"n\""},
        {"active", [&] { Json::RequireBool(v, "active"); }, "missing field \"active\""},
        {"color", [&] { Json::RequireColor(v, "color"); }, "missing field \"color\""},
        {"i", [&] { Json::RequireInt(Value(3), "i"); }, "field \"i\": not inside an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        try {
            c.read();
            // Reached only when the read returned normally. ADD_FAILURE is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const Json::FieldError& e) {
            EXPECT_EQ(e.Field(), c.field);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

namespace {

// Repeats the opening text depth times, then inner, then the closing text: Nested(2, "[", "]")
// gives "[[1]]". An inner of "{}" adds one more level, which callers have to count.
std::string Nested(size_t depth, const char* open, const char* close, const std::string& inner = "1") {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += open;
    text += inner;
    for (size_t i = 0; i < depth; ++i) text += close;
    return text;
}

}  // namespace

TEST(JsonParse, NestingBeyondTheLimitIsAnErrorWithItsPlace) {
    // A first member 200,000 arrays deep, then another: the depth, not the
    // stack, ends the parse, at the first bracket too many.
    std::string deep = "{\n\"a\": " + Nested(200000, "[", "]") + ", \"b\": 2}";
    try {
        Json::Parse(deep, "AppPreferences.json");
        FAIL() << "no error";
    } catch (const Json::ParseError& e) {
        EXPECT_EQ(e.Source(), "AppPreferences.json");
        EXPECT_EQ(e.Line(), 2);
        EXPECT_EQ(e.Column(), static_cast<int>(5 + Json::kMaxDepth));  // the object is the first level
        EXPECT_NE(std::string(e.what()).find("deeper than 512"), std::string::npos) << e.what();
    }
    // Exactly at the limit, arrays and objects alike, it parses and is whole.
    Value arrays = Json::Parse(Nested(Json::kMaxDepth, "[", "]"));
    // The empty object in the middle is a level too, so one wrapper fewer reaches exactly the
    // limit.
    Value objects = Json::Parse(Nested(Json::kMaxDepth - 1, "{\"k\":", "}", "{}"));
    const Value* v = &arrays;
    // Steps down kMaxDepth - 1 times through a pointer, without copying the nested value, and ends
    // at the innermost array, which must still hold its 1.
    for (size_t i = 1; i < Json::kMaxDepth; ++i) v = &(*v)[0];
    EXPECT_EQ(*v, Value::array({1}));
    EXPECT_THROW(Json::Parse(Nested(Json::kMaxDepth + 1, "[", "]")), Json::ParseError);
    EXPECT_THROW(Json::Parse(Nested(Json::kMaxDepth, "{\"k\":", "}", "{}")), Json::ParseError);
    // Arrays and objects share one depth count: kMaxDepth arrays around an object are one level
    // too many.
    EXPECT_FALSE(Json::TryParse(Nested(Json::kMaxDepth, "[", "]", "{}")).has_value());
}

TEST(JsonParse, ManyMembersKeepOrderAndARepeatedNameKeepsItsPlaceWithTheLastValue) {
    // Past the small-object size the repeats are found by hashing; check both.
    for (int count : {5, 3000}) {
        SCOPED_TRACE(count);
        std::string text = "{";
        for (int i = 0; i < count; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // Two names repeat and one is new, so the size grows by one. The count must be above 4: k3
        // then exists to be replaced, and the last numbered member, checked below, keeps its own
        // value.
        text += "\"k0\":\"again\",\"k3\":[3],\"last\":null}";
        Value v = Json::Parse(text);
        ASSERT_EQ(v.size(), static_cast<size_t>(count) + 1);
        auto it = v.begin();
        EXPECT_EQ(it.key(), "k0");
        EXPECT_EQ(it.value(), "again");
        EXPECT_EQ(v["k3"], Value::array({3}));
        EXPECT_EQ((--v.end()).key(), "last");
        EXPECT_EQ(v["k" + std::to_string(count - 1)], count - 1);
    }
}

TEST(JsonParse, NumbersKeepTheirKindAndOutOfRangeIsAnErrorWithItsPlace) {
    // The long integers sit on both sides of the 64-bit limits: 2^64 - 1 stays unsigned and 2^64
    // becomes a double, while INT64_MIN stays signed and one less becomes a double. Exponents too
    // small for a double give zero and are not errors.
    Value v = Json::Parse(R"([0, -0, 18446744073709551615, 18446744073709551616, -9223372036854775808,
        -9223372036854775809, 1.5e-999, -1e-400, 1E+2, 0.5e1])");
    EXPECT_TRUE(v[0].is_number_unsigned());
    EXPECT_TRUE(v[1].is_number_integer() && !v[1].is_number_unsigned());
    EXPECT_EQ(v[2].get<uint64_t>(), UINT64_MAX);
    EXPECT_TRUE(v[3].is_number_float());
    EXPECT_EQ(v[3].get<double>(), 18446744073709551616.0);
    EXPECT_EQ(v[4].get<int64_t>(), INT64_MIN);
    EXPECT_TRUE(v[5].is_number_float());
    EXPECT_EQ(v[6].get<double>(), 0.0);
    // Negative zero equals 0.0, so only the sign bit shows that the minus survived the underflow.
    EXPECT_TRUE(std::signbit(v[7].get<double>()));
    EXPECT_EQ(v[8].get<double>(), 100.0);
    EXPECT_EQ(v[9].get<double>(), 5.0);

    struct Case {
        const char* text;
        int column;
        const char* reason;
    };
    // A number out of range is reported at its first character, a badly formed one where the
    // grammar breaks. In "[01]" the 0 is already a complete number, so the 1 at column 3 stands
    // where a comma should be.
    const Case cases[] = {
        {"[1e999]", 2, "number out of range"}, {"[-123e400]", 2, "number out of range"},
        {"[01]", 3, "expected ','"},           {"[1.]", 4, "digit after the point"},
        {"[-]", 3, "needs a digit"},           {"[1e+]", 5, "exponent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Json::Parse(c.text, "script.json");
            ADD_FAILURE() << "no error";
        } catch (const Json::ParseError& e) {
            EXPECT_EQ(e.Column(), c.column) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("script.json:1:", 0), 0u) << e.what();
        }
    }
}

TEST(JsonParse, StringsAreCheckedUtf8AndEscapesBecomeUtf8) {
    // The surrogate pair combines as 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which takes four
    // bytes in UTF-8.
    Value v = Json::Parse(R"(["\ud83d\ude00", "\u0000x", "\/\b\f\n\r\t", "\u00e9", "ok"])"
                          "\n");
    EXPECT_EQ(v[0], "\xF0\x9F\x98\x80");
    // The length is given because the string starts with a zero byte, which would otherwise end it
    // at once.
    EXPECT_EQ(v[1].get<std::string>(), std::string("\0x", 2));
    EXPECT_EQ(v[2], "/\b\f\n\r\t");
    EXPECT_EQ(v[3], "\xC3\xA9");
    EXPECT_EQ(Json::Parse("\xEF\xBB\xBF[\"\xE2\x82\xAC\"]")[0], "\xE2\x82\xAC");  // a byte-order mark is skipped
    const char* bad[] = {
        "[\"\\ud83d\"]",      "[\"\\ude00\"]",          "[\"\\ud83dx\"]", "[\"\\u12\"]", "[\"\xC0\xAF\"]",
        "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]", "[\"\xE2\x82\"]", "[\"a\nb\"]",  "[\"\xE2\x82",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Json::Parse(text), Json::ParseError);
    }
}

TEST(JsonFields, IntegersAndFloatsAreReadWithinTheirRangeOrNotAtAll) {
    Value v = Json::Parse(R"([4294967296, -1, 31, 2.0, 2.5, 1e300, 9223372036854775807, 9.3e18, "7", 3.5e38, 1e-50])");
    // 4294967296 is 2^32 and would become 0, inside the range, if it were cut to 32 bits before
    // the check.
    EXPECT_EQ(Json::IntegerIn(v[0], 0, 31), std::nullopt);
    EXPECT_EQ(Json::IntegerIn(v[1], 0, 31), std::nullopt);
    EXPECT_EQ(Json::IntegerIn(v[2], 0, 31), 31);
    EXPECT_EQ(Json::IntegerIn(v[3], 0, 31), 2);
    EXPECT_EQ(Json::IntegerIn(v[4], 0, 31), std::nullopt);
    EXPECT_EQ(Json::IntegerIn(v[5], INT64_MIN, INT64_MAX), std::nullopt);
    EXPECT_EQ(Json::IntegerIn(v[6], INT64_MIN, INT64_MAX), INT64_MAX);
    // 9.3e18 is whole but above INT64_MAX, about 9.22e18, so the range has to be checked before
    // the double is converted.
    EXPECT_EQ(Json::IntegerIn(v[7], INT64_MIN, INT64_MAX), std::nullopt);
    EXPECT_EQ(Json::IntegerIn(v[8], INT64_MIN, INT64_MAX), std::nullopt);
    EXPECT_EQ(Json::FloatIn(v[3]), 2.0f);
    EXPECT_EQ(Json::FloatIn(v[5]), std::nullopt);
    EXPECT_EQ(Json::FloatIn(v[9]), std::nullopt);
    EXPECT_EQ(Json::FloatIn(v[10]), 0.0f);
    EXPECT_EQ(Json::FloatIn(v[8]), std::nullopt);
}
