/*
 * Pins down the text format in which values are saved and the profile store built on it. The
 * serializer turns a C++ value into JSON with a "$type" tag and reads it back, and BaseProfile
 * puts that text under a prefixed key in PersistantData, which writes it to a file. The first
 * tests need no engine and compare exact text, because saved files depend on it. The later ones
 * create a PersistantData component first, since the BaseProfile calls work on that one shared
 * store, and check both the memory and the file.
 */
#include "core/base_profile.h"
#include "platform/storage.h"
#include "support/engine_fixture.h"
#include "ui/player_info_manager.h"

#include <cfloat>
#include <cmath>
#include <limits>

using namespace Game::GlobalComponent;
namespace S = Engine::Storage;

namespace {

// The gap before 4 makes a value differ from its position in the list, so a mix-up of the two
// would show.
enum class DethType { Fall, Drown, Explosion = 4 };
// Values are single bits, so that names can be combined: A and B together make 3, which has no
// name of its own.
enum class Flags { None = 0, A = 1, B = 2 };

// A sample record. ZarpoTypeName supplies its "$type" text, and ZarpoMembers lists the members
// that are stored.
struct Point {
    static constexpr const char* ZarpoTypeName = "Game.Test.Point";
    int32_t x = 0;
    float y = 0;
    std::vector<int32_t> tags;
    // One function serves both directions, as the fields are passed by reference: writing reads
    // them and reading fills them. The order of the calls is the order of the members in the text.
    void ZarpoMembers(ZarpoFields& f) {
        f.Field("x", x);
        f.Field("y", y);
        f.Field("tags", tags);
    }
};

// Links are shared pointers, so one node can be reached by several paths or can lead back to
// itself, which a plain tree of values cannot express.
struct Node {
    static constexpr const char* ZarpoTypeName = "Game.Test.Node";
    std::string name;
    std::vector<std::shared_ptr<Node>> links;
    void ZarpoMembers(ZarpoFields& f) {
        f.Field("name", name);
        f.Field("links", links);
    }
};

}  // namespace

// The plus sign is the .NET way to write a type nested in another. This string is stored in the
// text as it stands, so changing its spelling changes the saved format.
ZARPO_ENUM(DethType, "SuicideAchievment+DethType", {DethType::Fall, "Fall"}, {DethType::Drown, "Drown"},
           {DethType::Explosion, "Explosion"});
ZARPO_ENUM(Flags, "Game.Test.Flags", {Flags::None, "None"}, {Flags::A, "A"}, {Flags::B, "B"});

