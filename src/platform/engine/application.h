// The application as the game sees it: layers by name, build flags, pause,
// focus and quit, opened links, device information, sleeps and stopwatches.
#pragma once

#include "platform/event.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// ---------------------------------------------------------------- layers and tags

class LayerMask {
public:
    static int NameToLayer(std::string_view name);  // -1 when unknown
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<std::string_view> names);
};

// ---------------------------------------------------------------- application

class Application {
public:
    static bool IsPlaying() { return true; }
    static bool IsEditor() { return false; }
    static bool IsDevelopmentBuild() { return flags().developmentBuild; }
    static bool IsDebugBuild() { return flags().debugBuild; }
    static bool IsAndroid() { return flags().android; }
    static bool IsIPhone() { return flags().iPhone; }
    static std::string Version() { return flags().version; }
    static void Quit();
    static bool QuitRequested() { return flags().quitRequested; }
    // Recorded, never executed.
    static void OpenURL(std::string_view url);
    static const std::vector<std::string>& OpenedURLs() { return flags().openedUrls; }
    static void SetTargetFrameRate(int fps) { flags().targetFrameRate = fps; }
    static int TargetFrameRate() { return flags().targetFrameRate; }
    static bool IsFocused() { return flags().focused; }
    static bool IsPaused() { return flags().paused; }

    struct Flags {
        bool developmentBuild = false;
        bool debugBuild = false;
        bool android = false;
        bool iPhone = false;
        bool quitRequested = false;
        bool focused = true;
        bool paused = false;
        int targetFrameRate = -1;
        std::string version = "1.0";
        std::vector<std::string> openedUrls;
    };
    static Flags& flags();
    static Event<const std::string&>& urlOpened();
};

// What the game reads of the device; settings of the headless run, not real values.
struct SystemInfo {
    std::string deviceUniqueIdentifier = "overcity-headless-device";
    std::string deviceModel = "Headless";
    std::string operatingSystem = "Linux";
    int systemMemorySize = 4096;  // MB
    int processorCount = 8;
    std::string processorType = "ARM64";
    std::string graphicsDeviceName = "Headless Renderer";
    std::string graphicsDeviceVendor = "Overcity";
    int graphicsMemorySize = 2048;  // MB
    int maxTextureSize = 8192;
    bool supportsImageEffects = true;
    static SystemInfo& Current();
    static bool SupportsImageEffects() { return Current().supportsImageEffects; }
};

// Blocking sleeps of the main thread go through here; headless runs record
// them instead of sleeping, so runs stay fast and tests deterministic.
class Sleeper {
public:
    static void SleepMilliseconds(int ms);
    static const std::vector<int>& Requested();
    static void SetRealSleep(bool real);
};

// Elapsed wall time for tools that measure themselves.
class Stopwatch {
public:
    Stopwatch();
    void Restart();
    double ElapsedMilliseconds() const;

private:
    int64_t startNs_;
};

}  // namespace Engine
