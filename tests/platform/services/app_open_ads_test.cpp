/*
 * Checks on which thread and in which order app-open advert events arrive, then runs the consent
 * update and form from scripted settings. A load falls due on the ServiceLoop clock and moves to
 * the library's own thread; with the main-thread option on, its result is posted back to the loop,
 * hence the repeated pump, WaitIdle, pump. With the option off the callback stays on the library
 * thread, and WaitIdle must come before the test reads what it wrote. The consent flow asks for
 * the form from inside the update callback.
 */
#include "platform/app_open_ads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Engine;

namespace {

// The two vectors run in parallel: threads[i] is the thread that noted names[i]. The mutex covers
// writes from the library thread; the tests read the vectors without it, after WaitIdle or a pump.
struct ThreadLog {
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::thread::id> threads;
    void Note(std::string name) {
        std::lock_guard lock(mutex);
        names.push_back(std::move(name));
        threads.push_back(std::this_thread::get_id());
    }
};

// The handlers hold a reference to log, so it must outlive any event the advert can still raise.
void Watch(AppOpenAd& ad, ThreadLog& log) {
    ad.onPaid.Add([&](const AdValue& v) { log.Note("paid " + std::to_string(v.valueMicros) + " " + v.currencyCode); });
    ad.onImpressionRecorded.Add([&] { log.Note("impression"); });
    ad.onFullScreenContentOpened.Add([&] { log.Note("opened"); });
    ad.onClicked.Add([&] { log.Note("clicked"); });
    ad.onFullScreenContentClosed.Add([&] { log.Note("closed"); });
    ad.onFullScreenContentFailed.Add([&](const AppOpenAdError& e) { log.Note("failed " + e.message); });
}

}  // namespace

TEST(AppOpenAds, OnTheMainThreadOptionEventsRunOnThePumpingThread) {
    ServiceLoop loop;
    AppOpenAds library(loop);
    ThreadLog log;
    std::shared_ptr<AppOpenAd> ad;
    library.Load("unit-1", AppOpenOrientation::LandscapeLeft, AdRequest{},
                 [&](std::shared_ptr<AppOpenAd> loaded, const std::optional<AppOpenAdError>& error) {
                     ad = loaded;
                     log.Note(error ? "load failed" : "loaded");
                 });
    loop.Pump(1.0);      // due: handed to the library thread
    library.WaitIdle();  // which posts it back to the loop
    // The library thread has finished, yet nothing is logged: the callback now sits in the loop
    // and needs another Pump to run.
    EXPECT_TRUE(log.names.empty());
    loop.Pump(1.0);
    ASSERT_EQ(log.names, std::vector<std::string>{"loaded"});
    ASSERT_TRUE(ad);
    Watch(*ad, log);
    library.ScriptShow({false, true, {}, 3.0});
    ad->Show();
    // Each pass pumps to hand over due work, waits for the library thread, then pumps again at the
    // same time to run what was posted back. Without the second pump the events would still be
    // queued when the log is compared.
    for (double t : {1.0, 4.0}) {
        loop.Pump(t);
        library.WaitIdle();
        loop.Pump(t);
    }
    EXPECT_EQ(log.names,
              (std::vector<std::string>{"loaded", "paid 1000 USD", "impression", "opened", "clicked", "closed"}));
    for (auto id : log.threads) EXPECT_EQ(id, std::this_thread::get_id());
    ad->Show();  // an app-open advert shows once
    loop.Pump(5);
    library.WaitIdle();
    loop.Pump(5);
    // The refusal arrives as a failure event, not as an exception from Show, so it takes the same
    // pump, wait, pump route as the other events.
    EXPECT_EQ(log.names.back(), "failed The ad has already been shown.");
}

