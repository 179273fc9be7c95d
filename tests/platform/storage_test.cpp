/*
 * Checks Storage and Preferences against real files in a temporary folder. Both keep their state
 * in the process rather than in an object: folders, screen size, standard input, injected faults
 * and the open preference store. StorageTest therefore calls Storage::Reset around its tests, and
 * a test must set the folders it needs before it asks for them. Put and Get go through Storage
 * itself, so the helpers depend on the same reads and writes that the round-trip test checks.
 * Faults are armed through Storage::Testing just before the call that should meet them.
 */
#include "platform/storage.h"
#include "platform/engine.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Gives a test its own folder in root. It starts empty, so a test can compare a whole listing and
// reuse file names that other tests use.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Storage::Reset();
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/overcity-storage-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        root = templ;
    }
    // Resets before the folder goes, so no setting outlives the files it refers to. The error_code
    // overload reports a failed removal through ec instead of throwing out of the clean-up.
    void TearDown() override {
        Storage::Reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string Path(const std::string& rel) const { return root + "/" + rel; }
    // Creates the parent folders first, because WriteAllText fails when they are missing. The
    // ASSERT returns from this helper only, so the calling test runs on after a failed Put.
    void Put(const std::string& rel, const std::string& text) {
        fs::create_directories(fs::path(Path(rel)).parent_path());
        ASSERT_TRUE(Storage::WriteAllText(Path(rel), text));
    }
    // The marker keeps a missing or unreadable file apart from an empty one, which gives "".
    std::string Get(const std::string& rel) { return Storage::ReadAllText(Path(rel)).value_or("<missing>"); }
    // Cuts the random root off, so that the expected names can be written out. The order is kept
    // as it came, so comparisons with this result also check the order of the listing.
    std::vector<std::string> Names(const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const auto& p : paths) out.push_back(fs::path(p).lexically_relative(root).string());
        return out;
    }

    std::string root;
};

}  // namespace

TEST_F(StorageTest, FoldersAreUsedExactlyAsGivenAndMustBeSet) {
    // Reading a folder that was not set is a programming error and throws; HasPersistentDataPath
    // is the way to ask without an exception.
    EXPECT_THROW(Storage::PersistentDataPath(), std::logic_error);
    EXPECT_THROW(Storage::ApplicationDataPath(), std::logic_error);
    EXPECT_THROW(Storage::ContentPath(), std::logic_error);
    EXPECT_FALSE(Storage::HasPersistentDataPath());

    Storage::SetPersistentDataPath(root + "/files");
    // No separator is added: "/files" and "AppPreferences.json" join to
    // "/filesAppPreferences.json". A caller that appends names must set the folder with its
    // trailing slash.
    EXPECT_EQ(Storage::PersistentDataPath() + "AppPreferences.json", root + "/filesAppPreferences.json");
    Storage::SetPersistentDataPath(root + "/files/");
    EXPECT_EQ(Storage::PersistentDataPath(), root + "/files/");
    // A relative path comes back as it is, not made absolute.
    Storage::SetApplicationDataPath("app");
    EXPECT_EQ(Storage::ApplicationDataPath(), "app");
}

