// The game's remote configuration values: the one holder, surviving scene
// loads, makes sure the service is usable, installs the in-app defaults of
// four keys, fetches fresh values once and activates them, then announces
// that they are ready. Getters read the service's active value at the moment
// of the call; nothing is cached here.
#pragma once

#include "core/singleton.h"
#include "platform/analytics.h"
#include "platform/engine.h"

#include <functional>
#include <string>
#include <vector>

class RemoteValues : public Engine::Component, public Game::GlobalComponent::Singleton<RemoteValues> {
public:
    static constexpr const char* BackgroundKey = "TVX512_NewMainMenu_background_flag";
    static constexpr const char* StorvaleInterstitialKey = "TVX512_Storvale_Interstitial_flag";
    static constexpr const char* EventInfoKey = "TVX512_Live_Ops_Event_Info";
    static constexpr const char* EventNameKey = "TVX512_Live_Ops_Event_Name";

    // Key names (designer values).
    std::string NewBackgroundFlag = BackgroundKey;
    std::string InterstitilaFlagStorvale = StorvaleInterstitialKey;
    std::string LiveOpsEventInfoFlag = EventInfoKey;
    std::string LiveOpsEventNameFlag = EventNameKey;
    // Kept for the designers; nothing reads them.
    std::string PlayInterstitialFlag = "TVX512_Interstitial_Play_flag";
    std::string PauseInterstitialFlag = "TVX512_Interstitial_PauseMenu_flag";
    std::string WeaponChangeInterstitialFlag = "TVX512_Interstitial_Weapon_flag";
    std::string BottomBannerFlag = "TVX512_Banner_LoadingScreen_Bottom_flag";
    std::string SquareBannerFlag = "TVX512_Banner_LoadingScreen_Squared_flag";
    int RefreshAfterHours = 12;
    int NumberOfTries() const { return numberOfTries; }
    void SetNumberOfTries(int value) { numberOfTries = value; }

    Engine::DependencyStatus dependencyStatus = Engine::DependencyStatus::UnavailableOther;

    // The in-app default of "TVX512_Live_Ops_Event_Info": two events, the
    // second one empty, indented by two spaces with CR LF line ends.
    static const std::string& DefaultLiveOpsEventInfo();

    // Raised once, when fetched values have been activated; a listener added
    // later is not called (it must also read at once).
    static Engine::Event<>& OnFetchCompleate();
    // Set right after OnFetchCompleate has been raised.
    static bool WasFetched();

    static bool IsMainMenuBackgroundFlagActive();
    static bool IsStorvaleAdFlagActive();
    static std::string GetCurrentLiveOpsEvent();
    static std::string GetCurrentLiveOpsEventInfo();

    // The holder, when one lives.
    static RemoteValues* Instance() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    // The first holder checks the service and fetches; a later one destroys
    // itself before any service call.
    void Awake() override;
    void OnDestroy() override;

private:
    void OnDependencies(Engine::DependencyStatus status);
    void OnFetched(Engine::TaskStatus status);
    void OnActivated();
    // The key name of the holder when one lives, else the built-in one.
    static std::string Key(std::string RemoteValues::*field, const char* builtIn);
    // A value that is not a boolean reads false, with a warning.
    static bool ReadFlag(const std::string& key);

    int numberOfTries = 0;
    std::vector<std::function<void()>> unsubscribe_;
};
