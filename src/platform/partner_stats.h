// The partner statistics library, reached through the Android bridge: an
// initializer object per host activity (from the configured class's static
// getInstance(activity)) that receives the device values once, the loaded
// scenes, and a handler registration. Off Android, or when the library is
// missing (no initializer), every call is skipped silently.
#pragma once

#include "platform/android.h"

#include <string>

namespace Engine {

struct PartnerDeviceValues {
    std::string deviceUniqueIdentifier;
    std::string appId;
    int systemMemoryMb = 0;
    int processorCount = 0;
    std::string processorType;
    int screenWidth = 0;
    int screenHeight = 0;
    float screenDpi = 0;
    std::string graphicsDeviceName;
    std::string graphicsDeviceVendor;
    int graphicsMemoryMb = 0;
    int maxTextureSize = 0;
};

class PartnerStats {
public:
    // Obtains the initializer for the host activity once; a Java exception
    // (the class is missing) leaves it null.
    PartnerStats(Android& android, std::string initializerClass);

    bool HasInitializer() const { return static_cast<bool>(initializer_); }
    const AndroidObject& Initializer() const { return initializer_; }

    // Each returns whether the call was made.
    bool SaveStatistics(const PartnerDeviceValues& values);
    // Sends the host activity, the scene, the level text and "-1".
    bool CurrentLoadedScene(const std::string& sceneName, const std::string& levelText);
    bool SetHandler();

private:
    bool Ready() const { return android_.IsAndroid() && initializer_; }

    Android& android_;
    std::string initializerClass_;
    AndroidObject initializer_;
};

}  // namespace Engine