namespace {

// The tag follows from the static type of the argument, which is why callers write int32_t{42} or
// 0.1f and not just a number.
template <class T>
std::string Z(const T& v) {
    return ZarpoSerializier::JSONSerialize(v);
}

// A single value is wrapped in "$content" beside its tag. Floats keep 7 significant digits and
// doubles 15, so 123456789.0f becomes 123456800.0, and a whole number still gets ".0". The largest
// float is written with 15 digits: cut to 7 it would be 3.402823E+38, which reads back as a
// smaller float.
TEST(ZarpoText, PlainValues) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {Z(int32_t{42}), R"({"$content":42,"$type":"System.Int32"})"},
        {Z(int64_t{-5}), R"({"$content":-5,"$type":"System.Int64"})"},
        {Z(true), R"({"$content":true,"$type":"System.Boolean"})"},
        {Z(0.1f), R"({"$content":0.1,"$type":"System.Single"})"},
        {Z(1.0f), R"({"$content":1.0,"$type":"System.Single"})"},
        {Z(1e20f), R"({"$content":1E+20,"$type":"System.Single"})"},
        {Z(0.00001f), R"({"$content":1E-05,"$type":"System.Single"})"},
        {Z(123456789.0f), R"({"$content":123456800.0,"$type":"System.Single"})"},
        {Z(FLT_MAX), R"({"$content":3.40282346638529E+38,"$type":"System.Single"})"},
        {Z(-FLT_MAX), R"({"$content":-3.40282346638529E+38,"$type":"System.Single"})"},
        {Z(1.0), R"({"$content":1.0,"$type":"System.Double"})"},
        {Z(0.1), R"({"$content":0.1,"$type":"System.Double"})"},
        {Z(1.0 / 3.0), R"({"$content":0.333333333333333,"$type":"System.Double"})"},
        {Z(1e15), R"({"$content":1E+15,"$type":"System.Double"})"},
        {Z(std::numeric_limits<float>::infinity()), R"({"$content":"Infinity","$type":"System.Single"})"},
        {Z(-std::numeric_limits<double>::infinity()), R"({"$content":"-Infinity","$type":"System.Double"})"},
        {Z(std::numeric_limits<float>::quiet_NaN()), R"({"$content":"NaN","$type":"System.Single"})"},
        {Z(std::string("a\"\\\a\b\f\n\r\t") + '\0' + "\x01"),
         R"({"$content":"a\"\\\a\b\f\n\r\t\0\u0001","$type":"System.String"})"},
        {Z(std::string("é€😀")), R"({"$content":"\u00e9\u20ac\ud83d\ude00","$type":"System.String"})"},
        {Z(DethType::Drown), R"({"$content":"Drown","$type":"SuicideAchievment+DethType"})"},
        {Z(Engine::DateTime(2024, 2, 29, 13, 5, 9, 250, Engine::DateTimeKind::Utc)),
         R"({"$content":"2024-02-29T13:05:09.2500000Z","$type":"System.DateTime"})"},
        {Z(Engine::DateTime(2024, 1, 2, 3, 4, 5)),
         R"({"$content":"2024-01-02T03:04:05.0000000","$type":"System.DateTime"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(ZarpoText, ContainersAndRecords) {
    Point p{3, 0.5f, {1, 2}};
    // A record needs no "$content": its members stand directly in the object and the tag follows
    // them.
    EXPECT_EQ(Z(p), R"({"x":3,"y":0.5,"tags":[1,2],"$type":"Game.Test.Point"})");
    EXPECT_EQ(Z(std::vector<int32_t>{1, 2}), R"({"$content":[1,2],"$type":"System.Int32[]"})");
    // Text keys can serve as JSON member names, so this map becomes a plain object. The integer
    // keys of the next map cannot, so that one becomes a list of Key and Value pairs.
    std::map<std::string, bool> named{{"a", true}, {"b", false}};
    EXPECT_EQ(
        Z(named),
        R"({"a":true,"b":false,"$type":"System.Collections.Generic.Dictionary`2[[System.String],[System.Boolean]]"})");
    std::map<int32_t, int32_t> counts{{7, 2}};
    EXPECT_EQ(
        Z(counts),
        R"({"$content":[{"Key":7,"Value":2}],"$type":"System.Collections.Generic.Dictionary`2[[System.Int32],[System.Int32]]"})");
    // A null pointer is written bare, without a tag, so the text does not tell which type it had.
    EXPECT_EQ(Z(std::shared_ptr<Node>()), "null");
}

TEST(ZarpoRead, RoundTrips) {
    EXPECT_EQ(ZarpoSerializier::JSONDeserialize<float>(Z(0.1f)), 0.1f);
    EXPECT_EQ(ZarpoSerializier::JSONDeserialize<float>(Z(FLT_MAX)), FLT_MAX);
    EXPECT_EQ(ZarpoSerializier::JSONDeserialize<float>(Z(-FLT_MAX)), -FLT_MAX);
    EXPECT_TRUE(std::isinf(ZarpoSerializier::JSONDeserialize<double>(Z(-std::numeric_limits<double>::infinity()))));
    // NaN is not equal to itself, so a comparison with EXPECT_EQ would fail even after a correct
    // round trip.
    EXPECT_TRUE(std::isnan(ZarpoSerializier::JSONDeserialize<float>(Z(std::numeric_limits<float>::quiet_NaN()))));
    std::string text = std::string("a\"\\\a\b\f\n\r\t") + '\0' + "\x01é€😀";
    EXPECT_EQ(ZarpoSerializier::JSONDeserialize<std::string>(Z(text)), text);
    EXPECT_EQ(ZarpoSerializier::JSONDeserialize<DethType>(Z(DethType::Explosion)), DethType::Explosion);
    // A tick is 100 ns, so 250 ms plus 1234 ticks gives the fraction .2501234, which needs all
    // seven digits to survive.
    auto utc = Engine::DateTime(2024, 2, 29, 13, 5, 9, 250, Engine::DateTimeKind::Utc).AddTicks(1234);
    auto back = ZarpoSerializier::JSONDeserialize<Engine::DateTime>(Z(utc));
    EXPECT_EQ(back, utc);
    EXPECT_EQ(back.Kind(), Engine::DateTimeKind::Utc);
    Point p = ZarpoSerializier::JSONDeserialize<Point>(Z(Point{-4, 2.25f, {9}}));
    EXPECT_EQ(p.x, -4);
    EXPECT_EQ(p.y, 2.25f);
    EXPECT_EQ(p.tags, std::vector<int32_t>{9});
    std::map<int32_t, std::string> m{{1, "one"}, {-2, "minus two"}};
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's own arguments.
    EXPECT_EQ((ZarpoSerializier::JSONDeserialize<std::map<int32_t, std::string>>(Z(m))), m);
}

