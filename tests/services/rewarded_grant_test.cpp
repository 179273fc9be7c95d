/*
 * Checks that a rewarded video pays the button that asked for it, once, and nobody else. A press
 * arms the grant and stores the button's code in the preferences; when the video has played out,
 * the matching payer adds to the balance and the code goes back to Nothing. The tests press
 * buttons, step time and compare running balances. Showing a video directly through
 * FilesAdsManager stores no code, so it serves as a probe for a leftover one that would be paid by
 * mistake.
 */
#include "services/rewarded_grant.h"
#include "core/base_profile.h"
#include "platform/ads.h"
#include "platform/storage.h"
#include "services/ads_controller.h"
#include "services/files_ads_manager.h"
#include "services/free_money.h"
#include "support/advert_fixture.h"
#include "support/game_fixture.h"
#include "ui/chest_box.h"
#include "ui/player_info_manager.h"

#include <string>

using Engine::Ads;
using Engine::AdShowOutcome;
using Engine::AdUnit;
using Engine::Preferences;
using Game::Character::PlayerInfoManager;

namespace {

class RewardedGrantTest : public TestSupport::GameTest {
protected:
    // The base set-up creates the runtime that Boot needs, so it runs first. Boot is kept apart
    // because a test that restarts the runtime has to build these objects again.
    void SetUp() override {
        GameTest::SetUp();
        Boot();
    }
    // The start-up objects of a run: save store, economy, advert chain.
    void Boot() {
        MakeSaveStore();
        Make("Economy")->AddComponent<PlayerInfoManager>();
        TestSupport::MakeAdvertContainer(*this);
        Seconds(1.6);  // initialised, a video loaded
    }
    // Steps of 0.1 s; adding 0.5 rounds to the nearest frame, so 6.2 s becomes 62 frames even if
    // the product falls just short of 62.
    void Seconds(double s) { Frames(static_cast<int>(s * 10 + 0.5), 0.1); }
    // The video plays out, and the next one loads.
    void Play() { Seconds(6.2); }
    template <class T>
    T* Button(const std::string& name) {
        return Make(name)->AddComponent<T>();
    }
    static int Money() { return PlayerInfoManager::Money(); }
    static int Gems() { return PlayerInfoManager::Gems(); }
};

TEST_F(RewardedGrantTest, EachButtonIsPaidOnceForItsOwnVideo) {
    auto* money = Button<FreeMoney>("FreeMoney");
    auto* gems = Button<FreeGems>("FreeGems");
    auto* manager = Button<FreeMoneyManager>("MoneyManager");
    EXPECT_EQ(RewardedGrant::Stored(), 0);  // missing reads 0

    struct Case {
        const char* what;
        std::function<void()> press;
        // Running totals after the press, not single rewards: 35 gems on top of 100 give 135, and
        // the manager's 25 make 160.
        int money, gems;
    };
    const Case cases[] = {
        {"free money", [&] { money->GiveMoney(); }, 100, 0},
        {"free gems", [&] { gems->GiveGems(); }, 100, 100},
        {"35 gems", [&] { gems->GiveGems35(); }, 100, 135},
        {"manager gems", [&] { manager->GiveFreeGems(); }, 100, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.press();
        // Checked before any frame runs, so arming happens within the press itself.
        EXPECT_TRUE(RewardedGrant::Armed());
        Play();
        EXPECT_EQ(Money(), c.money);
        EXPECT_EQ(Gems(), c.gems);
        EXPECT_EQ(RewardedGrant::Stored(), RewardedGrant::Nothing);
        EXPECT_FALSE(RewardedGrant::Armed());
    }
    EXPECT_TRUE(ChestBox::once());
    // Paid values reach the save file, below the economy's save threshold too.
    EXPECT_EQ(Game::GlobalComponent::BaseProfile::ResolveValue<int32_t>(
                  PlayerInfoManager::KeyOf(Game::Character::PlayerInfoType::Money), 0),
              100);
}

TEST_F(RewardedGrantTest, ACodeWhoseVideoNeverPlayedIsPaidByNoLaterVideo) {
    auto* money = Button<FreeMoney>("FreeMoney");
    Ads& ads = Ads::Shared();
    // Each script prepares one way for the next video to fail, and the press that follows runs
    // into it.
    struct Case {
        const char* what;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"nothing to show",
         [&] {
             // The failing load is scripted before the ready video is spent, so the reload finds
             // nothing and the press has no video to show.
             Engine::AdLoadScript fail;
             fail.fail = true;
             ads.ScriptLoad(AdUnit::RewardedVideo, fail);
             FilesAdsManager::instance()->showRewardedVideoAd("Drain");  // spends the loaded video
             Play();
         }},
        {"show fails",
         [&] {
             Engine::AdShowScript s;
             s.outcome = AdShowOutcome::Fail;
             ads.ScriptShow(AdUnit::RewardedVideo, s);
         }},
        {"closed early",
         [&] {
             Engine::AdShowScript s;
             s.outcome = AdShowOutcome::Skip;
             ads.ScriptShow(AdUnit::RewardedVideo, s);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.script();
        money->GiveMoney();
        Play();
        EXPECT_EQ(RewardedGrant::Stored(), RewardedGrant::Nothing);
        // Another placement's video, with no code of its own, pays nothing.
        FilesAdsManager::instance()->showRewardedVideoAd("Rope");
        Play();
        // The balance carries over between cases, so a late payment from an earlier one would show
        // here too.
        EXPECT_EQ(Money(), 0);
    }
}

TEST_F(RewardedGrantTest, OfPayersSharingACodeTheRequesterPaysAndADisabledOneGetsNothing) {
    auto* first = Button<FreeGems>("First");
    auto* second = Button<FreeGems>("Second");
    first->GiveGems();
    Play();
    // Both buttons listen for the same code; 200 here would mean that each had paid.
    EXPECT_EQ(Gems(), 100);  // the second read 5 after the first paid
    second->GiveGems();
    Play();
    EXPECT_EQ(Gems(), 200);  // the requester pays, not the first listener

    first->gameObject().SetActive(false);
    // The method is called directly, so the request goes out although the object is inactive. Its
    // code is cleared without payment.
    first->GiveGems();
    Play();
    EXPECT_EQ(Gems(), 200);
    EXPECT_EQ(RewardedGrant::Stored(), RewardedGrant::Nothing);
    // Active again, the button could now pay a code left behind, which the unrelated video would
    // reveal.
    first->gameObject().SetActive(true);
    FilesAdsManager::instance()->showRewardedVideoAd("Rope");
    Play();
    EXPECT_EQ(Gems(), 200);
}

TEST_F(RewardedGrantTest, AKillDuringTheVideoLeavesACodeThatNoVideoPays) {
    Button<FreeMoney>("FreeMoney")->GiveMoney();
    Seconds(1);
    EXPECT_EQ(Preferences::GetInt("RewardNo"), FreeMoney::Code);
    // The preferences are opened by the fixture and not by the runtime, so the stored code
    // survives the restart as it would a real kill.
    RestartRuntime();  // killed while the video plays
    Boot();
    // The payer exists before the unrelated video plays, so a missing payment is not due to a
    // missing listener.
    auto* money = Button<FreeMoney>("FreeMoney");
    FilesAdsManager::instance()->showRewardedVideoAd("Rope");
    Play();
    EXPECT_EQ(Money(), 0);
    // The stored code alone pays nothing and stays until a new request replaces it.
    EXPECT_EQ(RewardedGrant::Stored(), FreeMoney::Code);
    money->GiveMoney();
    Play();
    // One reward, not two: the interrupted request is not made good.
    EXPECT_EQ(Money(), 100);
}

}  // namespace