TEST_F(StorageTest, TextAndBytesRoundTrip) {
    // 15 bytes in UTF-8: the accented letter takes two and the euro sign three. The \r\n must
    // survive too, so neither direction may translate line ends.
    const std::string text = "caf\xC3\xA9 \xE2\x82\xAC\r\nline";
    ASSERT_TRUE(Storage::WriteAllText(Path("a.txt"), text));
    EXPECT_EQ(Get("a.txt"), text);
    EXPECT_EQ(fs::file_size(Path("a.txt")), text.size());  // no byte-order mark written

    // The zero bytes show that the length comes from the vector and not from a terminator.
    const std::vector<uint8_t> bytes = {0, 1, 0xFF, 0, 0xEF};
    ASSERT_TRUE(Storage::WriteAllBytes(Path("b.bin"), bytes));
    EXPECT_EQ(Storage::ReadAllBytes(Path("b.bin")), bytes);

    // Three mark bytes and two braces make 5 bytes on disk. Reading as text drops the mark, so a
    // parser sees "{}" at once, while reading as bytes keeps all five.
    ASSERT_TRUE(Storage::WriteAllText(Path("bom.txt"), "\xEF\xBB\xBF{}"));
    EXPECT_EQ(Get("bom.txt"), "{}");
    EXPECT_EQ(Storage::ReadAllBytes(Path("bom.txt"))->size(), 5u);

    // The shorter write must cut off the old content. An empty file reads as a present, empty
    // value, not as a missing one.
    ASSERT_TRUE(Storage::WriteAllText(Path("a.txt"), ""));
    EXPECT_EQ(Get("a.txt"), "");
    EXPECT_FALSE(Storage::ReadAllText(Path("missing.txt")).has_value());
    EXPECT_FALSE(Storage::ReadAllText(root).has_value());  // a folder is not a file
    // Neither kind of write creates parent folders; the caller has to do that first.
    EXPECT_FALSE(Storage::WriteAllText(Path("no/such/folder.txt"), "x"));
    EXPECT_FALSE(Storage::WriteAllTextAtomic(Path("no/such/folder.txt"), "x"));
}

TEST_F(StorageTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(Storage::WriteAllTextAtomic(Path("save.json"), "old"));
    ASSERT_TRUE(Storage::WriteAllTextAtomic(Path("save.json"), "new content"));
    EXPECT_EQ(Get("save.json"), "new content");
    // The listing covers the folder of the target, so a temporary file left beside save.json would
    // show up here.
    EXPECT_EQ(Names(Storage::ListFiles(root)), (std::vector<std::string>{"save.json"}));
}

TEST_F(StorageTest, InjectedWriteFailureStopsHalfWay) {
    Put("plain.txt", "0123456789");
    Put("atomic.txt", "previous");

    // Arms a fault for the next write, which stores half of its data and then fails. Of the ten
    // characters in "abcdefghij" five arrive, and the old digits are gone because the file was cut
    // first.
    Storage::Testing::FailNextWrite();
    EXPECT_FALSE(Storage::WriteAllText(Path("plain.txt"), "abcdefghij"));
    EXPECT_EQ(Get("plain.txt"), "abcde");  // a plain write leaves a torn file

    Storage::Testing::FailNextWrite();
    EXPECT_FALSE(Storage::WriteAllTextAtomic(Path("atomic.txt"), "replacement"));
    // The atomic write meets the same fault before the target is replaced, so the old text stays
    // whole. The listing below also shows that the half-written data leaves no extra file.
    EXPECT_EQ(Get("atomic.txt"), "previous");
    EXPECT_EQ(Names(Storage::ListFiles(root)), (std::vector<std::string>{"atomic.txt", "plain.txt"}));

    // Only the next write fails.
    EXPECT_TRUE(Storage::WriteAllTextAtomic(Path("atomic.txt"), "replacement"));
    EXPECT_EQ(Get("atomic.txt"), "replacement");

    // An armed fault that no write has used up would hit a later, unrelated one; ClearFailures
    // disarms it.
    Storage::Testing::FailNextWrite();
    Storage::Testing::ClearFailures();
    EXPECT_TRUE(Storage::WriteAllText(Path("plain.txt"), "whole"));
}

TEST_F(StorageTest, InjectedUnreadableFile) {
    Put("inventory.json", "{}");
    // The path is spelled with "/./" here and without it in the reads below, so both have to be
    // normalised before they are compared. The file still exists and only reading it fails.
    Storage::Testing::SetUnreadable(root + "/./inventory.json");
    EXPECT_TRUE(Storage::FileExists(Path("inventory.json")));
    EXPECT_FALSE(Storage::ReadAllText(Path("inventory.json")).has_value());
    EXPECT_FALSE(Storage::ReadAllBytes(Path("inventory.json")).has_value());
    Storage::Testing::SetUnreadable(Path("inventory.json"), false);
    EXPECT_EQ(Get("inventory.json"), "{}");
}

