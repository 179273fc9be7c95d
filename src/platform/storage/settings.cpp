/*
 * Keeps process-wide settings in file-level variables: three folder paths, the screen's size and
 * density, and a text that stands in for standard input. A folder has to be set before its getter
 * is called, while the screen values start with defaults. The input text and its read position
 * change together under one mutex.
 */
#include "platform/storage.h"
#include "platform/storage/internal.h"

#include <mutex>
#include <stdexcept>

namespace Engine::Storage {

namespace {

struct Folder {
    std::string path;
    bool set = false;
};

Folder persistent, applicationData, content;
int screenWidth = 1920, screenHeight = 1080;
float screenDpi = 0;

std::mutex inputMutex;
std::string input;
size_t inputRead = 0;

// An unset folder throws std::logic_error, but a folder set to an empty path counts as set. The
// reference points at the stored string, so a later setter call changes what it shows.
const std::string& Get(const Folder& folder, const char* what) {
    if (!folder.set) throw std::logic_error(std::string("the ") + what + " folder is not set");
    return folder.path;
}

}  // namespace

void SetPersistentDataPath(std::string path) { persistent = {std::move(path), true}; }
const std::string& PersistentDataPath() { return Get(persistent, "persistent data"); }
bool HasPersistentDataPath() { return persistent.set; }

void SetApplicationDataPath(std::string path) { applicationData = {std::move(path), true}; }
const std::string& ApplicationDataPath() { return Get(applicationData, "application data"); }

void SetContentPath(std::string path) { content = {std::move(path), true}; }
const std::string& ContentPath() { return Get(content, "content"); }

int ScreenWidth() { return screenWidth; }
int ScreenHeight() { return screenHeight; }
void SetScreenSize(int width, int height) {
    screenWidth = width;
    screenHeight = height;
}
float ScreenDpi() { return screenDpi; }
void SetScreenDpi(float dpi) { screenDpi = dpi; }

void SetStandardInput(std::string text) {
    std::lock_guard lock(inputMutex);
    input = std::move(text);
    inputRead = 0;
}

std::string ReadStandardInputToEnd() {
    std::lock_guard lock(inputMutex);
    std::string rest = input.substr(inputRead);
    // Marks everything as consumed, so a second call returns an empty string until new input is
    // set.
    inputRead = input.size();
    return rest;
}

void Reset() {
    persistent = {};
    applicationData = {};
    content = {};
    screenWidth = 1920;
    screenHeight = 1080;
    screenDpi = 0;
    SetStandardInput({});
    Detail::ResetFailures();
    Detail::ResetPreferences();
}

}  // namespace Engine::Storage
