// Storage: the persistent data folder, files, the application's read-only
// resources, the key-value preferences, screen settings, screenshots and the
// injectable standard input. Paths are UTF-8 strings; files are written as
// given (UTF-8, no byte-order mark).
//
// File operations report failure through their result and never throw, so that
// the save paths can handle a full disk or a missing file where they are.
#pragma once

#include "platform/math.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Storage {

// ---- Folders ---------------------------------------------------------------
// Settings of the runner. Each is used exactly as given: nothing is added to or
// removed from the string (so the save file, PersistentDataPath() +
// "AppPreferences.json", sits beside the folder when the path has no trailing
// separator, as on the game's platform). Reading a folder that was never set
// throws std::logic_error: a file must never land in the working directory by
// accident.
void SetPersistentDataPath(std::string path);
const std::string& PersistentDataPath();
bool HasPersistentDataPath();

void SetApplicationDataPath(std::string path);
const std::string& ApplicationDataPath();

// The content folder, read-only (the resources live in its "resources" folder).
void SetContentPath(std::string path);
const std::string& ContentPath();

// ---- Files -----------------------------------------------------------------
// A regular file (through a link to one).
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Any entry at the path: a file, a folder, a pipe, a link, a dangling link too.
bool PathExists(const std::string& path);

// The whole file; empty when it is missing or cannot be read. A leading UTF-8
// byte-order mark, if some tool wrote one, is not part of the text.
std::optional<std::string> ReadAllText(const std::string& path);
std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path);

// Create or replace the file; the folder must exist.
bool WriteAllText(const std::string& path, std::string_view text);
bool WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes);

// Replace the file so that a reader (or the next run after a kill) sees either
// the old content or the new, never a part: a temporary file in the same
// folder, written, flushed to disk, then renamed over the target.
bool WriteAllTextAtomic(const std::string& path, std::string_view text);
bool WriteAllBytesAtomic(const std::string& path, std::span<const uint8_t> bytes);
// Removes the temporary files that atomic writes of this path left behind when
// they were interrupted (path + ".tmp-" and six characters, regular files
// only); the number removed. Only for a path that nothing writes meanwhile.
int RemoveAtomicWriteLeftovers(const std::string& path);

// Creates the folder and any missing parents; true when it exists afterwards.
bool CreateDirectory(const std::string& path);
// False when there is no such file (a folder is not deleted).
bool DeleteFile(const std::string& path);
// The folder and everything in it; false when there is no such folder.
bool DeleteDirectory(const std::string& path);
// Rename or move a file or folder; without overwrite an existing target fails.
bool Move(const std::string& from, const std::string& to, bool overwrite = false);
// False when the source is missing, or the target exists and overwrite is off.
bool CopyFile(const std::string& from, const std::string& to, bool overwrite = true);
// Every file (overwriting) and every subfolder, recursively; a file or folder
// that fails is skipped and the rest go on. True when nothing failed.
bool CopyDirectory(const std::string& from, const std::string& to);

// Full paths of the files (or folders) inside a folder, sorted; empty when the
// folder is missing. Symbolic links to folders are not followed.
std::vector<std::string> ListFiles(const std::string& folder, bool recursive = false);
std::vector<std::string> ListDirectories(const std::string& folder, bool recursive = false);

// "a/b/c.json" -> "c.json", "c", ".json" (as written), "a/b".
std::string FileName(const std::string& path);
std::string FileNameWithoutExtension(const std::string& path);
std::string Extension(const std::string& path);
std::string DirectoryName(const std::string& path);

// ---- Failure injection (tests) --------------------------------------------
namespace Testing {
// The next write of any kind stores the first half of its bytes, then fails
// (an atomic write leaves its target untouched and removes its temporary file).
void FailNextWrite();
// Reads of this file fail as if it could not be opened; it still exists.
void SetUnreadable(const std::string& path, bool unreadable = true);
void ClearFailures();
}  // namespace Testing

// ---- Application resources (content folder) ---------------------------------
// A resource name is a name inside the content folder, not a path: empty
// names, "." or ".." parts, empty parts, absolute names, backslashes and NUL
// are refused and read as not found.
bool IsValidResourceName(std::string_view name);

// "resources/<name>.json", else "resources/<name>.txt", by a name without
// extension ("Config/MobileLayouts/DefaultLayout").
std::optional<std::string> LoadTextResource(std::string_view name);
// Any file of the content folder by its relative path with extension
// ("navigation/game.json"), under the same rules as a resource name.
std::optional<std::string> ReadContentText(std::string_view relativePath);

// What the headless layer knows of a texture or sprite: its name and size.
struct TextureInfo {
    std::string name;
    int width = 0;
    int height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};
// "resources/<name>.png" ("MobileResources/Stick", an item icon's name); an
// empty description when it is missing or not a PNG.
TextureInfo LoadTexture(std::string_view name);
TextureInfo LoadSprite(std::string_view name);

// ---- Screen ------------------------------------------------------------------
// Plain values set by the runner: 1920 x 1080 and 0 dpi (unknown) by default.
int ScreenWidth();
int ScreenHeight();
void SetScreenSize(int width, int height);
float ScreenDpi();
void SetScreenDpi(float dpi);

// ---- Screenshots -------------------------------------------------------------
// An 8-bit RGBA PNG of width x height pixels (rgba holds width * height * 4
// bytes, rows from the top). Sizes from 1 to 16384 a side.
bool WritePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba);
// The headless frame buffer: one colour over the requested size.
bool WriteScreenshot(const std::string& path, int width, int height, Color fill = Color::Black());

// ---- Standard input ----------------------------------------------------------
// A stream over injected text (empty by default): each read to the end takes
// what is left, so a second read gives "" as a console's would.
void SetStandardInput(std::string text);
std::string ReadStandardInputToEnd();

// Every setting back to its default, failures cleared, preferences closed.
void Reset();

}  // namespace Engine::Storage

namespace Engine {

// The platform's key-value preferences, kept apart from the save file. Int,
// float and string values; reading a key with another type gives the default.
// File-backed, every change rewrites the file atomically, so a value stored
// just before the game is killed survives. Unless opened otherwise, the first
// use opens PersistentDataPath() + "/prefs.json".
class Preferences {
public:
    // Load the file (missing: empty; unreadable or malformed: empty, with the
    // reason in LoadError()) and keep it for every change.
    static void Open(std::string filePath);
    // No file at all (tests).
    static void OpenInMemory();
    // Forget the store; the next use opens the default file again.
    static void Close();
    // The file in use, empty in memory.
    static std::string FilePath();
    static std::string LoadError();

    static int GetInt(std::string_view key, int fallback = 0);
    static float GetFloat(std::string_view key, float fallback = 0);
    static std::string GetString(std::string_view key, std::string_view fallback = {});
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the file now; false when the write failed (the values stay in
    // memory and go out with the next change or save).
    static bool Save();
};

}  // namespace Engine
