/*
 * Checks the save dictionary's exact text, then the store that keeps that text in a file, through
 * starts, saves, restarts and failures. The plain tests drive SaveDictionary or SaveStore
 * directly, while the fixture tests add components to an engine and reach the same data through
 * PersistantData's static calls. A store reads its file while it is being added, so a test puts
 * files, pipes or links in place first. Setters change memory alone and the file follows at Save,
 * which is why many tests compare both. An error that a step should log is announced with
 * ExpectError before that step runs.
 */
#include "core/save_store.h"
#include "core/persistant_data.h"
#include "core/zarpo_serializier.h"
#include "platform/storage.h"
#include "support/engine_fixture.h"

#include "ui/player_info_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>

using namespace Game::GlobalComponent;
namespace S = Engine::Storage;

namespace {

class SaveStoreTest : public TestSupport::EngineTest {
protected:
    void SetUp() override { EngineTest::SetUp(); }
    // The store appends the file name to the data path as it stands, so this slash matches a data
    // path that ends in a separator. The test that sets a path without one gets a different file.
    std::string Path() const { return DataFolder() + "/AppPreferences.json"; }
    // A file that does not exist gives "<missing>", which keeps it apart from an existing empty
    // file, whose text is "". The first-start test depends on that difference.
    std::string FileText() const { return S::ReadAllText(Path()).value_or("<missing>"); }
    // The file is loaded inside AddComponent, with no frame needed, so whatever a test wants the
    // store to find must be on disk before this call.
    PersistantData* MakeStore(const std::string& name = "Store") { return Make(name)->AddComponent<PersistantData>(); }
};

// One row of the table: set fills a fresh dictionary, and text is the complete output expected,
// including line breaks and the two-space indent.
struct TextCase {
    const char* name;
    std::function<void(SaveDictionary&)> set;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class SaveFileText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SaveFileText, WritesTheExactText) {
    SaveDictionary d;
    GetParam().set(d);
    EXPECT_EQ(d.ToText(), GetParam().text);
}

// Integers are written bare, while floats keep a mark of their kind, either a fraction or an
// exponent: 3.0f becomes 3.0 and 1e20f becomes 1E+20. Without it a whole float would read back as
// an integer. The byte 0xff is not UTF-8 and comes out as EF BF BD, the replacement character. The
// last argument turns the row names into test names, which GoogleTest requires to be unique and
// free of spaces and punctuation.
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
                     // A typed value is itself JSON text held in a string, so its quotes are
                     // escaped once more on the way to the file. The keys come out in the order
                     // they were set, not sorted.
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
    // The kind of a number is decided by its text alone: 42 comes back as a 64-bit integer and
    // 0.25 as a double, even though it was set as a float.
    EXPECT_TRUE(std::holds_alternative<int64_t>(*back.Find("i")));
    EXPECT_TRUE(std::holds_alternative<double>(*back.Find("f")));
    EXPECT_EQ(back.GetInt("i"), 42);
    EXPECT_EQ(back.GetFloat("f"), 0.25f);
    // Negative zero compares equal to zero, so only the sign bit can show that it survived the
    // trip.
    EXPECT_TRUE(std::signbit(back.GetFloat("z")));
    EXPECT_EQ(back.GetFloat("m"), FLT_MAX);
    EXPECT_EQ(back.GetString("s"), "q\"\\\n€\x7f");
    EXPECT_EQ(back.ToText(), SaveDictionary::FromText(back.ToText(), "again").ToText());
}