TEST_F(StorageTest, DeleteMoveAndCopy) {
    Put("d/a.txt", "a");
    Put("d/sub/b.txt", "b");
    EXPECT_FALSE(Storage::DeleteFile(Path("d")));  // a folder is not a file
    EXPECT_FALSE(Storage::DeleteFile(Path("nothing")));
    EXPECT_FALSE(Storage::DeleteDirectory(Path("d/a.txt")));

    Put("x.txt", "x");
    Put("y.txt", "y");
    // Without the third argument a move never replaces an existing target, and y.txt keeps its
    // text. With true the target is replaced and the source is gone, which is why the later move
    // of x.txt fails.
    EXPECT_FALSE(Storage::Move(Path("x.txt"), Path("y.txt")));
    EXPECT_EQ(Get("y.txt"), "y");
    EXPECT_TRUE(Storage::Move(Path("x.txt"), Path("y.txt"), true));
    EXPECT_EQ(Get("y.txt"), "x");
    EXPECT_FALSE(Storage::FileExists(Path("x.txt")));
    EXPECT_FALSE(Storage::Move(Path("x.txt"), Path("z.txt")));
    // Move takes whole folders as well as files; the folder goes back afterwards because the copy
    // below expects d/sub.
    EXPECT_TRUE(Storage::Move(Path("d/sub"), Path("moved")));
    EXPECT_EQ(Get("moved/b.txt"), "b");
    EXPECT_TRUE(Storage::Move(Path("moved"), Path("d/sub")));

    Put("z.txt", "z");
    EXPECT_FALSE(Storage::CopyFile(Path("y.txt"), Path("z.txt"), false));
    EXPECT_EQ(Get("z.txt"), "z");
    EXPECT_EQ(Get("y.txt"), "x");
    EXPECT_TRUE(Storage::CopyFile(Path("y.txt"), Path("z.txt"), true));
    EXPECT_EQ(Get("z.txt"), "x");
    // Permission to overwrite does not help when the source is missing.
    EXPECT_FALSE(Storage::CopyFile(Path("none.txt"), Path("w.txt"), true));

    // Into a folder of its own: the copy does not copy itself again.
    EXPECT_TRUE(Storage::CopyDirectory(Path("d"), Path("d/copy")));
    // With true the listing descends into subfolders. Two files in d become four, where a copy
    // that met its own output would add d/copy/copy. ListDirectories below is not recursive, so
    // d/copy/sub is not in its result.
    EXPECT_EQ(Names(Storage::ListFiles(Path("d"), true)),
              (std::vector<std::string>{"d/a.txt", "d/copy/a.txt", "d/copy/sub/b.txt", "d/sub/b.txt"}));
    EXPECT_EQ(Names(Storage::ListDirectories(Path("d"))), (std::vector<std::string>{"d/copy", "d/sub"}));
    Put("e/a.txt", "old");
    // Copying onto an existing folder merges into it and overwrites files of the same name, so
    // e/a.txt changes from "old" to "a".
    EXPECT_TRUE(Storage::CopyDirectory(Path("d"), Path("e")));
    EXPECT_EQ(Get("e/a.txt"), "a");
    EXPECT_FALSE(Storage::CopyDirectory(Path("none"), Path("f")));

    EXPECT_TRUE(Storage::DeleteFile(Path("z.txt")));
    EXPECT_TRUE(Storage::DeleteDirectory(Path("d")));
    EXPECT_FALSE(Storage::DirectoryExists(Path("d")));
    EXPECT_FALSE(Storage::DeleteDirectory(Path("d")));
    // Listing a missing folder gives an empty list and no error, so a caller that must tell the
    // two apart has to ask DirectoryExists.
    EXPECT_TRUE(Storage::ListFiles(Path("d")).empty());
}

