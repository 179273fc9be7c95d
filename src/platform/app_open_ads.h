// The mobile advert library for app-open adverts, its application-state
// notifier and its consent component; offline simulations.
//
// A real library answers from its own thread, and so does this one: every
// load result, advert event and state change is handed to the library's
// thread when it falls due on the service loop. With "raise events on the main
// thread" on (the default), that thread passes it back through
// ServiceLoop::PostFromWorker, so it runs on the main loop one pump later;
// with the option off, the callback runs on the library's thread itself and
// the game must hop it over to its own main-thread queue.
//
// Advert events after Show: onPaid, onImpressionRecorded,
// onFullScreenContentOpened, [onClicked]; then onFullScreenContentClosed after
// the show duration. A failed show raises onFullScreenContentFailed only.
#pragma once

#include "platform/json.h"
#include "platform/services/listeners.h"
#include "platform/services/recorder.h"
#include "platform/services/service_loop.h"
#include "platform/services/worker_thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Engine {

enum class AppOpenOrientation { Portrait, LandscapeLeft, LandscapeRight };
enum class AppState { Background = 0, Foreground = 1 };
const char* ToString(AppState state);

// The library's advert request; the game sends it empty.
struct AdRequest {};

struct AdValue {
    std::int64_t valueMicros = 0;
    std::string currencyCode;
};

struct AppOpenAdError {
    int code = 0;
    std::string message;
};

struct AppOpenLoadScript {
    bool fail = false;
    AppOpenAdError error{3, "No fill."};
    std::optional<double> latency;
};

struct AppOpenShowScript {
    bool fail = false;
    bool click = false;
    AppOpenAdError error{1, "Ad failed to show."};
    std::optional<double> duration;
};

struct AppOpenAdsSettings {
    double loadLatency = 1.0;
    double showDuration = 5.0;
    bool failLoads = false;
    AdValue paid{1000, "USD"};
};

class AppOpenAds;

class AppOpenAd : public std::enable_shared_from_this<AppOpenAd> {
public:
    // Shows the advert; a second show fails.
    void Show();
    const std::string& UnitId() const { return unitId_; }

    Services::Event<const AdValue&> onPaid;
    Services::Event<> onImpressionRecorded;
    Services::Event<> onClicked;
    Services::Event<> onFullScreenContentOpened;
    Services::Event<> onFullScreenContentClosed;
    Services::Event<const AppOpenAdError&> onFullScreenContentFailed;

private:
    friend class AppOpenAds;
    struct Token {};

public:
    AppOpenAd(Token, std::weak_ptr<AppOpenAds*> library, std::string unitId)
        : library_(std::move(library)), unitId_(std::move(unitId)) {}

private:
    std::weak_ptr<AppOpenAds*> library_;
    std::string unitId_;
    bool shown_ = false;
};

class AppOpenAds {
public:
    // Receives the advert, or none and the error.
    using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd>, const std::optional<AppOpenAdError>&)>;

    explicit AppOpenAds(ServiceLoop& loop = ServiceLoop::Main());
    ~AppOpenAds();
    AppOpenAds(const AppOpenAds&) = delete;
    AppOpenAds& operator=(const AppOpenAds&) = delete;

    static AppOpenAds& Shared();

    // --- the library's interface ---
    void SetRaiseEventsOnMainThread(bool on) { raiseOnMain_ = on; }
    bool RaiseEventsOnMainThread() const { return raiseOnMain_; }
    void Load(const std::string& unitId, AppOpenOrientation orientation, const AdRequest& request,
              LoadCallback callback);
    // The application-state notifier: background and foreground.
    Services::Event<AppState> onAppStateChanged;

    // --- the simulation ---
    void Configure(const Json::Value& settings);  // {"loadLatency", "showDuration", "failLoads"}
    void SetSettings(AppOpenAdsSettings settings) { settings_ = std::move(settings); }
    void ScriptLoad(AppOpenLoadScript script) { loadScripts_.push_back(std::move(script)); }
    void ScriptShow(AppOpenShowScript script) { showScripts_.push_back(std::move(script)); }
    // The application goes to the background or comes back.
    void SimulateAppState(AppState state);
    // Blocks until the library's thread has delivered everything handed to it.
    void WaitIdle() { worker_.WaitIdle(); }
    std::thread::id LibraryThreadId() const { return worker_.Id(); }
    const ServiceJournal& Journal() const { return journal_; }

private:
    friend class AppOpenAd;
    void ShowAd(const std::shared_ptr<AppOpenAd>& ad);
    // Due after `delay` on the service loop, then raised from the library's thread.
    void Deliver(double delay, std::function<void()> raise);

    AppOpenAdsSettings settings_;
    std::atomic<bool> raiseOnMain_{true};
    std::deque<AppOpenLoadScript> loadScripts_;
    std::deque<AppOpenShowScript> showScripts_;
    ServiceJournal journal_{"app_open_ads.jsonl"};
    std::shared_ptr<AppOpenAds*> self_;
    Services::Scheduler scheduler_;
    // Last member: joined first, so no delivery outlives the rest.
    Services::WorkerThread worker_;
};

// --- consent ---

enum class DebugGeography { Disabled, Eea, NotEea };

struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings consentDebugSettings;
};

struct FormError {
    int errorCode = 0;
    std::string message;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

struct ConsentSettings {
    bool consentRequired = false;
    std::optional<FormError> updateError;
    std::optional<FormError> formError;
    double latency = 0.2;
    double formDuration = 2.0;  // the user reads and dismisses the form
};

// Callbacks arrive on the main loop; an error is given when there is one.
class Consent {
public:
    using Callback = std::function<void(const std::optional<FormError>&)>;

    explicit Consent(ServiceLoop& loop = ServiceLoop::Main());
    static Consent& Shared();

    void Update(const ConsentRequestParameters& parameters, Callback onDone);
    void LoadAndShowConsentFormIfRequired(Callback onDismissed);
    ConsentStatus Status() const { return status_; }

    void Configure(const Json::Value& settings);  // {"consentRequired", "updateError", "formError", ...}
    void SetSettings(ConsentSettings settings) { settings_ = std::move(settings); }
    int FormsShown() const { return formsShown_; }
    const ServiceJournal& Journal() const { return journal_; }

private:
    ConsentSettings settings_;
    ConsentStatus status_ = ConsentStatus::Unknown;
    int formsShown_ = 0;
    ServiceJournal journal_{"consent.jsonl"};
    Services::Scheduler scheduler_;
};

}  // namespace Engine