TEST(ZarpoRead, EnumerationsFromNamesCombinedNamesAndNumbers) {
    // The names are split at the comma and their bits joined: 1 and 2 give 3.
    EXPECT_EQ(ZarpoSerializier::JSONDeserialize<Flags>(R"({"$content":"A, B","$type":"Game.Test.Flags"})"),
              static_cast<Flags>(3));
    EXPECT_EQ(ZarpoSerializier::JSONDeserialize<Flags>(R"({"$content":2,"$type":"Game.Test.Flags"})"), Flags::B);
    try {
        // An unknown name is an error, not a silent zero, and the message names both the text and
        // the type.
        ZarpoSerializier::JSONDeserialize<Flags>(R"({"$content":"C","$type":"Game.Test.Flags"})");
        FAIL();
    } catch (const ZarpoError& e) {
        EXPECT_STREQ(e.what(), "Cannot find enum name C on type Game.Test.Flags");
    }
}

TEST(ZarpoRead, SharedReferencesAndCyclesRoundTrip) {
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    a->name = "a";
    b->name = "b";
    // Node b is reached twice from a and leads back to it, so one small graph covers a shared
    // object and a cycle.
    a->links = {b, b};
    b->links = {a};
    // An object gets its "$id" where it is first met and is a bare "$ref" after that. This is what
    // ends the recursion at the cycle: b's link to a is written as a reference to 1.
    std::string text = Z(a);
    EXPECT_EQ(
        text,
        R"({"$id":"1","name":"a","links":[{"$id":"2","name":"b","links":[{"$ref":"1"}]},{"$ref":"2"}],"$type":"Game.Test.Node"})");
    auto back = ZarpoSerializier::JSONDeserialize<std::shared_ptr<Node>>(text);
    ASSERT_EQ(back->links.size(), 2u);
    // These compare pointers, not contents: both links must be the same object, and the link back
    // must be the very root that was returned.
    EXPECT_EQ(back->links[0], back->links[1]);
    EXPECT_EQ(back->links[0]->links[0], back);
    EXPECT_EQ(back->links[0]->name, "b");
    // The list holds raw pointers, so its order matters: the inner node comes before back.
    // Clearing back first would release the last owners of the inner node and leave its pointer
    // dangling.
    for (auto* n : {a.get(), b.get(), back->links[0].get(), back.get()}) n->links.clear();  // break the cycles
}

