// The game scene's death manager: the kill key kills the hero, who is put
// back at the hospital under the death panel and whose death is reported
// once; a police officer's bullet sends him to the police point even though
// the clearing of the area has pooled the officer by then.
#include "ai/base_status_npc.h"
#include "core/pool_manager.h"
#include "platform/ads.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "player/dont_go_through_things.h"
#include "player/player.h"
#include "player/player_die_manager.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "player/surface_sensor.h"
#include "quests/game_event_manager.h"
#include "support/game_fixture.h"
#include "ui/menu_panel_manager.h"
#include "ui/universal_yes_no_panel.h"

#include <string>
#include <vector>

namespace {

using DethType = PlayerDieManager::DethType;

class DeathContent : public TestSupport::BundledHeroTest {
protected:
    void SetUp() override {
        BundledHeroTest::SetUp();
        StartGame();
        deaths = PlayerDieManager::Instance();
        ASSERT_TRUE(deaths);
        Game::GlobalComponent::Qwest::GameEventManager::Instance().PlayerDeadEvent.Add(
            [this](DethType t) { reported.push_back(t); });
        deaths->PlayerDiedEvent.Add([this](float) { ++died; });
    }
    // Plays until the death type is reported; answers the offer with no.
    void UntilReported() {
        auto* panel = Game::UI::UniversalYesNoPanel::Instance();
        ASSERT_TRUE(panel);
        for (int i = 0; i < 600 && reported.empty(); ++i) {
            Frame(0.02);
            if (!offered && panel->Content && panel->Content->ActiveSelf()) {
                offered = true;
                EXPECT_FALSE(hero->Dead) << "the hero is back before the offer shows";
                answered = AdvertCalls();
                panel->NoClick();
            }
        }
    }
    // The advert library's calls since entry `from` of its journal.
    static std::string AdvertCallsSince(size_t from) {
        std::string calls;
        const std::vector<Engine::Json::Value> entries = Engine::Ads::Shared().Journal().Entries();
        for (size_t i = from; i < entries.size(); ++i)
            calls += entries[i].value("call", std::string()) + " " + entries[i].value("placement", std::string()) + ";";
        return calls;
    }
    static size_t AdvertCalls() { return Engine::Ads::Shared().Journal().Entries().size(); }
    float DistanceTo(const Engine::Ref<Engine::GameObject>& place) const {
        return (hero->transform().Position() - place->transform().Position()).Magnitude();
    }

    PlayerDieManager* deaths = nullptr;
    std::vector<DethType> reported;
    int died = 0;
    bool offered = false;
    size_t answered = 0;
};

TEST_F(DeathContent, TheKillKeyKillsTheHeroWhoIsPutBackAtTheHospitalUnderTheDeathPanel) {
    ASSERT_TRUE(deaths->HospitalRessurectPoint);
    EXPECT_EQ(deaths->Ports.size(), 2u);
    Game::UI::MenuPanelManager* hud = deaths->Links.MenuManager.Get();
    Engine::Animator* deadPanel = deaths->Links.DeadPanel.Get();
    ASSERT_TRUE(hud && deadPanel);
    Engine::Animator* gamePanel = hud->GetCurrentPanel();
    ASSERT_TRUE(gamePanel);

    Engine::GameObject* getIn = PlayerInteractionsManager::Instance()->GetInVehicleButton.Get();
    ASSERT_TRUE(getIn);
    getIn->SetActive(true);
    // The ledge stands between here and the hospital: the way back is no
    // move for the tunnelling guard to undo.
    hero->transform().SetPosition({-12, 0, 12});
    hero->GetComponent<DontGoThroughThings>()->SetPrevPostion(hero->transform().Position());
    Frames(5, 0.02);

    Engine::InputScript::PressKey(Engine::KeyCode::KeypadMinus);
    Frames(2, 0.02);
    Engine::InputScript::ReleaseKey(Engine::KeyCode::KeypadMinus);
    EXPECT_EQ(died, 1);
    EXPECT_FALSE(getIn->ActiveSelf()) << "the vehicle buttons hide";
    EXPECT_EQ(hud->GetCurrentPanel(), deadPanel);
    EXPECT_TRUE(deadPanel->gameObject().ActiveInHierarchy());
    EXPECT_TRUE(deaths->Links.BlackScreen->gameObject().ActiveInHierarchy()) << "the black screen is the panel's";
    // The offer shows once the message is gone and pauses the game until answered.
    UntilReported();
    EXPECT_TRUE(offered);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], DethType::None) << "an Instant death";
    EXPECT_EQ(died, 1);
    EXPECT_FALSE(hero->Dead);
    EXPECT_NEAR(DistanceTo(deaths->HospitalRessurectPoint), 0, 0.05f) << "standing on the ground there";
    EXPECT_EQ(hud->GetCurrentPanel(), gamePanel) << "the panel shown before the death is back";
    EXPECT_FALSE(deadPanel->gameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(deaths->Links.BlackScreen->Alpha(), 0);
    EXPECT_EQ(AdvertCallsSince(answered), "ShowInterstitial PlayerDieManager;")
        << "no: a full-screen advert named after the manager";

    // Within the offers' cooldown no help is ready: the offer answers no at
    // once, with no panel, and the advert follows all the same.
    reported.clear();
    offered = false;
    const size_t secondDeath = AdvertCalls();
    hero->Die();
    UntilReported();
    EXPECT_FALSE(offered);
    EXPECT_EQ(died, 2);
    ASSERT_EQ(reported.size(), 1u);
    // The full-screen advert is shown, or loaded when none is ready yet.
    EXPECT_NE(AdvertCallsSince(secondDeath).find("Interstitial"), std::string::npos);
}

