/*
 * Plays help offers from the question to the answer: an offer opens the yes/no panel, yes starts a
 * rewarded video, and the video's outcome decides whether the help is granted and what the caller
 * is told. The fixture builds the helps, the panel and the advert container, and collects the
 * replies in one list, so a test can check both their values and that each offer is answered once.
 * Scripts for a failing video must be set before yes is clicked, because the click requests the
 * show.
 */
#include "platform/ads.h"
#include "services/ads_controller.h"
#include "services/files_ads_manager.h"
#include "services/helpfull_ads_manager.h"
#include "support/advert_fixture.h"
#include "support/game_fixture.h"
#include "ui/player_info_manager.h"
#include "ui/universal_yes_no_panel.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using Engine::Ads;
using Engine::AdShowOutcome;
using Engine::AdUnit;
using Game::Character::PlayerInfoManager;
using Game::UI::UniversalYesNoPanel;

namespace {

// A help that counts its grants.
class CountedHelp : public HelpfulAds {
public:
    // Set per instance, so one class can stand for both the stamina and the ammo help.
    HelpfullAdsType kind = HelpfullAdsType::Stamina;
    int granted = 0;
    HelpfullAdsType HelpType() const override { return kind; }
    void HelpAccepted() override { ++granted; }
};

class HelpOffersTest : public TestSupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        Make("Economy")->AddComponent<PlayerInfoManager>();
        TestSupport::MakeAdvertContainer(*this);
        // The handler does nothing, but it has to be there: free gems are not paid when the reward
        // event has no listener.
        FilesAdsManager::onRewardedAdCompleted().Add([] {});  // some payer listens
        Engine::GameObject* content = Make("Dialog");
        panel = Make("YesNo")->AddComponent<UniversalYesNoPanel>();
        panel->Content = content;

        Engine::GameObject* helpObject = Make("Helps");
        // Kept inactive until the helps, their kinds and the cooldown length are set, so the
        // manager starts with all of them in place.
        helpObject->SetActive(false);
        stamina = Make("Stamina", &helpObject->transform())->AddComponent<CountedHelp>();
        stamina->Message = "Catch your breath?";
        ammo = Make("Ammo", &helpObject->transform())->AddComponent<CountedHelp>();
        ammo->kind = HelpfullAdsType::Ammo;
        gems = Make("Gems", &helpObject->transform())->AddComponent<MoneyAds>();
        gems->AdsType = HelpfullAdsType::FreeGems;
        gems->ByGems = true;
        help = helpObject->AddComponent<HelpfullAdsManager>();
        help->HelpTimerLength = 30;
        helpObject->SetActive(true);
        Seconds(1.6);  // a video loaded
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 10 + 0.5), 0.1); }
    // Long enough for a video to run and close and for the next one to load, so a following
    // request has something to show.
    void Play() { Seconds(6.2); }
    void Offer(HelpfullAdsType kind) {
        // Appends instead of overwriting, so a second callback for the same offer would show up as
        // an extra entry.
        help->OfferAssistance(kind, [this](bool granted) { answers.push_back(granted); });
    }
    void Script(AdShowOutcome outcome) {
        Engine::AdShowScript s;
        s.outcome = outcome;
        Ads::Shared().ScriptShow(AdUnit::RewardedVideo, s);
    }

    UniversalYesNoPanel* panel = nullptr;
    CountedHelp* stamina = nullptr;
    CountedHelp* ammo = nullptr;
    MoneyAds* gems = nullptr;
    HelpfullAdsManager* help = nullptr;
    std::vector<bool> answers;
};

// Acceptance alone grants nothing: the flag is set by the click, and the grant and the single true
// reply follow once the video is rewarded.
TEST_F(HelpOffersTest, AnAcceptedHelpIsGrantedOnItsOwnRewardAndReportedOnce) {
    EXPECT_TRUE(help->IsReady());
    Offer(HelpfullAdsType::Stamina);
    EXPECT_TRUE(panel->Shown());
    EXPECT_FALSE(panel->HeaderContent);  // no header row asked for
    panel->YesClick();
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "zarpo-log choosen: True"));
    EXPECT_TRUE(help->helpAccepted);
    Play();
    EXPECT_EQ(stamina->granted, 1);
    EXPECT_EQ(answers, std::vector<bool>{true});
    // A later reward of another placement grants nothing and calls nobody.
    FilesAdsManager::instance()->showRewardedVideoAd("FreeMoney");
    Play();
    EXPECT_EQ(stamina->granted, 1);
    EXPECT_EQ(answers.size(), 1u);
}