TEST(ZarpoRead, ClosedRegistryAndFailures) {
    struct Case {
        const char* text;
    };
    const Case bad[] = {
        {R"({"$content":1,"$type":"System.Diagnostics.Process"})"},  // no such type here
        {R"({"$content":"x","$type":"System.String"})"},             // a text is not a number
        {R"({"$content":3000000000,"$type":"System.Int64"})"},       // out of the 32-bit range
        {R"([1,2)"},
        {""},
    };
    for (const auto& c : bad) EXPECT_ANY_THROW(ZarpoSerializier::JSONDeserialize<int32_t>(c.text)) << c.text;
    // Numeric types convert into each other where the value fits, so a fraction does not make the
    // read fail: 2.5 arrives as 2.
    EXPECT_EQ(ZarpoSerializier::JSONDeserialize<int32_t>(R"({"$content":2.5,"$type":"System.Double"})"), 2);
    EXPECT_EQ(ZarpoSerializier::JSONDeserialize<int64_t>(Z(int32_t{7})), 7);
    // A record insists on its own tag, even when the members would match.
    EXPECT_THROW(ZarpoSerializier::JSONDeserialize<Point>(R"({"x":1,"$type":"Game.Test.Other"})"), ZarpoError);
    try {
        ZarpoSerializier::JSONDeserialize<int32_t>("  ");
    } catch (const ZarpoError& e) {
        EXPECT_STREQ(e.what(), "No input");
    }
    // A member of the wrong kind keeps its default; reserved names are never members.
    Point p = ZarpoSerializier::JSONDeserialize<Point>(R"({"x":"no","y":1.5,"$id":"3","$type":"Game.Test.Point"})");
    // The bad x costs only x: the read goes on, and y still gets its value.
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 1.5f);
    auto named = ZarpoSerializier::JSONDeserialize<std::map<std::string, int32_t>>(
        R"({"a":1,"$version":2,"$type":"System.Collections.Generic.Dictionary`2[[System.String],[System.Int32]]"})");
    // "$version" looks like an entry of the map but is reserved, so just "a" is counted.
    EXPECT_EQ(named.size(), 1u);
}

// Here the types are not known from C++, so each nested value carries its own tag, and reading
// relies on those tags alone.
TEST(ZarpoObjects, ADocumentOfObjectsRoundTripsInOrderWithEveryValueTagged) {
    ZarpoObjectDictionary doc;
    // Zeta stands before Alpha so that sorting by name would be noticed, and the empty Alpha shows
    // that a dictionary without entries is kept too.
    doc.members = Engine::Json::Parse(R"({"Zeta": {"FOV": ["Range", 60.0, 0.1, 100.0], "On": ["Bool", true],
        "Pick": ["Selection", 2, "a", "b\u00e9"]}, "Alpha": {}, "Transitions": {"Zeta": 0.25}})");
    std::string text = Z(doc);
    const std::string dict = "System.Collections.Generic.Dictionary`2[[System.String],[System.Object]]";
    // 36 characters reach just into the first array element: enough to show that Zeta stays first,
    // that the array is wrapped, and that its elements are wrapped in turn.
    EXPECT_EQ(text.substr(0, 36), R"({"Zeta":{"FOV":{"$content":[{"$conte)");
    EXPECT_NE(text.find(R"({"$content":"Range","$type":"System.String"})"), std::string::npos);
    // The document holds 0.1 as a double, yet a fractional number is written as a 32-bit float.
    EXPECT_NE(text.find(R"({"$content":0.1,"$type":"System.Single"})"), std::string::npos);  // 7 digits
    EXPECT_NE(text.find(R"({"$content":100.0,"$type":"System.Single"})"), std::string::npos);
    EXPECT_NE(text.find(R"({"$content":2,"$type":"System.Int32"})"), std::string::npos);
    EXPECT_NE(text.find(R"({"$content":true,"$type":"System.Boolean"})"), std::string::npos);
    EXPECT_NE(text.find(R"("$type":"System.Object[]")"), std::string::npos);
    EXPECT_NE(text.find(R"("b\u00e9")"), std::string::npos);
    EXPECT_NE(text.find(R"("Alpha":{"$type":")" + dict + "\"}"), std::string::npos);
    // The 12 extra characters are the 10 before the type name, from the comma to its opening
    // quote, and the 2 that close the string and the object. The root's tag thus comes last.
    EXPECT_EQ(text.substr(text.size() - dict.size() - 12), ",\"$type\":\"" + dict + "\"}");

    ZarpoObjectDictionary back = ZarpoSerializier::JSONDeserialize<ZarpoObjectDictionary>(text);
    EXPECT_EQ(Z(back), text);
    EXPECT_EQ(back.members["Zeta"]["FOV"][2].get<float>(), 0.1f);  // fractional numbers are 32-bit floats
    // Pick holds no fractional number, so it can be compared as a whole. FOV cannot, because its
    // 0.1 has passed through a float and is no longer the same double.
    EXPECT_EQ(back.members["Zeta"]["Pick"], doc.members["Zeta"]["Pick"]);
    std::vector<std::string> order;
    for (auto it = back.members.begin(); it != back.members.end(); ++it) order.push_back(it.key());
    EXPECT_EQ(order, (std::vector<std::string>{"Zeta", "Alpha", "Transitions"}));
    // Whole numbers and floats must stay apart: the 2 comes back as an integer, while 60.0 stays a
    // float although it has no fraction.
    EXPECT_TRUE(back.members["Zeta"]["Pick"][1].is_number_integer());
    EXPECT_TRUE(back.members["Zeta"]["FOV"][1].is_number_float());
}

