/*
 * Drives the advert code from its static entry points down to the scripted ad library, then checks
 * what the library was asked to do, what was logged and which answer came back. Scripted failures
 * are set before the load or show they are meant for, and results arrive as frames run, so the
 * order of script, request and wait matters in these tests. The library, its journal and the
 * reward event are reached through static calls, which is why many checks compare a count with one
 * taken just before the action.
 */
#include "platform/ads.h"
#include "platform/game_analytics.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "services/ads_controller.h"
#include "services/ads_manager.h"
#include "services/files_ads_manager.h"
#include "services/helpfull_ads_manager.h"
#include "services/offline_ads.h"
#include "services/rewarded_ads.h"
#include "support/advert_fixture.h"
#include "support/game_fixture.h"
#include "ui/daily_reward_system.h"
#include "ui/player_info_manager.h"

#include <optional>
#include <string>
#include <vector>

using Engine::Ads;
using Engine::AdUnit;
using Game::Character::PlayerInfoManager;

namespace {

// Supplies only its kind, so the 35 gems paid in the free gems test come from no code in this
// class.
class FreeGemsOffer : public HelpfulAds {
public:
    HelpfullAdsType HelpType() const override { return HelpfullAdsType::FreeGems; }
};

// Describes a load that fails. Passed to ScriptLoad, it affects one load: in the banner test the
// first load fails and the second, unscripted, succeeds.
Engine::AdLoadScript NoFill() {
    Engine::AdLoadScript s;
    s.fail = true;
    return s;
}

Engine::AdShowScript Outcome(Engine::AdShowOutcome outcome) {
    Engine::AdShowScript s;
    s.outcome = outcome;
    return s;
}

// Counts the journal's "show" entries for one advert type and placement. It is a running total, so
// a test takes it before a request and expects the same number, or one more, afterwards.
size_t AdEvents(const char* type, const std::string& placement) {
    size_t n = 0;
    for (const auto& e : Engine::GameAnalytics::Shared().Journal().Entries("AddAdEvent"))
        if (e["adType"] == type && e["placement"] == placement && e["action"] == "show") ++n;
    return n;
}

class AdsChainTest : public TestSupport::GameTest {
protected:
    // The container is left to each test, because some need to act before it exists, either to
    // script the first load or to check the calls made with no controller.
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        Make("Economy")->AddComponent<PlayerInfoManager>();
        FilesAdsManager::onRewardedAdCompleted().Add([this] { ++completions; });
    }

    // The advert container as the menu holds it.
    Engine::GameObject* MakeContainer() { return TestSupport::MakeAdvertContainer(*this, "test-key"); }
    // Initialised, with a banner, an interstitial and a video loaded.
    FilesAdsManager& Ready() {
        // The container must come first, since the manager instance is dereferenced below. Loads
        // are requested within the first 0.6 seconds and answered within one second more, so a
        // shorter wait could return before the adverts have arrived.
        MakeContainer();
        Seconds(1.6);
        return *FilesAdsManager::instance();
    }
    // Turns seconds into frames of 0.1, so 1.6 becomes 16 frames. Adding 0.5 rounds to the nearest
    // frame; without it, a product that lands a hair under a whole number would lose a frame in
    // the cast.
    void Seconds(double s) { Frames(static_cast<int>(s * 10 + 0.5), 0.1); }

    // Raised by the handler added in SetUp, once per completed reward whatever its placement.
    // Skipped and failed videos leave it alone.
    int completions = 0;
};