TEST_F(StorageTest, DeletingALinkedFolderLeavesItsTarget) {
    Put("real/keep.txt", "k");
    fs::create_directory_symlink(Path("real"), Path("link"));
    // A link to a folder does not count as a folder here. Were it followed, the recursive delete
    // would take real/keep.txt with it.
    EXPECT_FALSE(Storage::DeleteDirectory(Path("link")));
    EXPECT_TRUE(Storage::DeleteFile(Path("link")));  // the link itself goes
    EXPECT_EQ(Get("real/keep.txt"), "k");
}

TEST(StorageNames, FileNameHelpers) {
    struct Case {
        const char* path;
        const char* name;
        const char* stem;
        const char* ext;
        const char* dir;
    };
    // The extension starts at the last dot and keeps its case, so "archive.tar.gz" splits into
    // "archive.tar" and ".gz". The directory has no trailing slash and is empty when the path has
    // none; "dir/" has a directory but no file name.
    const Case cases[] = {
        {"a/b/c.json", "c.json", "c", ".json", "a/b"},
        {"/x/screen-1920x1080-240105-120509.png", "screen-1920x1080-240105-120509.png",
         "screen-1920x1080-240105-120509", ".png", "/x"},
        {"archive.tar.gz", "archive.tar.gz", "archive.tar", ".gz", ""},
        {"noext", "noext", "noext", "", ""},
        {"dir/", "", "", "", "dir"},
        {"Config.JSON", "Config.JSON", "Config", ".JSON", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Storage::FileName(c.path), c.name);
        EXPECT_EQ(Storage::FileNameWithoutExtension(c.path), c.stem);
        EXPECT_EQ(Storage::Extension(c.path), c.ext);
        EXPECT_EQ(Storage::DirectoryName(c.path), c.dir);
    }
}