TEST(SaveDictionaryTest, Accessors) {
    SaveDictionary d;
    // A missing key is not an error: numbers fall back to zero and a string to nullopt, so a
    // caller can tell an absent string from an empty one.
    EXPECT_EQ(d.GetInt("missing"), 0);
    EXPECT_EQ(d.GetFloat("missing"), 0.0f);
    EXPECT_EQ(d.GetString("missing"), std::nullopt);
    d.SetString("k", "a");
    d.SetString("k", "b");
    EXPECT_EQ(d.Count(), 1u);
    EXPECT_EQ(d.GetString("k"), "b");
    d.SetInt("n", 7);
    // A number is not turned into text on request. The numeric getters do convert between each
    // other, as the two floats read through GetInt below show.
    EXPECT_THROW(d.GetString("n"), SaveStoreTypeError);
    // The pair tells the rounding rules apart: rounding halves up would give 3 and 4, cutting off
    // the fraction 2 and 3, and only halves to even gives 2 and 4.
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

TEST(SaveDictionaryTest, ARepeatedKeyKeepsItsFirstPlaceAndTakesItsLastValue) {
    // Runs once with a handful of keys and once with thousands, so that finding, replacing and
    // adding keys is checked at both sizes.
    for (int count : {3, 5000}) {
        SCOPED_TRACE(count);
        std::string text = "{";
        for (int i = 0; i < count; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
        text += "\"k1\": \"again\", \"k1\": \"last\", \"end\": 1}";
        SaveDictionary d = SaveDictionary::FromText(text, "test");
        // The two repeats of k1 add no entry, so only "end" comes on top of the numbered keys.
        // With a count of 3 these are k0, k1, k2 and end, which makes 4. The repeat also changes
        // the value's kind, from integer to string.
        ASSERT_EQ(d.Count(), static_cast<size_t>(count) + 1);
        EXPECT_EQ(d.Entries()[1].first, "k1");
        EXPECT_EQ(d.GetString("k1"), "last");
        EXPECT_EQ(d.GetInt("k" + std::to_string(count - 1)), count - 1);
        EXPECT_EQ(d.Entries().back().first, "end");
        d.SetInt("new", 1);  // the table built at load goes on growing
        EXPECT_EQ(d.GetInt("new"), 1);
        EXPECT_EQ(d.GetInt("k0"), 0);
    }
}

TEST(SaveDictionaryTest, BigIntegerReadBackOutOfRangeIsAnError) {
    // 9000000000 fits the 64-bit storage but lies above the int limit of 2147483647, so GetInt
    // throws rather than returning a wrapped number. GetFloat takes the same value without
    // trouble, and 1e40, beyond the float range, becomes infinity instead of an error.
    SaveDictionary d = SaveDictionary::FromText("{\"big\": 9000000000, \"f\": 1e40}", "test");
    EXPECT_THROW(d.GetInt("big"), std::overflow_error);
    EXPECT_EQ(d.GetFloat("big"), 9e9f);
    EXPECT_TRUE(std::isinf(d.GetFloat("f")));
}

TEST_F(SaveStoreTest, FirstStartCreatesAnEmptyFileAndTheFirstSaveACompleteObject) {
    MakeStore();
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Here 1 File Path: " + Path()));
    // Adding the store creates the file with no bytes in it; the braces of an empty object appear
    // only with the first Save.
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
    // The name is joined on without a separator, so "/files" and "AppPreferences.json" give
    // "/filesAppPreferences.json", next to the folder rather than inside it. The path has to be
    // set before the store is made.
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
    // The second object is looked up only after a frame, which gives its destruction time to take
    // effect.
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
    // 29 frames of 1/30 second are about 0.97 seconds, just short of the delay; three more make
    // about 1.07 and pass it.
    Frames(29, 1.0 / 30);
    EXPECT_FALSE(splash->ActiveSelf());
    Frames(3, 1.0 / 30);
    EXPECT_TRUE(splash->ActiveSelf());
}

// A store that reads the file once at creation, as at the next start.
TEST(SaveStoreRestart, ValuesComeBackAfterARestart) {
    // The process id keeps test runs going on at the same time out of each other's folder. This
    // test has no fixture, so it makes and deletes the folder itself.
    std::string folder = ::testing::TempDir() + "overcity-restart-" + std::to_string(::getpid());
    S::CreateDirectory(folder);
    std::string path = folder + "/AppPreferences.json";
    {
        // The inner scope ends this store before the next one is created, so the file is the only
        // thing that can carry the values over.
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
    // The first aside name is already taken, so the broken file must go to ".unreadable-2" and the
    // older copy must survive. Once it is moved, the save path is free again and later saves work
    // normally.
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

// A first member 200,000 arrays deep crashed every start.
TEST_F(SaveStoreTest, AFileNestedTooDeepIsKeptAsideAndTheGameStarts) {
    std::string deep = "{\"deep\": " + std::string(200000, '[') + std::string(200000, ']') + ", \"money\": 5}";
    S::WriteAllText(Path(), deep);
    ExpectError(Path() + ":1:");
    MakeStore();
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Error, "nest deeper than 512 levels"));
    // The file is refused as a whole: the money member after the deep one is not picked out, and
    // the complete text stays available under the aside name.
    EXPECT_EQ(PersistantData::instance().Store().Data().Count(), 0u);
    EXPECT_EQ(S::ReadAllText(Path() + ".unreadable"), deep);
    Frame();
}

TEST_F(SaveStoreTest, FileThatIsNotAnObjectIsKeptAside) {
    ExpectError("not a JSON object");
    // This is valid JSON, but a save must have an object at its top level, so it is put aside just
    // like text that does not parse.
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
    // Only one write is made to fail. The file must still hold 500 after it, while memory holds
    // 900, and the second Save, with no new setter call, brings the file up to date.
    S::Testing::FailNextWrite();
    ExpectError("Could not write the save file");
    PersistantData::Save();  // logged, not raised: the caller's work goes on
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Error, "the values are kept for the next save"));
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
    // 40 frames of 1/30 second are about 1.3 seconds, enough for the loader's delayed step, whose
    // log line is checked next. It read the old text before the save, so writing that text back
    // would drop "new".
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
    // This change bypasses the store, so it does not count as a save, and the delayed copy puts
    // back the text read in the first frame.
    S::WriteAllText(Path(), "changed by someone");
    Frames(40, 1.0 / 30);
    EXPECT_EQ(FileText(), "{\n  \"old\": 1\n}");
}