TEST(AppOpenAds, WithTheOptionOffCallbacksRunOnTheLibraryThread) {
    ServiceLoop loop;
    AppOpenAds library(loop);
    // Set before Load, so that the load callback and the app state event below both run on the
    // library thread.
    library.SetRaiseEventsOnMainThread(false);
    ThreadLog log;
    std::shared_ptr<AppOpenAd> ad;
    library.onAppStateChanged.Add([&](AppState s) { log.Note(ToString(s)); });
    // The load is scripted to fail with "No fill." at 0.5, so the single Pump(0.5) further down
    // just reaches it.
    library.ScriptLoad({true, {3, "No fill."}, 0.5});
    library.Load("unit-1", AppOpenOrientation::LandscapeLeft, AdRequest{},
                 [&](std::shared_ptr<AppOpenAd> loaded, const std::optional<AppOpenAdError>& error) {
                     ad = loaded;  // read only after WaitIdle below
                     log.Note(error ? "load failed: " + error->message : "loaded");
                 });
    library.SimulateAppState(AppState::Background);
    loop.Pump(0.5);
    library.WaitIdle();
    // "Background" comes first because the load, though requested earlier, is not due until the
    // clock reaches 0.5.
    EXPECT_EQ(log.names, (std::vector<std::string>{"Background", "load failed: No fill."}));
    for (auto id : log.threads) {
        EXPECT_EQ(id, library.LibraryThreadId());
        EXPECT_NE(id, std::this_thread::get_id());
    }
    EXPECT_FALSE(ad);
    // Nothing is left in the loop, since with the option off the result is not posted back to it.
    EXPECT_EQ(loop.PendingCount(), 0u);
}

TEST(AppOpenAds, ALibraryGoneBeforeDeliveryCallsNothing) {
    ServiceLoop loop;
    bool called = false;
    {
        // The inner scope destroys the library while its load is still queued in the loop, which
        // lives on. The later Pump passes the due time and must not reach the callback.
        AppOpenAds library(loop);
        library.Load("unit", AppOpenOrientation::LandscapeLeft, AdRequest{},
                     [&](std::shared_ptr<AppOpenAd>, const std::optional<AppOpenAdError>&) { called = true; });
    }
    loop.Pump(10);
    EXPECT_FALSE(called);
}

TEST(Consent, UpdateThenFormByScript) {
    // Each case pairs a settings text with the log and form count it should lead to. In "not
    // required" the form step still reports success although no form is shown.
    struct Case {
        const char* name;
        const char* settings;
        std::vector<std::string> expected;
        int formsShown;
    };
    const std::vector<Case> cases = {
        {"required", R"({"consentRequired": true})", {"update ok", "form ok"}, 1},
        {"not required", R"({"consentRequired": false})", {"update ok", "form ok"}, 0},
        {"update error", R"({"updateError": "offline"})", {"update error offline"}, 0},
        {"form error",
         R"({"consentRequired": true, "formError": "form unavailable"})",
         {"update ok", "form error form unavailable"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceLoop loop;
        Consent consent(loop);
        consent.Configure(Json::Parse(c.settings));
        std::vector<std::string> log;
        ConsentRequestParameters params;
        params.consentDebugSettings.debugGeography = DebugGeography::Eea;
        params.consentDebugSettings.testDeviceHashedIds = {"0123456789ABCDEF0123456789ABCDEF"};
        consent.Update(params, [&](const std::optional<FormError>& e) {
            log.push_back(e ? "update error " + e->message : "update ok");
            // A failed update ends the flow here, so the "update error" case logs one entry and
            // asks for no form.
            if (e) return;
            consent.LoadAndShowConsentFormIfRequired([&](const std::optional<FormError>& fe) {
                log.push_back(fe ? "form error " + fe->message : "form ok");
            });
        });
        // Pumps in small steps because the form request is made inside the update callback, and
        // work posted during one pump waits for a later one.
        for (double t = 0; t <= 5; t += 0.1) loop.Pump(t);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(consent.FormsShown(), c.formsShown);
        auto update = consent.Journal().Entries("Update").at(0);
        EXPECT_EQ(update["debugGeography"], "EEA");
        EXPECT_EQ(update["tagForUnderAgeOfConsent"], false);
        // The journal may record the debug geography but not the device id. Searching for the
        // first 16 of its 32 characters also catches an entry that holds just half of it.
        EXPECT_EQ(Json::Dump(update).find("0123456789ABCDEF"), std::string::npos);
    }
}