TEST(StorageNames, ResourceNamesCannotLeaveTheContentFolder) {
    struct Case {
        const char* name;
        bool valid;
    };
    // Names are judged segment by segment between forward slashes: an empty, "." or ".." segment
    // is refused, but "a..b" is an ordinary segment. Backslashes are refused altogether, and a
    // leading or trailing slash fails because it leaves an empty segment.
    const Case cases[] = {
        {"Config/MobileLayouts/DefaultLayout", true},
        {"MobileResources/Stick", true},
        {"mm9", true},
        {"a..b", true},
        {"with space", true},
        {"", false},
        {"..", false},
        {"../secret", false},
        {"Config/../../x", false},
        {"/etc/passwd", false},
        {"Config\\ThirdPersonConfig", false},
        {"./Config", false},
        {"Config//X", false},
        {"Config/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Storage::IsValidResourceName(c.name), c.valid) << c.name;
    // The explicit length of 3 is needed, since a view built from the bare literal would end at
    // the zero byte and pass as the valid name "a".
    EXPECT_FALSE(Storage::IsValidResourceName(std::string_view("a\0b", 3)));
}

TEST_F(StorageTest, TextResourcesByName) {
    Storage::SetContentPath(Path("content"));
    Put("content/resources/Config/MobileLayouts/DefaultLayout.json", "{\"0\":{}}");
    Put("content/resources/Config/Notes.txt", "plain");
    Put("content/resources/Both.json", "json");
    Put("content/resources/Both.txt", "txt");
    Put("content/navigation/game.json", "{}");
    Put("secret.json", "outside");

    // The name is looked up below content/resources without its extension. .json is tried before
    // .txt, so "Both" gives "json".
    EXPECT_EQ(Storage::LoadTextResource("Config/MobileLayouts/DefaultLayout"), "{\"0\":{}}");
    EXPECT_EQ(Storage::LoadTextResource("Config/Notes"), "plain");
    EXPECT_EQ(Storage::LoadTextResource("Both"), "json");
    EXPECT_FALSE(Storage::LoadTextResource("Config/ThirdPersonConfig").has_value());
    // The file exists, but the name climbs out of the content folder.
    EXPECT_FALSE(Storage::LoadTextResource("../../secret").has_value());
    EXPECT_FALSE(Storage::LoadTextResource(root + "/secret").has_value());

    // ReadContentText starts at the content folder itself and wants the extension. It refuses to
    // climb as well, although content/../secret.json does exist.
    EXPECT_EQ(Storage::ReadContentText("navigation/game.json"), "{}");
    EXPECT_FALSE(Storage::ReadContentText("../secret.json").has_value());
}

TEST_F(StorageTest, TexturesBySizeFromTheirPngHeader) {
    Storage::SetContentPath(Path("content"));
    fs::create_directories(Path("content/resources/MobileResources"));
    // Makes a real PNG for the lookup. The folder is created by hand above because this call does
    // not go through Put.
    ASSERT_TRUE(Storage::WriteScreenshot(Path("content/resources/MobileResources/Stick.png"), 64, 32));
    Put("content/resources/broken.png", "not a png at all, just text");

    Storage::TextureInfo t = Storage::LoadTexture("MobileResources/Stick");
    EXPECT_EQ(t.name, "MobileResources/Stick");
    EXPECT_EQ(t.width, 64);
    EXPECT_EQ(t.height, 32);
    EXPECT_FALSE(t.Empty());
    EXPECT_EQ(Storage::LoadSprite("MobileResources/Stick").width, 64);
    // No such file, a file without a PNG header and a climbing name all end the same way: an empty
    // result whose name is empty too, not the name that was asked for.
    for (const char* missing : {"MobileResources/None", "broken", "../content/resources/MobileResources/Stick"}) {
        SCOPED_TRACE(missing);
        Storage::TextureInfo m = Storage::LoadTexture(missing);
        EXPECT_TRUE(m.Empty());
        EXPECT_EQ(m.name, "");
    }
}

TEST_F(StorageTest, ScreenshotIsAPngOfTheRequestedSizeAndColour) {
    const std::string path = Path("screen-320x200-240105-120509.png");
    ASSERT_TRUE(Storage::WriteScreenshot(path, 320, 200, Color(1, 0.5f, 0, 1)));
    auto bytes = Storage::ReadAllBytes(path);
    ASSERT_TRUE(bytes.has_value());

    png_image image{};
    // libpng wants a zeroed struct with its version set before reading begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes->data(), bytes->size()));
    // The format must be chosen before PNG_IMAGE_SIZE, which depends on it: 320 * 200 * 4 = 256000
    // bytes. The row stride of 0 below stands for tightly packed rows.
    image.format = PNG_FORMAT_RGBA;
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels[0], 255);
    // 0.5 * 255 = 127.5, which rounds up to 128.
    EXPECT_EQ(pixels[1], 128);
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[pixels.size() - 1], 255);

    // A later one of the same name replaces the earlier one.
    ASSERT_TRUE(Storage::WriteScreenshot(path, 2, 2));
    // Zero, negative and too large sides are refused. The first entry names std::pair so that the
    // element type of the list can be deduced.
    for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {16385, 1}}) EXPECT_FALSE(Storage::WriteScreenshot(path, w, h));

    const std::vector<uint8_t> rgba(2 * 3 * 4, 7);
    EXPECT_TRUE(Storage::WritePng(Path("p.png"), 2, 3, rgba));
    // The 24 bytes fit 2 x 3 pixels of four bytes each; 3 x 3 would need 36.
    EXPECT_FALSE(Storage::WritePng(Path("q.png"), 3, 3, rgba));  // wrong byte count
    Storage::Testing::FailNextWrite();
    EXPECT_FALSE(Storage::WriteScreenshot(path, 4, 4));
}