TEST_F(AdsChainTest, InitialisesOnceThenLoadsOneOfEachAndASecondContainerStaysOut) {
    MakeContainer();
    Ads& ads = Ads::Shared();
    auto init = ads.Journal().Entries("Init");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0]["appKey"], "test-key");
    EXPECT_EQ(init[0]["units"].size(), 3u);
    // Initialising does not load anything by itself: straight after Init the banner count is still
    // 0, and the loads show up in the next 0.6 seconds.
    EXPECT_EQ(ads.LoadCount(AdUnit::Banner), 0);
    Seconds(0.6);
    for (AdUnit unit : {AdUnit::Banner, AdUnit::Interstitial, AdUnit::RewardedVideo})
        EXPECT_EQ(ads.LoadCount(unit), 1) << Engine::ToString(unit);
    Seconds(1);
    EXPECT_TRUE(ads.BannerVisible());  // displayed on arrival

    // Held through a Ref, which reads as false once the object is destroyed, so the check after
    // the frame can be made without touching a dead object.
    Engine::Ref<Engine::GameObject> second = MakeContainer();
    Frame();
    EXPECT_FALSE(second);  // the later container destroyed itself
    EXPECT_EQ(ads.Journal().Count("Init"), 1u);
    ASSERT_NE(AdsController::Instance(), nullptr);  // the first one's, found again
    // A null callback is accepted here, as the result is read from the completion count. Two live
    // managers both handling the reward would give 2 instead of 1.
    AdsManager::ShowRewardAd(nullptr);
    Seconds(5.5);
    EXPECT_EQ(completions, 1);  // one handler per reward
}

// Follows the load count through the banner's states: 1 for the failed first load, 2 for the
// request that finds nothing, still 2 when a loaded banner is displayed, and 3 after the banner is
// destroyed.
TEST_F(AdsChainTest, BannerPaths) {
    Ads& ads = Ads::Shared();
    // Scripted before Ready, because the first banner load is requested while Ready waits.
    ads.ScriptLoad(AdUnit::Banner, NoFill());
    FilesAdsManager& files = Ready();
    // Load failure: logged with the library's text, nothing shown.
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Banner failed to load: No fill"));
    EXPECT_FALSE(files._isBannerAvailable);
    // Not loaded: a request only loads, and sends no show event.
    size_t shows = AdEvents("banner", "Shop");
    files.showBannerAd("Shop");
    EXPECT_EQ(ads.LoadCount(AdUnit::Banner), 2);
    EXPECT_EQ(AdEvents("banner", "Shop"), shows);
    Seconds(1.1);
    EXPECT_TRUE(files._isBannerAvailable);
    EXPECT_TRUE(ads.BannerVisible());
    // Loaded: displayed, one show event.
    ads.HideBanner();
    // The banner was hidden directly in the library, so the manager still counts it as available
    // and displays it again without a load.
    files.showBannerAd("Shop");
    EXPECT_TRUE(ads.BannerVisible());
    EXPECT_EQ(AdEvents("banner", "Shop"), shows + 1);
    // Destroyed: the next request loads again.
    files.destroyBannerAd();
    EXPECT_FALSE(files._isBannerAvailable);
    EXPECT_FALSE(ads.BannerVisible());
    files.showBannerAd("Shop");
    EXPECT_EQ(ads.LoadCount(AdUnit::Banner), 3);
}

// The same hide call is made twice and only the active scene differs. The second call, back in the
// starting scene, proves that the first was refused because of the scene and not because hiding
// does nothing.
TEST_F(AdsChainTest, AHideIsIgnoredInTheSceneOfBuildIndexThree) {
    Ready();
    Ads& ads = Ads::Shared();
    ASSERT_TRUE(ads.BannerVisible());
    Engine::Scene start = Engine::SceneManager::GetActiveScene();
    Engine::SceneManager::SetActiveScene(Rt().CreateScene("RaceCity", 3));
    AdsController::ShowBanner(false, AdNetworkType::ShowAllAvailableNetworks);
    EXPECT_TRUE(ads.BannerVisible());
    Engine::SceneManager::SetActiveScene(start);
    AdsController::ShowBanner(false, AdNetworkType::ShowAllAvailableNetworks);
    EXPECT_FALSE(ads.BannerVisible());
}

