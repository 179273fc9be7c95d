/*
 * Passes device figures, loaded scenes and a handler request to a Java object obtained once, in
 * the constructor. The sending methods ask Ready() first and return false without sending anything
 * when there is no such object.
 */
#include "platform/partner_stats.h"

namespace Engine {

// The class name is moved into its member, so the body must read initializerClass_ and not the
// moved-from parameter.
PartnerStats::PartnerStats(Android& android, std::string initializerClass)
    : android_(android), initializerClass_(std::move(initializerClass)) {
    if (!android_.IsAndroid()) return;
    try {
        AndroidValue answer = android_.CallStatic(initializerClass_, "getInstance", {android_.CurrentActivity()});
        if (auto* object = std::get_if<AndroidObject>(&answer)) initializer_ = *object;
    } catch (const AndroidException&) {
        // The partner library is not in this build: everything is skipped.
    }
}

bool PartnerStats::SaveStatistics(const PartnerDeviceValues& v) {
    if (!Ready()) return false;
    // Arguments go by position, so their order must match the Java method's parameters.
    android_.Call(initializer_, "SaveStatistics",
                  {v.deviceUniqueIdentifier, v.appId, v.systemMemoryMb, v.processorCount, v.processorType,
                   v.screenWidth, v.screenHeight, v.screenDpi, v.graphicsDeviceName, v.graphicsDeviceVendor,
                   v.graphicsMemoryMb, v.maxTextureSize});
    return true;
}

bool PartnerStats::CurrentLoadedScene(const std::string& sceneName, const std::string& levelText) {
    if (!Ready()) return false;
    android_.Call(initializer_, "CurrentLoadedScene",
                  {android_.CurrentActivity(), sceneName, levelText, std::string("-1")});
    return true;
}

bool PartnerStats::SetHandler() {
    if (!Ready()) return false;
    android_.Call(initializer_, "SetHandler", {android_.CurrentActivity()});
    return true;
}

}  // namespace Engine