TEST(ZarpoObjects, PlainDocumentsReadAndForeignTagsAreRefused) {
    // A hand-written document: plain JSON values, no tags.
    auto plain = ZarpoSerializier::JSONDeserialize<ZarpoObjectDictionary>(
        R"({"Default": {"Distance": ["Range", 3, 0, 10]}, "$id": "1"})");
    // The reserved "$id" is dropped at the top level, while untagged values keep their plain JSON
    // form.
    EXPECT_EQ(plain.members, Engine::Json::Parse(R"({"Default": {"Distance": ["Range", 3, 0, 10]}})"));
    // Tagged and plain values mixed, NaN through its text.
    auto mixed = ZarpoSerializier::JSONDeserialize<ZarpoObjectDictionary>(
        R"({"a": {"$content": [1, {"$content": "NaN", "$type": "System.Single"}], "$type": "System.Object[]"}})");
    EXPECT_EQ(mixed.members["a"][0], 1);
    EXPECT_TRUE(std::isnan(mixed.members["a"][1].get<double>()));

    // An untagged value is accepted, but a tag that is present has to be known and has to fit its
    // content.
    const char* bad[] = {
        R"({"a": {"$content": 1, "$type": "System.Diagnostics.Process"}})",  // no such type here
        R"({"a": {"$content": "x", "$type": "System.Int32"}})",              // a text is not a number
        R"({"a": {"$content": 1, "$type": "System.Object[]"}})",             // an array needs a list
        R"({"a": {"$type": "System.Single"}})",                              // no content
        R"({"$content": 1, "$type": "System.Int32"})",                       // not a dictionary
        R"([1, 2])",
        R"({"a": )",
    };
    for (const char* text : bad)
        EXPECT_ANY_THROW(ZarpoSerializier::JSONDeserialize<ZarpoObjectDictionary>(text)) << text;
}

// ---------------------------------------------------------------- the profile store

class ProfileStoreTest : public TestSupport::EngineTest {
protected:
    // PersistantData has to exist before a BaseProfile call, as the last test shows, so the
    // component is created here for all of them.
    void SetUp() override {
        EngineTest::SetUp();
        Make("Store")->AddComponent<PersistantData>();
    }
    std::string Path() const { return DataFolder() + "/AppPreferences.json"; }
    std::string Stored(const std::string& name) { return PersistantData::GetString("v1_3_" + name).value_or("<none>"); }
};

TEST_F(ProfileStoreTest, StoreValueWritesTheTaggedTextAndSaves) {
    BaseProfile::StoreValue(int32_t{42}, "Answer");
    EXPECT_EQ(Stored("Answer"), R"({"$content":42,"$type":"System.Int32"})");
    // The stored value is itself JSON text inside a JSON string, so its quotes appear escaped in
    // the file.
    EXPECT_EQ(S::ReadAllText(Path()),
              "{\n  \"v1_3_Answer\": \"{\\\"$content\\\":42,\\\"$type\\\":\\\"System.Int32\\\"}\"\n}");
}

TEST_F(ProfileStoreTest, ResolveValueStoresTheDefaultWhenMissingOrUnreadable) {
    EXPECT_EQ(BaseProfile::ResolveValue<int32_t>("Five", 5), 5);
    // A read can write: the default is stored under the missing key, and further down it replaces
    // the text that could not be parsed.
    EXPECT_EQ(Stored("Five"), R"({"$content":5,"$type":"System.Int32"})");
    PersistantData::SetString("v1_3_Bad", "not json");
    EXPECT_EQ(BaseProfile::ResolveValue<int32_t>("Bad", 7), 7);
    EXPECT_EQ(Stored("Bad"), R"({"$content":7,"$type":"System.Int32"})");
    // Well-formed text with an unknown type tag counts as unreadable too, as do a bare null for a
    // string and an integer entry in place of a text.
    PersistantData::SetString("v1_3_Foreign", R"({"$content":1,"$type":"Some.Other.Type"})");
    EXPECT_EQ(BaseProfile::ResolveValue<int32_t>("Foreign", 3), 3);
    PersistantData::SetString("v1_3_Null", "null");
    EXPECT_EQ(BaseProfile::ResolveValue<std::string>("Null", "d"), "d");
    PersistantData::SetInt("v1_3_Number", 4);  // a number where a text belongs
    EXPECT_EQ(BaseProfile::ResolveValue<int32_t>("Number", 8), 8);
}

