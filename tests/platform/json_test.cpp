#include "platform/json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace Engine;
using Json::Value;

TEST(JsonParse, KeepsDocumentOrderAndTellsIntegersFromFractions) {
    Value v = Json::Parse(R"({"z":1,"a":2.0,"m":"\u00e9\n","big":9007199254740993})");
    std::vector<std::string> keys;
    for (auto& [k, _] : v.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "big"}));
    EXPECT_TRUE(v["z"].is_number_integer());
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
    const Case cases[] = {
        {"", 1, 1},         {"{", 1, 2},           {"[1,\n 2,]", 2, 4}, {"{\"a\":\"\\x\"}", 1, 8},
        {"\"\xff\"", 1, 2}, {"{} trailing", 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto v = Json::TryParse(c.text, &error, "remote");
        EXPECT_FALSE(v.has_value());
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
    EXPECT_EQ(Json::ReadFloat(v, "SpeedLimit"), FLT_MAX);
    EXPECT_EQ(Json::RequireFloat(v, "SpeedLimit"), FLT_MAX);
    EXPECT_EQ(Json::ReadFloat(v, "Neg"), -FLT_MAX);
    EXPECT_EQ(Json::ReadFloat(v, "Over"), INFINITY);
    EXPECT_EQ(Json::ReadFloat(v, "Small"), 0.0f);
}

TEST(JsonFloat, ConversionRoundsAtTheTopOfTheRange) {
    const double halfUnit = std::ldexp(1.0, 103);
    EXPECT_EQ(Json::ToFloat(static_cast<double>(FLT_MAX) + halfUnit / 2), FLT_MAX);
    EXPECT_EQ(Json::ToFloat(static_cast<double>(FLT_MAX) + halfUnit), INFINITY);
    EXPECT_EQ(Json::ToFloat(-1e300), -INFINITY);
    EXPECT_TRUE(std::isnan(Json::ToFloat(NAN)));
    EXPECT_EQ(Json::ToFloat(0.1), 0.1f);
}

TEST(JsonFields, LenientReadersFallBackOnMissingNullOrWrongKind) {
    Value v = Json::Parse(R"({"f":1.5,"i":7,"whole":3.0,"frac":3.5,"huge":2147483648,"neg":-2147483648,
        "b":true,"s":"x","v":[1,2,3],"c":[0.5,0.25,0,1],"n":null,"short":[1,2],"mixed":[1,"2",3]})");
    EXPECT_EQ(Json::ReadFloat(v, "f", 9), 1.5f);
    EXPECT_EQ(Json::ReadFloat(v, "i", 9), 7.0f);
    EXPECT_EQ(Json::ReadFloat(v, "s", 9), 9.0f);
    EXPECT_EQ(Json::ReadFloat(v, "missing", 9), 9.0f);
    EXPECT_EQ(Json::ReadInt(v, "i", -1), 7);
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
    Value v = Json::Parse(R"({"MaxSpeed":"fast","size":[2,1.5],"n":null})");
    struct Case {
        const char* field;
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
            ADD_FAILURE() << "no error";
        } catch (const Json::FieldError& e) {
            EXPECT_EQ(e.Field(), c.field);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}