// Anything at the save path but a regular file: opening a pipe would wait for
// a writer forever, and a folder or a link is not the store's to replace.
TEST_F(SaveStoreTest, SomethingOtherThanAFileAtThePathIsReportedAndNothingIsWrittenOverIt) {
    struct Case {
        const char* kind;
        std::function<void(const std::string&)> make;
        std::function<bool(const std::string&)> stillThere;
    };
    // lstat examines the entry itself. stat would follow a link to its target, and would fail for
    // the dangling one used below.
    auto isFifo = [](const std::string& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    };
    auto isLink = [](const std::string& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    const Case cases[] = {
        {"pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, isFifo},
        {"folder", [](const std::string& p) { S::CreateDirectory(p); },
         [](const std::string& p) { return S::DirectoryExists(p); }},
        {"dangling link", [](const std::string& p) { ASSERT_EQ(::symlink("nowhere.json", p.c_str()), 0); }, isLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string path = DataFolder() + "/" + c.kind + ".json";
        c.make(path);
        ExpectError("not a regular file");
        SaveStore store(path);
        store.Load();
        // Load finds that the path is no regular file and turns saving off for this store. Values
        // can still be set in memory, but Save then writes nothing and SaveCount stays at zero.
        EXPECT_FALSE(store.SavesToFile());
        store.Data().SetInt("money", 5);
        store.Save();
        EXPECT_EQ(store.SaveCount(), 0u);
        EXPECT_TRUE(c.stillThere(path));
        // The link's target is relative to the link's own folder, so a write that went through the
        // link would have created this file.
        EXPECT_FALSE(S::FileExists(DataFolder() + "/nowhere.json"));
    }
}

TEST_F(SaveStoreTest, TheStartUpCopyWritesNothingOverAPipeAtTheSavePath) {
    ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);
    ExpectError("not a regular file");
    MakeStore();
    Make("Loader")->AddComponent<LoadData>();
    Frames(40, 1.0 / 30);
    // The log line proves that the loader's delayed step did run, so the pipe survived because the
    // step left it alone and not because it never came.
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Here 7 File Path: " + Path()));
    struct stat st {};
    ASSERT_EQ(::lstat(Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(SaveStoreTest, ADanglingLinkTakesTheAsideNameAndWithNoNameLeftTheFileIsNotSavedOver) {
    ExpectError("AppPreferences.json");
    S::WriteAllText(Path(), "{\"money\": 12");
    // The link has no target, so a check that follows links would take this name for a free one.
    // The store has to treat it as used and move on to "-2".
    ASSERT_EQ(::symlink("gone", (Path() + ".unreadable").c_str()), 0);
    MakeStore();
    EXPECT_EQ(PersistantData::instance().Store().KeptAsidePath(), Path() + ".unreadable-2");
    EXPECT_EQ(S::ReadAllText(Path() + ".unreadable-2"), "{\"money\": 12");

    // Every aside name taken: the unreadable file stays where it is, unsaved over.
    std::string path = DataFolder() + "/Full.json";
    S::WriteAllText(path, "{broken");
    // Follows the store's own naming: the first name has no number, the second ends in "-2", and
    // so on up to and including the maximum.
    for (int n = 1; n <= SaveStore::kMaxAsideNames; ++n) {
        std::string aside = path + ".unreadable" + (n == 1 ? "" : "-" + std::to_string(n));
        ASSERT_EQ(::symlink("gone", aside.c_str()), 0);
    }
    ExpectError("Full.json");
    SaveStore store(path);
    store.Load();
    // With no name left, the broken file is the only copy of the player's data, so the store gives
    // up saving rather than overwrite it.
    EXPECT_FALSE(store.SavesToFile());
    EXPECT_TRUE(Log().ContainsSubstring(Engine::LogLevel::Error, "Could not keep the unreadable save file aside"));
    store.Data().SetInt("fresh", 1);
    store.Save();
    EXPECT_EQ(S::ReadAllText(path), "{broken");
}

TEST_F(SaveStoreTest, MembersOfOtherKindsAreKeptAndWrittenBackAsTheyWere) {
    S::WriteAllText(Path(), R"({"flag": true, "none": null, "list": [1, {"a": "b"}], "obj": {"x": 1.5}, "n": 3})");
    MakeStore();
    EXPECT_THROW(PersistantData::GetString("flag"), SaveStoreTypeError);
    EXPECT_THROW(PersistantData::GetInt("list"), SaveStoreTypeError);
    EXPECT_THROW(PersistantData::GetFloat("obj"), SaveStoreTypeError);
    PersistantData::SetInt("n", 4);
    PersistantData::Save();
    // Each top-level member gets its own line, while nested lists and objects are written
    // compactly without spaces. Changing n leaves the other members and their order alone.
    EXPECT_EQ(FileText(),
              "{\n  \"flag\": true,\n  \"none\": null,\n  \"list\": [1,{\"a\":\"b\"}],\n  \"obj\": {\"x\":1.5},\n"
              "  \"n\": 4\n}");
    EXPECT_FALSE(Log().ContainsSubstring(Engine::LogLevel::Warning, "ignored"));
}

TEST_F(SaveStoreTest, AStartRemovesTheTemporaryFilesOfInterruptedSaves) {
    S::WriteAllText(Path(), "{\n  \"money\": 7\n}");
    // A leftover is the save file's full name, then ".tmp-" and exactly six characters. The names
    // in the other group each miss that: seven characters after the dash, another base name, or a
    // different suffix.
    const std::string leftovers[] = {Path() + ".tmp-a1B2c3", Path() + ".tmp-XXXXXX"};
    const std::string others[] = {Path() + ".tmp-toolong", DataFolder() + "/prefs.json.tmp-a1B2c3",
                                  Path() + ".unreadable"};
    for (const auto& f : leftovers) S::WriteAllText(f, "{\n  \"money\": 1");
    for (const auto& f : others) S::WriteAllText(f, "kept");
    MakeStore();
    for (const auto& f : leftovers) EXPECT_FALSE(S::PathExists(f)) << f;
    for (const auto& f : others) EXPECT_EQ(S::ReadAllText(f), "kept") << f;
    EXPECT_EQ(PersistantData::GetInt("money"), 7);
}

// The data folder is briefly unwritable at start: the economy's first value
// is missing, so its default is stored, and that write fails.
TEST_F(SaveStoreTest, AFailedWriteAtStartLosesNothingAtQuit) {
    using Game::Character::PlayerInfoManager;
    using Game::Character::PlayerInfoType;
    SaveDictionary onDisk;
    onDisk.SetString("v1_3_GemsPlayerInfo", R"({"$content":500,"$type":"System.Int32"})");
    onDisk.SetString("v1_3_LvLPlayerInfo", R"({"$content":7,"$type":"System.Int32"})");
    S::WriteAllText(Path(), onDisk.ToText());
    MakeStore();
    // Set only after the file is planted and the store has loaded, so the failure falls on the
    // write that adding the economy causes.
    S::Testing::FailNextWrite();
    ExpectError("Could not write the save file");
    Make("Economy")->AddComponent<PlayerInfoManager>();
    EXPECT_EQ(PlayerInfoManager::Gems(), 500);
    EXPECT_EQ(PlayerInfoManager::Level(), 7);
    Rt().QuitApplication();
    // A new store reads what is really on disk after the quit, where the running one could answer
    // from memory.
    SaveStore again(Path());
    again.Load();
    EXPECT_EQ(again.Data().GetString("v1_3_GemsPlayerInfo"), R"({"$content":500,"$type":"System.Int32"})");
    EXPECT_EQ(again.Data().GetString("v1_3_LvLPlayerInfo"), R"({"$content":7,"$type":"System.Int32"})");
}

TEST_F(SaveStoreTest, MigrationOfABalanceBeyondTheIntRangeSaturates) {
    using Game::Character::PlayerInfoManager;
    MakeStore();
    Make("Economy")->AddComponent<PlayerInfoManager>();
    PlayerInfoManager::SetMoney(2000000000);
    auto* sync = Make("Sync")->AddComponent<SyncStoredData>();
    // The fields are filled in after the component is added but before the frame, since the
    // migration reads them when the frame runs.
    sync->work = true;
    sync->VersionKey = "v2";
    sync->MoneyExchangeRate = 2;
    Frame();
    // Twice 2000000000 is 4000000000, above the int limit of 2147483647. Wrapped to 32 bits it
    // would be -294967296, a debt; the result stops at INT_MAX instead, and the balance then stops
    // at the manager's own maximum.
    EXPECT_EQ(sync->newMoney, INT_MAX);
    EXPECT_EQ(PlayerInfoManager::Money(), PlayerInfoManager::MoneyMaxValue);
    EXPECT_EQ(PersistantData::GetString(SyncStoredData::VersionStoreKey), "v2");
}

// Every kind of value and text the writer meets: numbers read back from a
// file, 32-bit values set in this run, typed-store texts, escapes, every
// length of UTF-8 and bytes that are not UTF-8.
SaveDictionary MixedSave() {
    SaveDictionary d = SaveDictionary::FromText(
        R"({"big": 9007199254740993, "least": -9223372036854775808, "half": 0.5, "tiny": 1e-300,
            "huge": 1.7976931348623157e308, "third": 0.3333333333333333, "whole": 2.0,
            "old": "caf\u00e9 \ud83d\ude00 \u0000"})",
        "AppPreferences.json");
    d.SetInt("appLaunchCount", 3);
    d.SetInt("least32", -2147483647 - 1);
    d.SetInt("most32", 2147483647);
    // Each float is written with the fewest digits that still give the same float: 0.1 and not
    // 0.10000000149, and 1E-45 for the smallest one. 16777216.0 is still written out in full,
    // while 1e15 already takes an exponent.
    const float floats[] = {0.1f,  -0.0f,       0.0f,  1e20f, 3.4028235e38f, 1.17549435e-38f, 1.4e-45f, 123456.7f,
                            -3.5f, 16777216.0f, 1e-5f, 1e15f, 1e16f};
    for (size_t i = 0; i < sizeof floats / sizeof floats[0]; ++i) d.SetFloat("f" + std::to_string(i), floats[i]);
    d.SetString("escapes", "\"\\\b\f\n\r\t\x01\x1f\x7f/");
    d.SetString("utf8", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xd0\xba\xd0\xbb\xd1\x8e\xd1\x87");
    // Every byte that fits no valid sequence becomes its own replacement character: two for the
    // overlong c0 80, three for the encoded surrogate, four for the value past U+10FFFF and two
    // for the cut-off e2 82. The zero byte is valid and is escaped.
    const char broken[] = "\xff|\xc0\x80|\xed\xa0\x80|\xf4\x90\x80\x80|\x00|\xe2\x82";
    // The length is passed explicitly because the zero byte inside would end a plain C string
    // early; the minus one drops the closing terminator.
    d.SetString("broken", std::string(broken, sizeof broken - 1));
    d.SetString("k\"\n\xe2\x82\xac", "");
    d.SetString("v1_3_Gems", ZarpoSerializier::JSONSerialize(int32_t{500}));
    d.SetString("v1_3_SoundVolume", ZarpoSerializier::JSONSerialize(0.75));
    d.SetString("v1_3_MusicVolume", ZarpoSerializier::JSONSerialize(0.1f));
    d.SetString("v1_3_Name", ZarpoSerializier::JSONSerialize(std::string("H\xc3\xa9ro \xf0\x9f\x98\x80\t\"x\"")));
    d.SetString("v1_3_SkipTraining", ZarpoSerializier::JSONSerialize(true));
    d.SetString("v1_3_Loadout", ZarpoSerializier::JSONSerialize(std::vector<int32_t>{1, -2, 3}));
    d.SetInt("half", 7);  // replaced in its place
    return d;
}

// The save file's bytes as the game has always written them for that save.
const char* const kMixedSaveText =
    "{\n"
    "  \"big\": 9007199254740993,\n"
    "  \"least\": -9223372036854775808,\n"
    "  \"half\": 7,\n"
    "  \"tiny\": 1E-300,\n"
    "  \"huge\": 1.7976931348623157E+308,\n"
    "  \"third\": 0.3333333333333333,\n"
    "  \"whole\": 2.0,\n"
    "  \"old\": \"café 😀 \\u0000\",\n"
    "  \"appLaunchCount\": 3,\n"
    "  \"least32\": -2147483648,\n"
    "  \"most32\": 2147483647,\n"
    "  \"f0\": 0.1,\n"
    "  \"f1\": -0.0,\n"
    "  \"f2\": 0.0,\n"
    "  \"f3\": 1E+20,\n"
    "  \"f4\": 3.4028235E+38,\n"
    "  \"f5\": 1.1754944E-38,\n"
    "  \"f6\": 1E-45,\n"
    "  \"f7\": 123456.7,\n"
    "  \"f8\": -3.5,\n"
    "  \"f9\": 16777216.0,\n"
    "  \"f10\": 1E-05,\n"
    "  \"f11\": 1E+15,\n"
    "  \"f12\": 1E+16,\n"
    "  \"escapes\": \"\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/\",\n"
    "  \"utf8\": \"é € 😀 ключ\",\n"
    "  \"broken\": \"�|��|���|����|\\u0000|��\",\n"
    "  \"k\\\"\\n€\": \"\",\n"
    "  \"v1_3_Gems\": \"{\\\"$content\\\":500,\\\"$type\\\":\\\"System.Int32\\\"}\",\n"
    "  \"v1_3_SoundVolume\": \"{\\\"$content\\\":0.75,\\\"$type\\\":\\\"System.Double\\\"}\",\n"
    "  \"v1_3_MusicVolume\": \"{\\\"$content\\\":0.1,\\\"$type\\\":\\\"System.Single\\\"}\",\n"
    "  \"v1_3_Name\": \"{\\\"$content\\\":\\\"H\\\\u00e9ro "
    "\\\\ud83d\\\\ude00\\\\t\\\\\\\"x\\\\\\\"\\\",\\\"$type\\\":\\\"System.String\\\"}\",\n"
    "  \"v1_3_SkipTraining\": \"{\\\"$content\\\":true,\\\"$type\\\":\\\"System.Boolean\\\"}\",\n"
    "  \"v1_3_Loadout\": \"{\\\"$content\\\":[1,-2,3],\\\"$type\\\":\\\"System.Int32[]\\\"}\"\n"
    "}";

// The writer reuses one buffer from store to store: the text is exactly the
// one every earlier build wrote, in a fresh buffer, in a larger used one, and
// in the file after a start and a save.
TEST_F(SaveStoreTest, TheSaveTextKeepsItsExactBytes) {
    SaveDictionary d = MixedSave();
    EXPECT_EQ(d.ToText(), kMixedSaveText);
    // The buffer starts out longer than the result and full of other text, so appending to it or
    // leaving its tail in place would show up at once.
    std::string reused(100000, 'x');
    d.WriteText(reused);
    EXPECT_EQ(reused, kMixedSaveText);
    ASSERT_TRUE(S::WriteAllText(Path(), kMixedSaveText));
    MakeStore();
    // After loading, the 32-bit floats are doubles and must still print the same digits. The
    // second save checks that writing again from the same store changes nothing.
    PersistantData::Save();
    PersistantData::Save();
    EXPECT_EQ(FileText(), kMixedSaveText);
}

}  // namespace