TEST_F(ProfileStoreTest, ConversionsAndRestartRoundTrip) {
    BaseProfile::StoreValue(int32_t{12}, "I");
    BaseProfile::StoreValue(0.1f, "F");
    BaseProfile::StoreValue(std::string("naïve"), "S");
    BaseProfile::StoreValue(DethType::Drown, "E");
    // The next start reads the file again.
    auto* copy = Make("Again")->AddComponent<PersistantData>();
    (void)copy;
    // A separate store filled from the same path shows that the values reached the disk and are
    // not just held in memory.
    SaveStore restarted(Path());
    restarted.Load();
    EXPECT_EQ(*restarted.Data().GetString("v1_3_S"), R"({"$content":"na\u00efve","$type":"System.String"})");
    // Stored as 32 bits and read as 64: the type asked for may differ from the tag as long as the
    // number converts.
    EXPECT_EQ(BaseProfile::ResolveValue<int64_t>("I", 0), 12);
    EXPECT_EQ(BaseProfile::ResolveValue<float>("F", 0), 0.1f);
    EXPECT_EQ(BaseProfile::ResolveValue<std::string>("S", ""), "naïve");
    EXPECT_EQ(BaseProfile::ResolveValue<DethType>("E", DethType::Fall), DethType::Drown);
}

TEST_F(ProfileStoreTest, WithoutDefaultAndGetValue) {
    // Without a default nothing is written on a miss: the key is still absent afterwards, and the
    // failure shows only in the result and the log.
    EXPECT_EQ(BaseProfile::ResolveValueWitoutDefault<int32_t>("Missing"), std::nullopt);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "BaseProfile: Error loading value with key = v1_3_Missing"));
    EXPECT_FALSE(BaseProfile::HasKey("Missing"));
    // GetValue has no way to report a miss in its result, so it throws.
    EXPECT_THROW(BaseProfile::GetValue<int32_t>("Missing"), NullValueStoredExeption);
    BaseProfile::StoreValue(int32_t{1}, "One");
    EXPECT_EQ(BaseProfile::GetValue<int32_t>("One"), 1);
    BaseProfile::ClearValue("One");
    EXPECT_FALSE(BaseProfile::HasKey("One"));
}

TEST_F(ProfileStoreTest, Arrays) {
    BaseProfile::StoreArray(std::vector<int32_t>{4, 5, 6}, "Arr");
    // An array is spread over separate keys: its name with "Length", and its name with each index
    // from 0. Three elements therefore give ArrLength and Arr0 to Arr2.
    EXPECT_EQ(Stored("ArrLength"), R"({"$content":3,"$type":"System.Int32"})");
    EXPECT_EQ(Stored("Arr2"), R"({"$content":6,"$type":"System.Int32"})");
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("Arr"), (std::vector<int32_t>{4, 5, 6}));
    BaseProfile::ClearArray("Arr");
    // Clearing keeps the length key at 0 and removes the elements, and a length of 0 reads as no
    // array at all.
    EXPECT_EQ(Stored("ArrLength"), R"({"$content":0,"$type":"System.Int32"})");
    EXPECT_FALSE(BaseProfile::HasKey("Arr0"));
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("Arr"), std::nullopt);

    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("Never"), std::nullopt);
    // Asking for an array that was never stored leaves its length key behind, because the length
    // is read with a default that gets saved.
    EXPECT_TRUE(BaseProfile::HasKey("NeverLength"));

    // Appending works without an existing array: the length counts as 0 and the element becomes
    // the first.
    BaseProfile::StoreLastElementOfArray(int32_t{9}, "Grow");
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("Grow"), (std::vector<int32_t>{9}));
    // A negative length gives an empty array, unlike 0, which gives none.
    BaseProfile::StoreValue(int32_t{-1}, "NegLength");
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("Neg"), std::vector<int32_t>{});
}

TEST_F(ProfileStoreTest, StoresTogetherWriteTheFileOnce) {
    uint64_t saves = PersistantData::SaveCount();
    BaseProfile::StoreTogether([this] {
        BaseProfile::StoreArray(std::vector<int32_t>{1, 2, 3}, "Keys");
        // A nested group joins the outer one, so its end must not trigger a write of its own.
        BaseProfile::StoreTogether([] { BaseProfile::StoreValue(int32_t{7}, "Inner"); });
        // The file may not exist yet at this point, hence the empty text in its place.
        EXPECT_EQ(S::ReadAllText(Path()).value_or("").find("v1_3_Keys0"), std::string::npos);  // not written yet
    });
    // Four array keys and one inner value are stored, yet the count rises by one, at the end of
    // the outer group.
    EXPECT_EQ(PersistantData::SaveCount(), saves + 1);
    EXPECT_NE(S::ReadAllText(Path())->find("v1_3_Inner"), std::string::npos);
    BaseProfile::StoreValue(int32_t{8}, "After");  // each store writes again
    EXPECT_EQ(PersistantData::SaveCount(), saves + 2);
}