// Tracks one interstitial through close, show failure and no fill. Only the close brings a load by
// itself: the count goes to loads + 1 after it, stays there after the show failure, and reaches
// loads + 2 when the next request finds nothing ready.
TEST_F(AdsChainTest, InterstitialPaths) {
    Ads& ads = Ads::Shared();
    FilesAdsManager& files = Ready();
    // Ready: shown with one show event; closed: the next one loads.
    size_t shows = AdEvents("interstitial", "Metro");
    files.showInterstitialAd("Metro");
    EXPECT_EQ(ads.ShowCount(AdUnit::Interstitial, "Metro"), 1);
    EXPECT_EQ(AdEvents("interstitial", "Metro"), shows + 1);
    // Taken after the show and before the close, so the load that follows the close is the one
    // counted.
    int loads = ads.LoadCount(AdUnit::Interstitial);
    Seconds(5.1);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Interstitial closed"));
    EXPECT_EQ(ads.LoadCount(AdUnit::Interstitial), loads + 1);
    Seconds(1.1);
    ASSERT_TRUE(ads.IsInterstitialReady());
    // Show failure: logged with the library's text; nothing loads until asked.
    ads.ScriptShow(AdUnit::Interstitial, Outcome(Engine::AdShowOutcome::Fail));
    files.showInterstitialAd("Metro");
    Seconds(0.1);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Interstitial failed to show: Show failed"));
    EXPECT_EQ(ads.LoadCount(AdUnit::Interstitial), loads + 1);
    // No fill: a request with nothing ready only loads, and sends no event.
    ads.ScriptLoad(AdUnit::Interstitial, NoFill());
    shows = AdEvents("interstitial", "Metro");
    files.showInterstitialAd("Metro");
    EXPECT_EQ(ads.LoadCount(AdUnit::Interstitial), loads + 2);
    EXPECT_EQ(AdEvents("interstitial", "Metro"), shows);
    Seconds(1.1);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Interstitial failed to load: No fill"));
    EXPECT_FALSE(ads.IsInterstitialReady());
}

// The callback given to ShowRewardAd waits in a slot for its own video. Results grow to 1 with
// Finished, stay at 1 through the other placement's reward, then reach 2 with Skipped, 3 with the
// show failure and 4 with nothing ready. Completions stop at 2, since only the first two videos
// are rewarded.
TEST_F(AdsChainTest, RewardedPathsAndTheResultSlot) {
    Ads& ads = Ads::Shared();
    FilesAdsManager& files = Ready();
    EXPECT_TRUE(files._isRewardedAvailable);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Rewarded video available: true"));
    std::vector<AdsResult> results;
    auto record = [&](AdsResult r) { results.push_back(r); };

    // A reward: Finished, one completion event, one show event for "AdsControler".
    size_t shows = AdEvents("rewardedVideo", "AdsControler");
    AdsManager::ShowRewardAd(record);
    Seconds(5.1);
    EXPECT_EQ(results, std::vector<AdsResult>{AdsResult::Finished});
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(AdEvents("rewardedVideo", "AdsControler"), shows + 1);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "zarpo-log Rewarded Started"));
    Seconds(1.1);  // the next video, loaded after the close

    // Another request's reward never reaches the slot.
    files.showRewardedVideoAd("MoneyButton");
    Seconds(5.1);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(completions, 2);
    Seconds(1.1);

    // Closed before the reward: Skipped, no completion.
    ads.ScriptShow(AdUnit::RewardedVideo, Outcome(Engine::AdShowOutcome::Skip));
    AdsManager::ShowRewardAd(record);
    Seconds(5.1);
    EXPECT_EQ(results.back(), AdsResult::Skipped);
    EXPECT_EQ(completions, 2);
    Seconds(1.1);

    // Show failure: Failed once the library says so.
    ads.ScriptShow(AdUnit::RewardedVideo, Outcome(Engine::AdShowOutcome::Fail));
    AdsManager::ShowRewardAd(record);
    EXPECT_EQ(results.size(), 2u);  // told when the library answers
    Seconds(0.1);
    EXPECT_EQ(results.back(), AdsResult::Failed);
    // The failed show uses up the video, which sets up the next step: the following request finds
    // nothing ready.
    EXPECT_FALSE(files._isRewardedAvailable);

    // No fill: nothing ready, Failed at once and a load is asked for.
    ads.ScriptLoad(AdUnit::RewardedVideo, NoFill());
    int loads = ads.LoadCount(AdUnit::RewardedVideo);
    // No frame runs between this call and the checks, so the Failed answer has to arrive inside
    // the call itself, unlike the show failure above, which is answered a frame later.
    AdsManager::ShowRewardAd(record);
    EXPECT_EQ(results.size(), 4u);
    EXPECT_EQ(results.back(), AdsResult::Failed);
    EXPECT_EQ(ads.LoadCount(AdUnit::RewardedVideo), loads + 1);
    Seconds(1.1);
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Rewarded video available: false"));
    EXPECT_EQ(completions, 2);
}