TEST_F(StorageTest, ScreenSettingsAndStandardInput) {
    EXPECT_EQ(Storage::ScreenWidth(), 1920);
    EXPECT_EQ(Storage::ScreenHeight(), 1080);
    // A density of 0 is what callers get until one is set, so they must not divide by it
    // unchecked.
    EXPECT_EQ(Storage::ScreenDpi(), 0.0f);
    Storage::SetScreenSize(1280, 720);
    Storage::SetScreenDpi(320);
    EXPECT_EQ(Storage::ScreenWidth(), 1280);
    EXPECT_EQ(Storage::ScreenHeight(), 720);
    EXPECT_EQ(Storage::ScreenDpi(), 320.0f);

    EXPECT_EQ(Storage::ReadStandardInputToEnd(), "");
    Storage::SetStandardInput(">ONE\nacgt\n");
    EXPECT_EQ(Storage::ReadStandardInputToEnd(), ">ONE\nacgt\n");
    // Reading to the end uses the input up, so a second read gives "" until new input is set.
    EXPECT_EQ(Storage::ReadStandardInputToEnd(), "");
    Storage::SetStandardInput("again");
    EXPECT_EQ(Storage::ReadStandardInputToEnd(), "again");

    Storage::Reset();
    EXPECT_EQ(Storage::ScreenWidth(), 1920);
}

TEST_F(StorageTest, PreferencesInMemoryKeepTypesApart) {
    Preferences::OpenInMemory();
    EXPECT_EQ(Preferences::FilePath(), "");
    EXPECT_EQ(Preferences::GetInt("RopeQuantity", 10), 10);
    Preferences::SetInt("RopeQuantity", 99);
    Preferences::SetFloat("volume", 0.1f);
    Preferences::SetString("LastClaimedDate", "07/04/2024 21:05:09");
    EXPECT_EQ(Preferences::GetInt("RopeQuantity"), 99);
    EXPECT_EQ(Preferences::GetFloat("volume"), 0.1f);
    EXPECT_EQ(Preferences::GetString("LastClaimedDate"), "07/04/2024 21:05:09");
    // Another type reads as the default.
    EXPECT_EQ(Preferences::GetFloat("RopeQuantity", -1), -1);
    EXPECT_EQ(Preferences::GetInt("volume", -1), -1);
    EXPECT_EQ(Preferences::GetString("RopeQuantity", "d"), "d");
    EXPECT_TRUE(Preferences::HasKey("volume"));
    Preferences::DeleteKey("volume");
    EXPECT_FALSE(Preferences::HasKey("volume"));
    Preferences::DeleteAll();
    EXPECT_FALSE(Preferences::HasKey("RopeQuantity"));
    // With no file behind the store Save still succeeds, and the empty listing shows that nothing
    // reached the disk.
    EXPECT_TRUE(Preferences::Save());
    EXPECT_TRUE(Storage::ListFiles(root).empty());
}

TEST_F(StorageTest, PreferencesWriteEveryChangeToTheirFile) {
    Storage::SetPersistentDataPath(root);
    Preferences::SetInt("RewardNo", 113);  // opens "<persistent>/prefs.json"
    // root has no trailing slash, so the store puts in the separator itself, unlike a plain append
    // to PersistentDataPath.
    EXPECT_EQ(Preferences::FilePath(), root + "/prefs.json");
    Preferences::SetFloat("f", FLT_MAX);
    // A whole float has to stay a float in the file. After reopening, GetInt("whole", -1) gives
    // -1, so 2.0 must not be read back as the integer 2.
    Preferences::SetFloat("whole", 2.0f);
    Preferences::SetString("ChestSaveData_0", "{\"chestId\":0}");
    Preferences::SetInt("claimed0", 1);
    Preferences::DeleteKey("claimed0");

    // What a kill right now would leave behind: the file as it stands.
    Preferences::Close();
    Preferences::Open(root + "/prefs.json");
    EXPECT_EQ(Preferences::LoadError(), "");
    EXPECT_EQ(Preferences::GetInt("RewardNo"), 113);
    EXPECT_EQ(Preferences::GetFloat("f"), FLT_MAX);
    EXPECT_EQ(Preferences::GetFloat("whole"), 2.0f);
    EXPECT_EQ(Preferences::GetInt("whole", -1), -1);
    EXPECT_EQ(Preferences::GetString("ChestSaveData_0"), "{\"chestId\":0}");
    EXPECT_FALSE(Preferences::HasKey("claimed0"));

    // DeleteAll reaches the file like any other change, so reopening does not bring RewardNo back.
    Preferences::DeleteAll();
    Preferences::Close();
    Preferences::Open(root + "/prefs.json");
    EXPECT_FALSE(Preferences::HasKey("RewardNo"));
}