// The debug kill button is wired to the killer and hidden outside a debug
// build; the offer made to the dead hero wears the advert and money-loss look.
TEST_F(DeathContent, TheKillButtonKillsTheHeroAndTheOfferWearsTheDeathLook) {
    Engine::GameObject* killerObject = Engine::GameObject::Find("PlayerKiller");
    auto* killer = killerObject ? killerObject->GetComponent<PlayerKiller>() : nullptr;
    ASSERT_TRUE(killer);
    Engine::GameObject* button = killer->KillButton.Get();
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->ActiveSelf()) << "not a debug build";
    auto* press = button->GetComponent<Engine::Button>();
    ASSERT_TRUE(press);
    press->onClick.Invoke();
    EXPECT_EQ(died, 1);

    auto* panel = Game::UI::UniversalYesNoPanel::Instance();
    ASSERT_TRUE(panel);
    for (Engine::Sprite* sprite : {panel->ShowAdsSprite.Get(), panel->LoseMoneySprite.Get()}) {
        ASSERT_TRUE(sprite);
        Engine::Storage::TextureInfo texture = Engine::Storage::LoadTexture(sprite->texture);
        EXPECT_FALSE(texture.Empty()) << sprite->texture << " is bundled";
        EXPECT_LE(sprite->rect.z, texture.width);
        EXPECT_LE(sprite->rect.w, texture.height);
    }
    UntilReported();
    ASSERT_TRUE(offered);
    EXPECT_EQ(panel->YesButton->GetComponent<Engine::Image>()->GetSprite(), panel->ShowAdsSprite.Get());
    EXPECT_EQ(panel->NoButton->GetComponent<Engine::Image>()->GetSprite(), panel->LoseMoneySprite.Get());
}

TEST_F(DeathContent, APooledPoliceKillerSendsTheHeroToThePolicePointAndAnExplosionHasItsRagdoll) {
    EXPECT_EQ(deaths->GetSpecificRagdoll(DamageType::Explosion), Engine::LoadTemplate("HeroRagdoll"));
    EXPECT_EQ(deaths->GetSpecificRagdoll(DamageType::Bullet), nullptr);

    Engine::Transform& body = hero->transform();
    Engine::GameObject* copy = Game::GlobalComponent::PoolManager::Instance().GetFromPool(
        Engine::LoadTemplate("PoliceOfficer"), body.Position() + body.Forward() * 20, body.Rotation());
    ASSERT_TRUE(copy);
    auto* officer = copy->GetComponentInChildren<BaseStatusNPC>();
    ASSERT_TRUE(officer);
    ASSERT_EQ(officer->Faction, Faction::Police);
    Frames(3, 0.02);
    hero->OnHit(DamageType::Bullet, officer, 100000, body.Position(), body.Forward(), 0);
    ASSERT_TRUE(hero->Dead);
    UntilReported();
    EXPECT_FALSE(copy->ActiveSelf()) << "the area around the hero was cleared";
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], DethType::Shooting);
    EXPECT_NEAR(DistanceTo(deaths->PoliceRessurectPoint), 0, 0.05f);
}

// The hero's surface sensor is the resurrection event's one listener: its
// set-up replaces whatever listened before.
TEST_F(DeathContent, ThePlayersSurfaceSensorReplacesTheResurrectionListeners) {
    auto* sensor = hero->GetComponentInChildren<PlayerSurfaceSensor>(true);
    ASSERT_TRUE(sensor);
    int heard = 0;
    deaths->PlayerResurrectEvent.Add([&](float) { ++heard; });
    sensor->Init();
    EXPECT_EQ(deaths->PlayerResurrectEvent.ListenerCount(), 1u);
    deaths->PlayerResurrectEvent.Raise(0);
    EXPECT_EQ(heard, 0);
}

// An explosion's death lies in a pooled copy of the changer's ragdoll, not
// in the hero's own, and the copy goes back when the hero is up again.
TEST_F(DeathContent, AnExplosionKillsTheHeroIntoAPooledRagdollThatGoesBackWithHim) {
    Engine::Transform& body = hero->transform();
    hero->OnHit(DamageType::Explosion, nullptr, 100000, body.Position(), body.Forward(), 0);
    ASSERT_TRUE(hero->Dead);
    Engine::Ref<Engine::GameObject> ragdoll(hero->CurrentRagdoll());
    ASSERT_TRUE(ragdoll);
    EXPECT_NE(ragdoll.Get(), PlayerManager::Instance()->PlayerRagdoll());
    EXPECT_TRUE(ragdoll->ActiveSelf());
    UntilReported();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], DethType::Explosion);
    EXPECT_FALSE(hero->CurrentRagdoll());
    ASSERT_TRUE(ragdoll);
    EXPECT_FALSE(ragdoll->ActiveSelf()) << "back in the pool";
    EXPECT_NEAR(DistanceTo(deaths->HospitalRessurectPoint), 0, 0.05f);
}

}  // namespace