// Rewards are played against combinations of offer and acceptance, and the gem balance is read
// after each. Payment needs both, plus at least one listener on the reward event.
TEST_F(AdsChainTest, FreeGemsArePaidOnceAndOnlyForAnAcceptedOffer) {
    Engine::GameObject* helpObject = Make("Helps");
    // The tree is built while inactive and switched on last, so the manager finds the offer
    // already beneath it when it becomes active.
    helpObject->SetActive(false);
    auto* offer = Make("FreeGems", &helpObject->transform())->AddComponent<FreeGemsOffer>();
    auto* help = helpObject->AddComponent<HelpfullAdsManager>();
    helpObject->SetActive(true);
    ASSERT_EQ(help->GetAdsByType(HelpfullAdsType::FreeGems), offer);
    FilesAdsManager& files = Ready();
    auto reward = [&] {
        files.showRewardedVideoAd("Help");
        Seconds(6.2);  // the video, then the next one loaded
    };
    struct Case {
        const char* what;
        bool offered, accepted;
        int gems;
    };
    // Order matters, because the balance and the offer carry over from row to row. The gems column
    // is the running balance, not the payment: 0, then 35, then 35 twice more as nothing further
    // is paid.
    const Case cases[] = {
        {"declined", true, false, 0},
        {"accepted", true, true, 35},
        {"accepted, a second reward", false, true, 35},  // the offer was cleared by the first
        {"no offer", false, false, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.offered) help->lastHelpfulAds = offer;
        help->helpAccepted = c.accepted;
        reward();
        EXPECT_EQ(PlayerInfoManager::Gems(), c.gems);
    }
    EXPECT_EQ(completions, 4);
    // With no listener nothing is paid, the free gems included.
    FilesAdsManager::onRewardedAdCompleted().Clear();
    // Offer and acceptance are set exactly as in the paying row, so the empty listener list is the
    // only difference. The balance stays at 35 and the offer is kept rather than cleared.
    help->lastHelpfulAds = offer;
    help->helpAccepted = true;
    reward();
    EXPECT_EQ(PlayerInfoManager::Gems(), 35);
    EXPECT_EQ(help->lastHelpfulAds.Get(), offer);
}

// Expects two library calls, one for the pause and one for the resume. A second manager forwarding
// them as well would make four.
TEST_F(AdsChainTest, PauseReachesTheLibraryFromTheOneManager) {
    Ready();
    Rt().SetApplicationPause(true);
    EXPECT_TRUE(Ads::Shared().Paused());
    Rt().SetApplicationPause(false);
    EXPECT_FALSE(Ads::Shared().Paused());
    EXPECT_EQ(Ads::Shared().Journal().Count("OnApplicationPause"), 2u);
}

