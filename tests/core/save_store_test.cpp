#include "core/save_store.h"
#include "core/persistant_data.h"
#include "platform/storage.h"
#include "support/engine_fixture.h"

#include <cfloat>
#include <cmath>

using namespace Game::GlobalComponent;
namespace S = Engine::Storage;

namespace {

class SaveStoreTest : public TestSupport::EngineTest {
protected:
    void SetUp() override { EngineTest::SetUp(); }
    std::string Path() const { return DataFolder() + "/AppPreferences.json"; }
    std::string FileText() const { return S::ReadAllText(Path()).value_or("<missing>"); }
    PersistantData* MakeStore(const std::string& name = "Store") { return Make(name)->AddComponent<PersistantData>(); }
};

struct TextCase {
    const char* name;
    std::function<void(SaveDictionary&)> set;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class SaveFileText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SaveFileText, WritesTheExactText) {
    SaveDictionary d;
    GetParam().set(d);
    EXPECT_EQ(d.ToText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SaveFileText,
    ::testing::Values(
        TextCase{"Empty", [](SaveDictionary&) {}, "{}"},
        TextCase{"Int", [](SaveDictionary& d) { d.SetInt("appLaunchCount", 3); }, "{\n  \"appLaunchCount\": 3\n}"},
        TextCase{"NegativeInt", [](SaveDictionary& d) { d.SetInt("k", -2147483647 - 1); },
                 "{\n  \"k\": -2147483648\n}"},
        TextCase{"Quarter", [](SaveDictionary& d) { d.SetFloat("k", 0.25f); }, "{\n  \"k\": 0.25\n}"},
        TextCase{"WholeFloat", [](SaveDictionary& d) { d.SetFloat("k", 3.0f); }, "{\n  \"k\": 3.0\n}"},
        TextCase{"LargeFloat", [](SaveDictionary& d) { d.SetFloat("k", 1e20f); }, "{\n  \"k\": 1E+20\n}"},
        TextCase{"MaxFloat", [](SaveDictionary& d) { d.SetFloat("k", FLT_MAX); }, "{\n  \"k\": 3.4028235E+38\n}"},
        TextCase{"NegativeZero", [](SaveDictionary& d) { d.SetFloat("k", -0.0f); }, "{\n  \"k\": -0.0\n}"},
        TextCase{"TenthFloat", [](SaveDictionary& d) { d.SetFloat("k", 0.1f); }, "{\n  \"k\": 0.1\n}"},
        TextCase{"Escapes", [](SaveDictionary& d) { d.SetString("k", "a\"b\\c\n\t\x01"); },
                 "{\n  \"k\": \"a\\\"b\\\\c\\n\\t\\u0001\"\n}"},
        TextCase{"NonAscii", [](SaveDictionary& d) { d.SetString("ключ", "héllo €"); },
                 "{\n  \"ключ\": \"héllo €\"\n}"},
        TextCase{"BrokenUtf8", [](SaveDictionary& d) { d.SetString("k", "a\xff"); },
                 "{\n  \"k\": \"a\xEF\xBF\xBD\"\n}"},
        TextCase{"TypedValueAndDirectInt",
                 [](SaveDictionary& d) {
                     d.SetString("v1_3_SoundVolume", "{\"$content\":1.0,\"$type\":\"System.Double\"}");
                     d.SetInt("appLaunchCount", 3);
                 },
                 "{\n  \"v1_3_SoundVolume\": \"{\\\"$content\\\":1.0,\\\"$type\\\":\\\"System.Double\\\"}\",\n"
                 "  \"appLaunchCount\": 3\n}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveDictionaryTest, ReadsBackWhatItWrote) {
    SaveDictionary d;
    d.SetInt("i", 42);
    d.SetFloat("f", 0.25f);
    d.SetFloat("z", -0.0f);
    d.SetFloat("m", FLT_MAX);
    d.SetString("s", "q\"\\\n€\x7f");
    SaveDictionary back = SaveDictionary::FromText(d.ToText(), "test");
    EXPECT_TRUE(std::holds_alternative<int64_t>(*back.Find("i")));
    EXPECT_TRUE(std::holds_alternative<double>(*back.Find("f")));
    EXPECT_EQ(back.GetInt("i"), 42);
    EXPECT_EQ(back.GetFloat("f"), 0.25f);
    EXPECT_TRUE(std::signbit(back.GetFloat("z")));
    EXPECT_EQ(back.GetFloat("m"), FLT_MAX);
    EXPECT_EQ(back.GetString("s"), "q\"\\\n€\x7f");
    EXPECT_EQ(back.ToText(), SaveDictionary::FromText(back.ToText(), "again").ToText());
}

TEST(SaveDictionaryTest, Accessors) {
    SaveDictionary d;
    EXPECT_EQ(d.GetInt("missing"), 0);
    EXPECT_EQ(d.GetFloat("missing"), 0.0f);
    EXPECT_EQ(d.GetString("missing"), std::nullopt);
    d.SetString("k", "a");
    d.SetString("k", "b");
    EXPECT_EQ(d.Count(), 1u);
    EXPECT_EQ(d.GetString("k"), "b");
    d.SetInt("n", 7);
    EXPECT_THROW(d.GetString("n"), SaveStoreTypeError);
    d.SetFloat("half", 2.5f);
    d.SetFloat("odd", 3.5f);
    EXPECT_EQ(d.GetInt("half"), 2);  // a half goes to the even neighbour
    EXPECT_EQ(d.GetInt("odd"), 4);
    d.DeleteKey("k");
    d.DeleteKey("k");
    EXPECT_FALSE(d.HasKey("k"));
    EXPECT_TRUE(d.HasKey("n"));
    d.DeleteAll();
    EXPECT_EQ(d.Count(), 0u);
}

TEST(SaveDictionaryTest, BigIntegerReadBackOutOfRangeIsAnError) {
    SaveDictionary d = SaveDictionary::FromText("{\"big\": 9000000000, \"f\": 1e40}", "test");
    EXPECT_THROW(d.GetInt("big"), std::overflow_error);
    EXPECT_EQ(d.GetFloat("big"), 9e9f);
    EXPECT_TRUE(std::isinf(d.GetFloat("f")));
}

TEST_F(SaveStoreTest, FirstStartCreatesAnEmptyFileAndTheFirstSaveACompleteObject) {
    MakeStore();
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Here 1 File Path: " + Path()));
    EXPECT_EQ(FileText(), "");
    PersistantData::Save();
    EXPECT_EQ(FileText(), "{}");
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Saving JSON data: {}"));
}

TEST_F(SaveStoreTest, NothingIsWrittenUntilSave) {
    MakeStore();
    PersistantData::SetInt("a", 1);
    EXPECT_EQ(FileText(), "");
    PersistantData::Save();
    EXPECT_EQ(FileText(), "{\n  \"a\": 1\n}");
}

TEST_F(SaveStoreTest, FileLiesBesideTheFolderWhenThePathHasNoSeparator) {
    S::SetPersistentDataPath(DataFolder() + "/files");
    MakeStore();
    PersistantData::Save();
    EXPECT_TRUE(S::FileExists(DataFolder() + "/filesAppPreferences.json"));
}

TEST_F(SaveStoreTest, ZeroByteFileLoadsEmpty) {
    S::WriteAllText(Path(), "  \n");
    MakeStore();
    EXPECT_EQ(PersistantData::instance().Store().Data().Count(), 0u);
    PersistantData::SetInt("x", 5);
    PersistantData::Save();
    EXPECT_EQ(FileText(), "{\n  \"x\": 5\n}");
}

TEST_F(SaveStoreTest, SecondStoreDestroysItselfAndTheFirstKeepsItsData) {
    auto* first = MakeStore("First");
    PersistantData::SetInt("k", 9);
    Make("Second")->AddComponent<PersistantData>();
    Frame();
    EXPECT_EQ(&PersistantData::instance(), first);
    EXPECT_EQ(Engine::GameObject::Find("Second"), nullptr);
    EXPECT_EQ(PersistantData::GetInt("k"), 9);
}

TEST_F(SaveStoreTest, AccessorsWithoutAStoreFail) {
    EXPECT_THROW(PersistantData::HasKey("k"), NotInitializedError);
    EXPECT_THROW(PersistantData::Save(), NotInitializedError);
}

TEST_F(SaveStoreTest, SplashShowsOneSecondAfterStart) {
    auto* splash = Make("Splash");
    splash->SetActive(false);
    auto* store = MakeStore();
    store->Splash = splash;
    Frames(29, 1.0 / 30);
    EXPECT_FALSE(splash->ActiveSelf());
    Frames(3, 1.0 / 30);
    EXPECT_TRUE(splash->ActiveSelf());
}

// A store that reads the file once at creation, as at the next start.
TEST(SaveStoreRestart, ValuesComeBackAfterARestart) {
    std::string folder = ::testing::TempDir() + "overcity-restart-" + std::to_string(::getpid());
    S::CreateDirectory(folder);
    std::string path = folder + "/AppPreferences.json";
    {
        SaveStore store(path);
        store.Load();
        store.Data().SetInt("int", 12);
        store.Data().SetFloat("float", 0.25f);
        store.Data().SetFloat("whole", 3.0f);
        store.Data().SetString("text", "caf\xc3\xa9");
        store.Save();
    }
    SaveStore again(path);
    again.Load();
    EXPECT_TRUE(std::holds_alternative<int64_t>(*again.Data().Find("int")));
    EXPECT_EQ(again.Data().GetInt("int"), 12);
    EXPECT_EQ(again.Data().GetFloat("float"), 0.25f);
    EXPECT_EQ(again.Data().GetFloat("whole"), 3.0f);
    EXPECT_EQ(again.Data().GetString("text"), "caf\xc3\xa9");
    S::DeleteDirectory(folder);
}

TEST_F(SaveStoreTest, UnreadableFileIsKeptAsideAndTheStoreStaysUsable) {
    ExpectError("AppPreferences.json");
    S::WriteAllText(Path(), "{\"money\": 12");
    S::WriteAllText(Path() + ".unreadable", "an older one");
    MakeStore();
    SaveStore& store = PersistantData::instance().Store();
    EXPECT_EQ(store.Data().Count(), 0u);
    EXPECT_EQ(store.KeptAsidePath(), Path() + ".unreadable-2");
    EXPECT_EQ(S::ReadAllText(Path() + ".unreadable-2"), "{\"money\": 12");
    EXPECT_EQ(S::ReadAllText(Path() + ".unreadable"), "an older one");
    PersistantData::SetInt("fresh", 1);
    PersistantData::Save();
    EXPECT_EQ(FileText(), "{\n  \"fresh\": 1\n}");
}

TEST_F(SaveStoreTest, FileThatIsNotAnObjectIsKeptAside) {
    ExpectError("not a JSON object");
    S::WriteAllText(Path(), "[1, 2]");
    MakeStore();
    EXPECT_EQ(S::ReadAllText(Path() + ".unreadable"), "[1, 2]");
}

TEST_F(SaveStoreTest, WriteFailingHalfWayLosesNothingSavedBefore) {
    MakeStore();
    PersistantData::SetInt("money", 500);
    PersistantData::Save();
    std::string saved = FileText();
    PersistantData::SetInt("money", 900);
    S::Testing::FailNextWrite();
    EXPECT_THROW(PersistantData::Save(), SaveWriteError);
    EXPECT_EQ(FileText(), saved);
    EXPECT_EQ(PersistantData::GetInt("money"), 900);  // still in memory for the next save
    PersistantData::Save();
    EXPECT_EQ(FileText(), "{\n  \"money\": 900\n}");
    EXPECT_EQ(S::ListFiles(DataFolder()).size(), 1u);  // no temporary file left behind
}

TEST_F(SaveStoreTest, StartUpCopyDoesNotUndoASaveMadeMeanwhile) {
    S::WriteAllText(Path(), "{\n  \"old\": 1\n}");
    MakeStore();
    Make("Loader")->AddComponent<LoadData>();
    Frame();
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "JSON File Contents: {\n  \"old\": 1\n}"));
    PersistantData::SetInt("new", 2);
    PersistantData::Save();
    Frames(40, 1.0 / 30);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Here 7 File Path: " + Path()));
    EXPECT_EQ(FileText(), "{\n  \"old\": 1,\n  \"new\": 2\n}");
    ASSERT_NE(AppPreferences::instance(), nullptr);
    EXPECT_EQ(AppPreferences::instance()->data.Count(), 0u);
}

TEST_F(SaveStoreTest, StartUpCopyWritesTheTextBackWhenNothingWasSaved) {
    S::WriteAllText(Path(), "{\n  \"old\": 1\n}");
    Make("Loader")->AddComponent<LoadData>();
    Frame();
    S::WriteAllText(Path(), "changed by someone");
    Frames(40, 1.0 / 30);
    EXPECT_EQ(FileText(), "{\n  \"old\": 1\n}");
}

}  // namespace