TEST_F(ProfileStoreTest, ArrayStoreCutShortStillLoads) {
    // An older save whose store was killed after the length: element 1 never arrived.
    BaseProfile::StoreValue(int32_t{2}, "CutLength");
    BaseProfile::StoreValue(int32_t{8}, "Cut0");
    // The length is trusted for the size, and the missing element takes the default of its type:
    // 8, then 0.
    EXPECT_EQ(BaseProfile::ResolveArray<int32_t>("Cut"), (std::vector<int32_t>{8, 0}));
    // Our own store writes the elements before the length, and a failed write
    // is retried by the next store: the file never names missing elements.
    BaseProfile::StoreArray(std::vector<int32_t>{1}, "Safe");
    // Only the next write fails. Later writes in the same array store carry the whole content, so
    // the length of 3 still reaches the disk.
    S::Testing::FailNextWrite();
    ExpectError("Could not write the save file");
    BaseProfile::StoreArray(std::vector<int32_t>{1, 2, 3}, "Safe");
    // Reads the file afresh, since the live store would show the new values even if no write had
    // worked.
    SaveStore onDisk(Path());
    onDisk.Load();
    EXPECT_EQ(*onDisk.Data().GetString("v1_3_SafeLength"), R"({"$content":3,"$type":"System.Int32"})");
    EXPECT_EQ(*onDisk.Data().GetString("v1_3_Safe0"), R"({"$content":1,"$type":"System.Int32"})");
}

TEST_F(ProfileStoreTest, VolumesAndSkipTraining) {
    EXPECT_EQ(BaseProfile::SoundVolume(), 1.0f);
    EXPECT_EQ(BaseProfile::MusicVolume(), 1.0f);
    // The default is stored as a double while the setter stores a float, so the getter has to
    // accept both tags for the same key.
    EXPECT_EQ(Stored("SoundVolume"), R"({"$content":1.0,"$type":"System.Double"})");
    BaseProfile::SetSoundVolume(0.3f);
    BaseProfile::SetMusicVolume(0.7f);
    EXPECT_EQ(Stored("MusicVolume"), R"({"$content":0.7,"$type":"System.Single"})");
    EXPECT_EQ(BaseProfile::SoundVolume(), 0.3f);
    EXPECT_EQ(BaseProfile::MusicVolume(), 0.7f);
    EXPECT_FALSE(BaseProfile::SkipTraining());
}

// The volumes are read on every physics step and kept between reads: every
// way the stored value can change must reach the next read.
TEST_F(ProfileStoreTest, VolumesFollowEveryChangeOfTheStore) {
    BaseProfile::SetSoundVolume(0.3f);
    EXPECT_EQ(BaseProfile::SoundVolume(), 0.3f);
    EXPECT_EQ(BaseProfile::MusicVolume(), 1.0f);
    // Writes below BaseProfile, once as a double and once as a float, so a value remembered by the
    // setters alone would now be out of date.
    PersistantData::SetString("v1_3_SoundVolume", Z(0.6));
    PersistantData::SetString("v1_3_MusicVolume", Z(0.2f));
    EXPECT_EQ(BaseProfile::SoundVolume(), 0.6f);
    EXPECT_EQ(BaseProfile::MusicVolume(), 0.2f);
    // Text that cannot be read must not leave the last good volume in force: the default of 1
    // comes back.
    PersistantData::SetString("v1_3_SoundVolume", "unreadable");
    EXPECT_EQ(BaseProfile::SoundVolume(), 1.0f);
    BaseProfile::SetSoundVolume(0.4f);
    // Setting 0.4 first makes the deletion visible: a kept value would still read 0.4 and not the
    // default.
    PersistantData::DeleteKey("v1_3_SoundVolume");
    EXPECT_EQ(BaseProfile::SoundVolume(), 1.0f);
    BaseProfile::SetSoundVolume(0.4f);
    PersistantData::DeleteAll();
    EXPECT_EQ(BaseProfile::SoundVolume(), 1.0f);
    EXPECT_EQ(BaseProfile::MusicVolume(), 1.0f);

    // The file read again, by the live store and by a store that replaces it.
    BaseProfile::SetSoundVolume(0.4f);
    // Builds a whole save file with one entry. The text passed in has its quotes escaped already,
    // because it goes inside another JSON string.
    auto storedVolume = [](const char* text) { return "{\"v1_3_SoundVolume\": \"" + std::string(text) + "\"}"; };
    ASSERT_TRUE(S::WriteAllText(Path(), storedVolume(R"({\"$content\":0.8,\"$type\":\"System.Double\"})")));
    // The file was changed behind the running store, so the new value shows only after this
    // reload.
    PersistantData::instance().Store().Load();
    EXPECT_EQ(BaseProfile::SoundVolume(), 0.8f);
    // The order matters: this call saves and so overwrites the file, which is why the new content
    // is written after it. The 0.1 also differs from the 0.7 in the file, so a kept value would be
    // noticed.
    BaseProfile::SetSoundVolume(0.1f);
    ASSERT_TRUE(S::WriteAllText(Path(), storedVolume(R"({\"$content\":0.7,\"$type\":\"System.Double\"})")));
    // The old store goes first, so the new component becomes the current one and loads the file
    // itself.
    Engine::DestroyImmediate(PersistantData::instance().GetGameObject());
    Make("Again")->AddComponent<PersistantData>();
    EXPECT_EQ(BaseProfile::SoundVolume(), 0.7f);
}