// The base height goes by steps: 90 above 720, 50 from 401 to 720, and 33 at 400 or less. It is
// then divided by the canvas scale.
TEST_F(AdsChainTest, BannerBaseSizeFollowsTheScreenHeight) {
    struct Case {
        int height;
        float base;
    };
    const Case cases[] = {{1080, 90}, {721, 90}, {720, 50}, {401, 50}, {400, 33}};
    Engine::Storage::SetScreenDpi(160);
    for (const auto& c : cases) {
        Engine::Storage::SetScreenSize(1920, c.height);
        Engine::GameObject* facade = Make("Facade");
        auto* strip = Make("Banner", &facade->transform())->AddComponent<Engine::RectTransform>();
        auto* ads = facade->AddComponent<AdsManager>();
        ads->BannerPanel = strip;
        ads->UpdateBannerSize();
        // For 1920 by 1080 this is 3000 / 3000 = 1, so the strip is 90 high. For a height of 720
        // it is 0.88, so the base of 50 becomes about 56.8.
        float scale = (1920.0f + static_cast<float>(c.height)) / 3000.0f;
        EXPECT_FLOAT_EQ(strip->SizeDelta().y, c.base / scale) << c.height;
        EXPECT_EQ(strip->SizeDelta().x, 0);
        Engine::DestroyImmediate(facade);
    }
    // A density of 320 halves r and doubles the density ratio.
    Engine::Storage::SetScreenDpi(320);
    Engine::Storage::SetScreenSize(1920, 1080);
    Engine::GameObject* facade = Make("Facade");
    auto* strip = Make("Banner", &facade->transform())->AddComponent<Engine::RectTransform>();
    auto* ads = facade->AddComponent<AdsManager>();
    ads->BannerPanel = strip;
    Frame();  // the start takes the density
    ads->UpdateBannerSize();
    // At this density the height of 1080 counts as 540, which falls in the 50 step; doubling gives
    // 100, and the scale is 1.
    EXPECT_FLOAT_EQ(strip->SizeDelta().y, 50 * 2 / (3000.0f / 3000.0f));
}

// Enabling the facade hides the banner at once. Half a second later it comes back, unless a daily
// reward is waiting and its calendar exists; then it stays hidden until the reward panel has been
// shown.
TEST_F(AdsChainTest, TheFacadeHidesAtEnableAndDecidesHalfASecondLater) {
    Ready();
    Ads& ads = Ads::Shared();
    ASSERT_TRUE(ads.BannerVisible());
    struct Case {
        const char* what;
        bool rewardWaiting, calendar;
        // Only the sign is read: a positive value means the banner is back after 0.7 seconds, and
        // -1 means the timer alone does not bring it back.
        double decidedBy;
    };
    const Case cases[] = {
        {"no daily reward", false, false, 0.5},
        {"a waiting reward and no calendar", true, false, 0.5},
        {"a waiting reward and its calendar", true, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DailyRewardSystem::DailyRewardAvailable() = c.rewardWaiting;
        DailyRewardSystem* calendar = c.calendar ? Make("Calendar")->AddComponent<DailyRewardSystem>() : nullptr;
        Engine::GameObject* facade = Make("Facade");
        facade->SetActive(false);
        // Set while the object is inactive, so the flag is already in place when activation runs
        // the enabling code.
        facade->AddComponent<AdsManager>()->ActiveOnAwake = true;
        facade->SetActive(true);
        EXPECT_FALSE(ads.BannerVisible());
        Seconds(0.4);
        EXPECT_FALSE(ads.BannerVisible());
        Seconds(0.3);
        EXPECT_EQ(ads.BannerVisible(), c.decidedBy > 0);
        if (calendar) {
            calendar->RewardPanelShown = true;
            Frame();
            EXPECT_TRUE(ads.BannerVisible());
            Engine::DestroyImmediate(calendar->GetGameObject());
        }
        EXPECT_TRUE(AdsManager::BannerEnabled());
        Engine::DestroyImmediate(facade);
    }
}

// The first half runs with no container, so there is no controller. The two fullscreen overloads
// log different numbers, which shows which one ran, and a reward request is still answered, with
// Failed, so its caller is not left waiting.
TEST_F(AdsChainTest, FacadeCallsWithoutAControllerDoNothing) {
    std::vector<AdsResult> results;
    AdsManager::ShowFullscreenAd("Quest");
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Warning, "aaaInterstitial null 2"));
    AdsManager::ShowFullscreenAd([](AdsResult) {});
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Warning, "aaaInterstitial null 1"));
    EXPECT_FALSE(AdsManager::IsRewardReady());
    AdsManager::ShowRewardAd([&](AdsResult r) { results.push_back(r); });
    EXPECT_EQ(results, std::vector<AdsResult>{AdsResult::Failed});

    // With a controller the readiness is true whatever the library holds.
    MakeContainer();
    EXPECT_TRUE(AdsManager::IsRewardReady());
    EXPECT_FALSE(Ads::Shared().IsRewardedVideoAvailable());
    AdsManager::ShowFullscreenAd("Quest");
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Enetr in Show full Screen Ad function"));
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Warning, "aaaInterstitial req 2"));
    Engine::GameObject* button = Make("Button");
    button->AddComponent<RewardedAds>()->Click();
    // No frame has run since the container was made, so its own first loads are still to come and
    // this one belongs to the click.
    EXPECT_EQ(Ads::Shared().LoadCount(AdUnit::RewardedVideo), 1);  // nothing ready yet: a load
}

