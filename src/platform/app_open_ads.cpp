/*
 * Simulates app-open ads and a consent form inside the process, with no ad network call of its
 * own. Requests are journalled as they arrive, then their outcomes are scheduled on the service
 * loop. For ads, an outcome comes from the next queued script or, failing that, from the settings,
 * and reaches the caller by way of a worker. Consent keeps a status that an update must settle
 * before the form can be shown, and its callbacks run straight from the scheduler. Loaded ads hold
 * only a weak link back to the library, so they may outlive it.
 */
#include "platform/app_open_ads.h"

#include "platform/services/config.h"
#include "platform/services/shared.h"

#include <stdexcept>

namespace Engine {

const char* ToString(AppState state) { return state == AppState::Background ? "Background" : "Foreground"; }

namespace {

const char* OrientationName(AppOpenOrientation o) {
    switch (o) {
    case AppOpenOrientation::Portrait: return "portrait";
    case AppOpenOrientation::LandscapeLeft: return "landscapeLeft";
    case AppOpenOrientation::LandscapeRight: return "landscapeRight";
    }
    return "?";
}

// An absent key and an explicit null both mean no error, and text becomes an error with code 1.
// For example, "offline" yields FormError{1, "offline"}, while a number or object throws.
std::optional<FormError> ReadFormError(const Json::Value& doc, const char* key) {
    if (!doc.contains(key) || doc[key].is_null()) return std::nullopt;
    if (!doc[key].is_string())
        throw std::invalid_argument(std::string("consent settings: \"") + key + "\" must be text or null");
    return FormError{1, doc[key].get<std::string>()};
}

}  // namespace

// Pending events keep the ad alive through shared_from_this, so the ad must be owned by a
// shared_ptr, as the ones made in Load are.
void AppOpenAd::Show() {
    auto library = library_.lock();
    if (!library) return;  // the library is gone: nothing can show
    (*library)->ShowAd(shared_from_this());
}

// self_ owns a small cell holding this pointer, not the library itself, so releasing it never
// deletes the library.
AppOpenAds::AppOpenAds(ServiceLoop& loop) : self_(std::make_shared<AppOpenAds*>(this)), scheduler_(loop) {}

// Dropping the cell makes the ads' weak links expire, which turns a later Show into a no-op.
AppOpenAds::~AppOpenAds() { self_.reset(); }

AppOpenAds& AppOpenAds::Shared() { return Services::SharedInstance<AppOpenAds>(); }

// The delay runs on the scheduler, then the worker either posts the event back to the loop or
// raises it on its own thread. raiseOnMain_ is read at that last step, so a change to it also
// affects events already waiting.
void AppOpenAds::Deliver(double delay, std::function<void()> raise) {
    scheduler_.Post(delay, [this, raise = std::move(raise)] {
        worker_.Run([this, raise] {
            if (raiseOnMain_)
                scheduler_.PostFromWorker(raise);
            else
                raise();
        });
    });
}

void AppOpenAds::Load(const std::string& unitId, AppOpenOrientation orientation, const AdRequest&,
                      LoadCallback callback) {
    journal_.Add({{"call", "Load"},
                  {"unitId", unitId},
                  {"orientation", OrientationName(orientation)},
                  {"time", scheduler_.Now()}});
    AppOpenLoadScript script;
    // A queued script replaces failLoads entirely. With failLoads on and one succeeding script
    // queued, the first load succeeds and the second fails.
    if (!loadScripts_.empty()) {
        script = loadScripts_.front();
        loadScripts_.pop_front();
    } else {
        script.fail = settings_.failLoads;
    }
    // Success is settled at the call, so reconfiguring during the latency does not change this
    // load. The callback later gets either the ad or the script's error.
    std::shared_ptr<AppOpenAd> ad;
    if (!script.fail) ad = std::make_shared<AppOpenAd>(AppOpenAd::Token{}, self_, unitId);
    Deliver(script.latency.value_or(settings_.loadLatency), [callback = std::move(callback), ad, script] {
        if (!callback) return;
        if (ad)
            callback(ad, std::nullopt);
        else
            callback(nullptr, script.error);
    });
}

void AppOpenAds::ShowAd(const std::shared_ptr<AppOpenAd>& ad) {
    journal_.Add({{"call", "Show"}, {"unitId", ad->UnitId()}, {"time", scheduler_.Now()}});
    AppOpenShowScript script;
    // A script is used up by every call, even one that is about to be rejected because the ad was
    // already shown.
    if (!showScripts_.empty()) {
        script = showScripts_.front();
        showScripts_.pop_front();
    }
    if (ad->shown_) {
        script.fail = true;
        script.error = {2, "The ad has already been shown."};
    }
    // Set before the outcome is looked at, so a failed show also spends the ad and a retry needs a
    // fresh load.
    ad->shown_ = true;
    if (script.fail) {
        Deliver(0, [ad, error = script.error] { ad->onFullScreenContentFailed.Raise(error); });
        return;
    }
    // Paid, impression, opened and the optional click are raised in one delivery, which fixes
    // their order. Settings are copied here, at the time of the call.
    Deliver(0, [ad, paid = settings_.paid, click = script.click] {
        ad->onPaid.Raise(paid);
        ad->onImpressionRecorded.Raise();
        ad->onFullScreenContentOpened.Raise();
        if (click) ad->onClicked.Raise();
    });
    // The duration counts from the Show call, not from the opened event.
    Deliver(script.duration.value_or(settings_.showDuration), [ad] { ad->onFullScreenContentClosed.Raise(); });
}

// The state is not remembered or compared, so passing the same state twice raises two events.
void AppOpenAds::SimulateAppState(AppState state) {
    journal_.Add({{"call", "AppState"}, {"state", ToString(state)}, {"time", scheduler_.Now()}});
    Deliver(0, [this, state] { onAppStateChanged.Raise(state); });
}

void AppOpenAds::Configure(const Json::Value& doc) {
    Services::RequireObject(doc, "app-open ads");
    // Values are read into copies and stored after the last read, so an exception on the way
    // leaves the current configuration whole.
    AppOpenAdsSettings s = settings_;
    Services::ReadSetting(doc, "loadLatency", s.loadLatency, "app-open ads");
    Services::ReadSetting(doc, "showDuration", s.showDuration, "app-open ads");
    Services::ReadSetting(doc, "failLoads", s.failLoads, "app-open ads");
    bool onMain = raiseOnMain_;
    Services::ReadSetting(doc, "raiseEventsOnMainThread", onMain, "app-open ads");
    raiseOnMain_ = onMain;
    settings_ = std::move(s);
}

// --- consent ---

Consent::Consent(ServiceLoop& loop) : scheduler_(loop) {}

Consent& Consent::Shared() { return Services::SharedInstance<Consent>(); }

void Consent::Update(const ConsentRequestParameters& parameters, Callback onDone) {
    const auto& debug = parameters.consentDebugSettings;
    const char* geography = debug.debugGeography == DebugGeography::Eea      ? "EEA"
                            : debug.debugGeography == DebugGeography::NotEea ? "notEEA"
                                                                             : "disabled";
    // The test-device ids are the deployment's; only their count is journalled.
    journal_.Add({{"call", "Update"},
                  {"tagForUnderAgeOfConsent", parameters.tagForUnderAgeOfConsent},
                  {"debugGeography", geography},
                  {"testDevices", debug.testDeviceHashedIds.size()},
                  {"time", scheduler_.Now()}});
    // The latency is fixed at the call, but the error and consentRequired are read when it has
    // elapsed. A failed update leaves the status as it was.
    scheduler_.Post(settings_.latency, [this, onDone = std::move(onDone)] {
        if (settings_.updateError) {
            if (onDone) onDone(settings_.updateError);
            return;
        }
        // Consent once obtained survives later updates, whatever consentRequired says.
        if (status_ != ConsentStatus::Obtained)
            status_ = settings_.consentRequired ? ConsentStatus::Required : ConsentStatus::NotRequired;
        if (onDone) onDone(std::nullopt);
    });
}

// The branch is chosen from the status at the call, so Update must have completed, not merely been
// started. Even the immediate answers are posted rather than called from here.
void Consent::LoadAndShowConsentFormIfRequired(Callback onDismissed) {
    journal_.Add({{"call", "LoadAndShowConsentFormIfRequired"}, {"time", scheduler_.Now()}});
    if (status_ == ConsentStatus::Unknown) {
        scheduler_.Post(0, [onDismissed = std::move(onDismissed)] {
            if (onDismissed) onDismissed(FormError{5, "Consent information has not been updated."});
        });
        return;
    }
    if (status_ != ConsentStatus::Required) {
        scheduler_.Post(0, [onDismissed = std::move(onDismissed)] {
            if (onDismissed) onDismissed(std::nullopt);
        });
        return;
    }
    // The status stays Required after a form error, so the caller can try again.
    if (settings_.formError) {
        scheduler_.Post(settings_.latency, [this, onDismissed = std::move(onDismissed)] {
            if (onDismissed) onDismissed(settings_.formError);
        });
        return;
    }
    scheduler_.Post(settings_.latency, [this] {
        ++formsShown_;
        journal_.Add({{"call", "ConsentFormShown"}, {"time", scheduler_.Now()}});
    });
    // Both delays start at the call: with latency 1 and formDuration 2, the form is counted as
    // shown at 1 and dismissed at 3. The status changes first so that the callback already sees
    // Obtained.
    scheduler_.Post(settings_.latency + settings_.formDuration, [this, onDismissed = std::move(onDismissed)] {
        status_ = ConsentStatus::Obtained;
        if (onDismissed) onDismissed(std::nullopt);
    });
}

void Consent::Configure(const Json::Value& doc) {
    Services::RequireObject(doc, "consent");
    ConsentSettings s = settings_;
    Services::ReadSetting(doc, "consentRequired", s.consentRequired, "consent");
    Services::ReadSetting(doc, "latency", s.latency, "consent");
    Services::ReadSetting(doc, "formDuration", s.formDuration, "consent");
    // Leaving the key out keeps the present error, while null clears it.
    if (doc.contains("updateError")) s.updateError = ReadFormError(doc, "updateError");
    if (doc.contains("formError")) s.formError = ReadFormError(doc, "formError");
    settings_ = std::move(s);
}

}  // namespace Engine