// Each case must end in one false reply and a cleared acceptance. The clearing matters because a
// reward from another placement could otherwise grant the abandoned help.
TEST_F(HelpOffersTest, EveryWayAnAcceptedVideoFailsCallsBackFalseAndNoLateRewardGrantsIt) {
    struct Case {
        const char* what;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"closed early", [&] { Script(AdShowOutcome::Skip); }},
        {"show fails", [&] { Script(AdShowOutcome::Fail); }},
        {"nothing to show",
         [&] {
             Engine::AdLoadScript fail;
             fail.fail = true;
             Ads::Shared().ScriptLoad(AdUnit::RewardedVideo, fail);
             // The load that follows this video's close receives the scripted failure, so nothing
             // is ready when the help is accepted. Playing it before the offer keeps its reward
             // apart from the help under test.
             FilesAdsManager::instance()->showRewardedVideoAd("Drain");  // spends the loaded video
             Play();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        // One second more than the 30 set in the fixture. Without the wait, the offer from the
        // case before would still hold the cooldown and the panel would not open.
        Seconds(31);  // past the cooldown
        c.script();
        Offer(HelpfullAdsType::Stamina);
        panel->YesClick();
        Play();
        EXPECT_EQ(answers, std::vector<bool>{false});
        EXPECT_FALSE(help->helpAccepted);
        FilesAdsManager::instance()->showRewardedVideoAd("FreeMoney");  // a late reward
        Play();
        EXPECT_EQ(stamina->granted, 0);
        EXPECT_EQ(answers.size(), 1u);
    }
}

// The two false replies have different sources: the first is the player's no, the second comes at
// once from the cooldown without the panel opening. Ammo is then offered in that same cooldown and
// is still shown and granted.
TEST_F(HelpOffersTest, BothAnswersStartTheCooldownWhichAmmoIgnores) {
    Offer(HelpfullAdsType::Stamina);
    panel->NoClick();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "zarpo-log choosen: False"));
    EXPECT_FALSE(help->IsReady());
    Offer(HelpfullAdsType::Stamina);
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "zarpo-log help not ready"));
    EXPECT_FALSE(panel->Shown());

    Offer(HelpfullAdsType::Ammo);  // shown during the cooldown
    EXPECT_TRUE(panel->Shown());
    panel->YesClick();
    Play();
    EXPECT_EQ(ammo->granted, 1);
    EXPECT_EQ(answers.back(), true);

    // Ready again strictly after the cooldown, on game time.
    help->lastHelpTime = Engine::Time::TimeSinceStart();
    help->HelpTimerLength = 0;
    EXPECT_FALSE(help->IsReady());
    Seconds(0.1);
    EXPECT_TRUE(help->IsReady());
}

// The payment comes from the manager's fixed reward of 35, and the stored offer is cleared with
// it, so a later reward has no offer left to pay for.
TEST_F(HelpOffersTest, AFreeGemsHelpPaysThirtyFiveGemsOnceAndCallsBackTrue) {
    Offer(HelpfullAdsType::FreeGems);
    panel->YesClick();
    Play();
    EXPECT_EQ(PlayerInfoManager::Gems(), FilesAdsManager::FreeGemsReward);  // not its AddedMoney
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(help->lastHelpfulAds.Get(), nullptr);
}

// The fixture registers stamina, ammo and free gems, so Heal has no help to find. That case
// throws, whereas a missing panel is answered with false through the callback.
TEST_F(HelpOffersTest, AKindWithoutItsHelpThrowsAndNoPanelAnswersFalse) {
    try {
        Offer(HelpfullAdsType::Heal);
        // FAIL returns from the test body instead of throwing, so the handler below does not
        // swallow it.
        FAIL() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "HelpfullAds for Heal type not found!");
    }
    Engine::Destroy(&panel->gameObject());
    // Lets the requested destruction take effect before the next offer looks for the panel.
    Frame();
    Offer(HelpfullAdsType::Stamina);
    EXPECT_EQ(answers, std::vector<bool>{false});
}

}  // namespace