TEST_F(StorageTest, PreferencesSurviveAFailedWrite) {
    const std::string file = Path("prefs.json");
    Preferences::Open(file);
    Preferences::SetInt("RewardNo", 2);
    Storage::Testing::FailNextWrite();
    Preferences::SetInt("RewardNo", 9);
    EXPECT_EQ(Preferences::GetInt("RewardNo"), 9);              // kept in memory
    EXPECT_NE(Get("prefs.json").find("2"), std::string::npos);  // the file is still whole
    // Save writes the value that the failed write left in memory only. The reopened store then
    // reads 9 from the file, which shows that the retry worked.
    EXPECT_TRUE(Preferences::Save());
    Preferences::Open(file);
    EXPECT_EQ(Preferences::GetInt("RewardNo"), 9);
}

// A file's values belong to the run that read them: the next run in a fresh
// folder of the same path starts without them (a replay in one process), and
// a change whose write failed goes out as the run ends. A store in memory
// has no file to read again and stays.
TEST_F(StorageTest, PreferencesOfAFileEndWithTheRun) {
    Storage::SetPersistentDataPath(root);
    {
        // The block ends the run. The first value is written at once, the second meets the fault
        // and stays in memory until the Runtime is destroyed.
        Runtime run;
        Preferences::SetInt("claimed0", 1);
        Storage::Testing::FailNextWrite();
        Preferences::SetInt("RewardNo", 5);
    }
    EXPECT_NE(Get("prefs.json").find("\"RewardNo\": 5"), std::string::npos) << Get("prefs.json");
    // Stands in for a fresh folder. With the file gone, claimed0 could only come from values still
    // held in memory.
    fs::remove(Path("prefs.json"));
    {
        Runtime run;
        EXPECT_FALSE(Preferences::HasKey("claimed0"));
    }

    Preferences::OpenInMemory();
    {
        Runtime run;
        Preferences::SetInt("claimed0", 1);
    }
    EXPECT_EQ(Preferences::GetInt("claimed0"), 1);
}

TEST_F(StorageTest, PreferencesFromABadFileStartEmpty) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The position is line and column, counted from 1. The first text has five characters and
    // breaks off after them, hence 1:6; the empty one fails at 1:1. "[1,2]" parses, but its root
    // is not an object.
    const Case cases[] = {{"{\"a\":", "prefs.json:1:6"}, {"[1,2]", "not a JSON object"}, {"", "prefs.json:1:1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Put("prefs.json", c.text);
        Preferences::Open(Path("prefs.json"));
        EXPECT_NE(Preferences::LoadError().find(c.error), std::string::npos) << Preferences::LoadError();
        EXPECT_FALSE(Preferences::HasKey("a"));
    }
    Put("prefs.json", "{\"big\":3000000000,\"i\":-5}");
    Storage::Testing::SetUnreadable(Path("prefs.json"));
    Preferences::Open(Path("prefs.json"));
    EXPECT_NE(Preferences::LoadError().find("cannot be read"), std::string::npos);
    // ClearFailures lifts the unreadable mark too, and opening the same path again reads the file
    // afresh.
    Storage::Testing::ClearFailures();
    Preferences::Open(Path("prefs.json"));
    // 3000000000 is above 2147483647, so the default comes back instead of a wrapped number.
    EXPECT_EQ(Preferences::GetInt("big", 1), 1);  // past the int range
    EXPECT_EQ(Preferences::GetInt("i"), -5);

    // Without a data folder the default store cannot open.
    Preferences::Close();
    EXPECT_THROW(Preferences::GetInt("i"), std::logic_error);
}