TEST_F(AdsChainTest, HouseFullscreenShowsItsCloseButtonAfterFiveRealSeconds) {
    Engine::GameObject* parent = Make("House");
    Engine::GameObject* view = Make("Fullscreen", &parent->transform());
    Engine::GameObject* close = Make("Close", &view->transform());
    auto* house = view->AddComponent<ExternalLinkFullscreen>();
    house->CloseButton = close;
    house->ExternalLink = "https://example.org/game";
    // Switching the parent off means ShowAd must activate it as well as the view; otherwise the
    // view would not be active in the hierarchy.
    parent->SetActive(false);
    std::optional<AdsResult> result;
    house->ShowAd([&](AdsResult r) { result = r; });
    EXPECT_TRUE(view->ActiveInHierarchy());
    Engine::Time::SetTimeScale(0);  // paused: real time still runs
    Seconds(4.9);
    EXPECT_FALSE(close->ActiveSelf());
    Seconds(0.2);
    EXPECT_TRUE(close->ActiveSelf());
    house->Click();
    EXPECT_EQ(Engine::Application::OpenedURLs().back(), "https://example.org/game");
    // Following the link does not end the advert. Closing it hides the view and reports Skipped.
    house->CloseButtonClick();
    EXPECT_FALSE(view->ActiveSelf());
    EXPECT_EQ(result, AdsResult::Skipped);
    Engine::Time::SetTimeScale(1);
}

// Portrait and LandscapeLeft each select their picture, while LandscapeRight leaves the current
// one in place. Testing it straight after Portrait makes that visible, as the portrait picture
// must remain.
TEST_F(AdsChainTest, HouseBannerPictureFollowsTheOrientation) {
    auto land = std::make_unique<Engine::Sprite>();
    auto port = std::make_unique<Engine::Sprite>();
    Engine::GameObject* go = Make("HouseBanner");
    auto* picture = go->AddComponent<Engine::Image>();
    auto* banner = go->AddComponent<OfflineAdsBanner>();
    banner->Land = land.get();
    banner->Port = port.get();
    banner->SetOrientation(Engine::ScreenOrientation::Portrait);
    EXPECT_EQ(picture->GetSprite(), port.get());
    banner->SetOrientation(Engine::ScreenOrientation::LandscapeRight);  // no change
    EXPECT_EQ(picture->GetSprite(), port.get());
    banner->SetOrientation(Engine::ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(picture->GetSprite(), land.get());
}

}  // namespace