// Fills the store with settings, progress and keys written without the prefix, then resets once
// and checks each group: settings stay, named progress goes.
TEST_F(ProfileStoreTest, ResetKeepsSystemSettingsAndOtherKeys) {
    Make("Economy")->AddComponent<Game::Character::PlayerInfoManager>();
    BaseProfile::SetSoundVolume(0.5f);
    BaseProfile::SetMusicVolume(0.25f);
    BaseProfile::StoreValue(int32_t{2}, "QualityLevel");
    BaseProfile::StoreValue(800.0f, "FarClipPlane");
    BaseProfile::StoreValue(true, "PerformanceDetected");
    BaseProfile::SetSkipTraining(true);
    BaseProfile::StoreValue(int32_t{3}, "Health");
    BaseProfile::StoreValue(true, "Glock");
    BaseProfile::StoreValue(std::string("q"), "QwestStatus");
    BaseProfile::StoreValue(int32_t{1}, "Loadout");
    BaseProfile::StoreValue(int32_t{5}, "SomeAchievement");
    BaseProfile::StoreArray(std::vector<int32_t>{1}, "BoughtItemsKeys");
    // These three bypass BaseProfile and its prefix, so the reset has to name such keys itself to
    // remove them.
    PersistantData::SetInt("ArenaTutorial", 1);
    PersistantData::SetInt("ChipsWave", 1);
    PersistantData::SetInt("appLaunchCount", 4);

    BaseProfile::ClearBaseProfileWithoutSystemSettings();

    EXPECT_EQ(BaseProfile::SoundVolume(), 0.5f);
    EXPECT_EQ(BaseProfile::MusicVolume(), 0.25f);
    EXPECT_EQ(BaseProfile::ResolveValue<int32_t>("QualityLevel", 0), 2);
    EXPECT_EQ(BaseProfile::ResolveValue<float>("FarClipPlane", 0), 800.0f);
    EXPECT_TRUE(BaseProfile::ResolveValue<bool>("PerformanceDetected", false));
    // It was set to true above, so false here means that this flag counts as progress and not as a
    // system setting.
    EXPECT_FALSE(BaseProfile::SkipTraining());
    for (const char* gone : {"Health", "Glock", "QwestStatus", "Loadout", "BoughtItems0"})
        EXPECT_FALSE(BaseProfile::HasKey(gone)) << gone;
    // Neither a setting nor a key that the reset names: it survives, so the reset removes a chosen
    // list and does not empty the store.
    EXPECT_EQ(BaseProfile::ResolveValue<int32_t>("SomeAchievement", 0), 5);
    EXPECT_FALSE(PersistantData::HasKey("ArenaTutorial"));
    EXPECT_FALSE(PersistantData::HasKey("ChipsWave"));
    // The launch count sits beside the two removed keys, also without a prefix, and must outlast
    // the reset.
    EXPECT_EQ(PersistantData::GetInt("appLaunchCount"), 4);
}

TEST_F(ProfileStoreTest, NoStoreIsAProgrammingError) {
    PersistantData::instance().GetGameObject()->SetActive(false);
    Engine::DestroyImmediate(PersistantData::instance().GetGameObject());
    // A missing store is not treated like a missing key: the given default is not returned, and
    // the call throws.
    EXPECT_THROW(BaseProfile::ResolveValue<int32_t>("X", 1), NotInitializedError);
}

}  // namespace
