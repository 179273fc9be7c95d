/*
 * Takes the hero from death back into play and then reports how he died. OnPlayerDie lets one
 * death through at a time, tells the listeners, makes the police neutral and starts a routine: the
 * replacement in m_PlayerDieCoroutine if set, else DefaultDeathSequence. The default one fades to
 * black, revives and moves the hero, types and erases the message, fades back and raises the death
 * type. deadEventTriggered blocks further deaths until the message is done, and the yes/no
 * questions are held back for the part between the two fades. PlayerKiller calls Die on the hero
 * by hand.
 */
#include "player/player_die_manager.h"

#include "ai/entity_manager.h"
#include "ai/factions_manager.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "player/control_panels.h"
#include "player/dont_go_through_things.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "quests/game_event_manager.h"
#include "services/ads_manager.h"
#include "services/helpfull_ads_manager.h"
#include "ui/menu_panel_manager.h"
#include "ui/universal_yes_no_panel.h"

#include <exception>

using Engine::Color;
using Engine::Vector3;

namespace {
// The length of the UTF-8 sequence that starts with this byte.
size_t SequenceLength(unsigned char lead) {
    // The high bits give the length: 0xC3 shifted right by 5 is 6, so two bytes; 0xE2 shifted by 4
    // is 0xE, so three. A stray continuation byte falls through to 1, which keeps the typing loop
    // moving.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

// Drops the last character (not the last byte) of a UTF-8 text.
void PopCharacter(std::string& text) {
    if (text.empty()) return;
    // Continuation bytes have the form 10xxxxxx, so the walk goes back over them to the lead byte.
    // For C3 A9 it starts at index 1, steps to 0 and erases both.
    size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    text.erase(at);
}
}  // namespace

void PlayerDieManager::UILinks::Fields(Engine::FieldVisitor& v) {
    v.Field("MenuManager", MenuManager);
    v.Field("DeadPanel", DeadPanel);
    v.Field("BlackScreen", BlackScreen);
    v.Field("DeadMessageText", DeadMessageText);
}

void PlayerDieManager::Fields(Engine::FieldVisitor& v) {
    v.Field("Links", Links);
    v.Field("BlackScreenLevel", BlackScreenLevel);
    v.Field("FadeSpeed", FadeSpeed);
    v.Field("DeadMessage", DeadMessage);
    v.Field("TextTypingDelay", TextTypingDelay);
    v.Field("WaitingTime", WaitingTime);
    v.Field("LostWeaponAfterDead", LostWeaponAfterDead);
    v.Field("HospitalRessurectPoint", HospitalRessurectPoint);
    v.Field("PoliceRessurectPoint", PoliceRessurectPoint);
    v.Field("Ports", Ports);
    v.Field("HospitalRessurectCost", HospitalRessurectCost);
    v.Field("PoliceRessurectCost", PoliceRessurectCost);
    v.Field("RagdolChangers", RagdolChangers);
}

Player* PlayerDieManager::player() const {
    PlayerManager* holder = PlayerManager::Instance();
    return holder ? holder->Player() : nullptr;
}

void PlayerDieManager::ResetPanel() {
    if (Engine::Image* black = Links.BlackScreen.Get()) black->SetColor(Color(0, 0, 0, 0));
    if (Engine::Text* text = Links.DeadMessageText.Get()) text->SetText("");
}

void PlayerDieManager::OnPlayerDie() {
    if (deadEventTriggered) return;
    // Set before the event is raised, so a listener that leads back here returns at the check
    // above.
    deadEventTriggered = true;
    ResetPanel();
    if (PlayerDiedEvent.HasListeners()) PlayerDiedEvent.Raise(Engine::Time::TimeSinceStart());
    if (PlayerInteractionsManager::HasInstance())
        PlayerInteractionsManager::Instance()->SwitchInOutVehicleButtons(false, false, false);
    if (FactionsManager::HasInstance()) {
        FactionsManager* factions = FactionsManager::Instance();
        factions->ChangePlayerRelations(Faction::Police, Relations::Neutral);
        factions->ChangeFriendlyFactionsRelation(Faction::Police, Relations::Neutral);
    }
    StartRoutine(PlayerDieCoroutine());
}

Engine::Routine PlayerDieManager::PlayerDieCoroutine() {
    // A replacement has to see to it that deadEventTriggered is cleared, for instance through
    // ResetDeadEventTriggered: only the default sequence does it by itself, and OnPlayerDie
    // ignores deaths while it is set.
    if (m_PlayerDieCoroutine) return m_PlayerDieCoroutine();
    return DefaultDeathSequence();
}

void PlayerDieManager::HoldQuestions(bool hold) {
    Game::UI::UniversalYesNoPanel::CanShow() = !hold;
    // The switch lies outside this object, so the flag records that this manager turned it off and
    // OnDestroy releases only its own hold.
    holdingQuestions_ = hold;
}

void PlayerDieManager::OnDestroy() {
    if (holdingQuestions_) HoldQuestions(false);
}

Engine::Routine PlayerDieManager::DefaultDeathSequence() {
    Game::UI::MenuPanelManager* menu = Links.MenuManager.Get();
    // Taken before the death panel opens, so the end of the sequence can bring back what was shown
    // before.
    Engine::Ref<Engine::Animator> remembered(menu ? menu->GetCurrentPanel() : nullptr);
    if (menu && Links.DeadPanel) menu->OpenPanel(Links.DeadPanel.Get());

    // FadeSpeed is alpha per frame, not per second: with the defaults the screen is black after
    // about ten frames. The image is fetched again after the wait because it may be gone by then.
    while (Engine::Image* black = Links.BlackScreen.Get()) {
        if (black->Alpha() >= BlackScreenLevel) break;
        co_await Engine::WaitForEndOfFrame();
        if ((black = Links.BlackScreen.Get())) black->SetColor(Color(0, 0, 0, black->Alpha() + FadeSpeed));
    }

    // Clears the surroundings of the place of death, so it has to come before RessurectPlayer
    // moves the hero.
    Player* hero = player();
    if (hero)
        EntityManager::Instance().ReturnToPoolAllEnemiesAroundPoint(hero->transform().Position(), ClearAroundRadius);

    HoldQuestions(true);
    if (HelpfullAdsManager* helps = HelpfullAdsManager::Instance()) {
        // The answer may come after this manager is gone, so the callback holds a reference. The
        // sequence does not wait for the answer, and a standard exception from the offer is logged
        // so that the hero is still revived.
        Engine::Ref<PlayerDieManager> self(this);
        try {
            helps->OfferAssistance(HelpfullAdsType::Ressurect, [self](bool answer) {
                if (PlayerDieManager* live = self.Get()) live->PayRessurectCost(answer);
            });
        } catch (const std::exception& e) {
            Engine::Debug::LogError(e.what());
        }
    }

    RessurectPlayer();

    Engine::Text* text = Links.DeadMessageText.Get();
    if (text) {
        std::string shown;
        // Adds whole characters, as half a sequence is not valid UTF-8: the bytes C3 A9 21 show
        // one character after the first pass and two after the second. If the last sequence is cut
        // short, append stops at the end of the string.
        for (size_t at = 0; at < DeadMessage.size();) {
            size_t n = SequenceLength(static_cast<unsigned char>(DeadMessage[at]));
            shown.append(DeadMessage, at, n);
            at += n;
            if ((text = Links.DeadMessageText.Get())) text->SetText(shown);
            co_await Engine::WaitForSecondsRealtime(TextTypingDelay);
        }
        co_await Engine::WaitForSecondsRealtime(WaitingTime);
        while (!shown.empty()) {
            PopCharacter(shown);
            if ((text = Links.DeadMessageText.Get())) text->SetText(shown);
            co_await Engine::WaitForSecondsRealtime(TextTypingDelay * 0.5f);
        }
    }

    HoldQuestions(false);
    deadEventTriggered = false;

    while (Engine::Image* black = Links.BlackScreen.Get()) {
        if (black->Alpha() <= 0) break;
        co_await Engine::WaitForEndOfFrame();
        // Twice as fast as the darkening, about five frames from alpha 1 by default. The clamp
        // keeps the last step from going below 0.
        if ((black = Links.BlackScreen.Get()))
            black->SetColor(Color(0, 0, 0, std::max(0.0f, black->Alpha() - 2 * FadeSpeed)));
    }

    if (menu && remembered) menu->OpenPanel(remembered.Get());
    if (ControlsPanelManager* controls = ControlsPanelManager::Instance())
        controls->SwitchSubPanel(ControlsType::Character, 0);

    co_await Engine::WaitForSeconds(DeadEventDelay);

    // Taken even without an event manager, because the call clears dieInCar; left set, it would
    // turn the next death into a car accident. Both receivers share this value, as a second call
    // could answer differently.
    DethType type = TakeDeathType();
    using Game::GlobalComponent::Qwest::GameEventManager;
    if (GameEventManager::HasInstance()) {
        GameEventManager& hub = GameEventManager::Instance();
        hub.Event().PlayerDeadEvent(type);
        if (hub.PlayerDeadEvent.HasListeners()) hub.PlayerDeadEvent.Raise(type);
    }
}

PlayerDieManager::DethType PlayerDieManager::TakeDeathType() {
    if (dieInCar) {
        dieInCar = false;
        return DethType::CarAccident;
    }
    Player* hero = player();
    // Without a hero the switch gets Instant, which has no case and ends in None.
    switch (hero ? hero->LastDamageType : DamageType::Instant) {
    case DamageType::Water: return DethType::Drowing;
    case DamageType::Explosion: return DethType::Explosion;
    case DamageType::Collision: return DethType::Falling;
    case DamageType::Bullet: return DethType::Shooting;
    default: return DethType::None;
    }
}

Engine::Transform* PlayerDieManager::RessurectPlace(Player& hero) const {
    Engine::GameObject* place = nullptr;
    if (hero.LastDamageType == DamageType::Water) {
        Vector3 at = hero.transform().Position();
        float best = 0;
        for (const auto& ref : Ports) {
            Engine::GameObject* port = ref.Get();
            if (!port) continue;
            // Squared distances give the same order without a root: ports at 400, 100 and 100
            // yield the second.
            float d = (port->transform().Position() - at).SqrMagnitude();
            // A later port wins only when strictly nearer.
            if (!place || d < best) {
                place = port;
                best = d;
            }
        }
        if (!place) Engine::Debug::LogError("PlayerDieManager " + Name() + ": no port to put the drowned hero at");
    } else {
        const HitEntity* killer = hero.LastHitOwner.Get();
        bool byPolice = killer && killer->Faction == Faction::Police;
        place = byPolice ? PoliceRessurectPoint.Get() : HospitalRessurectPoint.Get();
        if (!place)
            Engine::Debug::LogError("PlayerDieManager " + Name() + ": no " + (byPolice ? "police" : "hospital") +
                                    " point to put the hero at");
    }
    // The hospital stands in for a missing port or police point, so the result is null only when
    // the hospital point is missing too.
    if (!place) place = HospitalRessurectPoint.Get();
    return place ? &place->transform() : nullptr;
}

void PlayerDieManager::RessurectPlayer() {
    Player* hero = player();
    if (!hero) return;
    // The code below counts on Resurrect leaving the damage type, the last attacker and the
    // position as they were at death, since they choose the place and the loss of the weapon.
    hero->Resurrect();
    const HitEntity* killer = hero->LastHitOwner.Get();
    bool losesWeapon = hero->LastDamageType == DamageType::Water || (killer && killer->Faction == Faction::Police);
    Engine::Transform* place = RessurectPlace(*hero);
    if (losesWeapon && LostWeaponAfterDead) hero->LostCurrentWeapon();
    if (place) {
        // The tunnelling guard would pull the hero back along the jump otherwise.
        if (auto* guard = hero->GetComponent<DontGoThroughThings>()) guard->SetPrevPostion(place->Position());
        // The body moves with the transform: the guard reads the body's place
        // before the physics step would carry the transform over to it.
        if (auto* body = hero->GetComponent<Engine::Rigidbody>()) {
            body->SetPosition(place->Position());
            body->SetRotation(place->Rotation());
        }
        hero->transform().SetPositionAndRotation(place->Position(), place->Rotation());
    }
    if (PlayerResurrectEvent.HasListeners()) PlayerResurrectEvent.Raise(Engine::Time::TimeSinceStart());
}

void PlayerDieManager::PayRessurectCost(bool answer) {
    if (!answer) AdsManager::ShowFullscreenAd(gameObject().Name());
}

// ---------------------------------------------------------------- the debug killer

void PlayerKiller::Fields(Engine::FieldVisitor& v) {
    v.Field("KillButton", KillButton);
    v.Field("KillKey", KillKey);
}

void PlayerKiller::Awake() {
    if (Engine::GameObject* button = KillButton.Get()) button->SetActive(Engine::Application::IsDebugBuild());
}

void PlayerKiller::Update() {
    if (Engine::Input::GetKeyDown(KillKey)) KillPlayer();
}

void PlayerKiller::KillPlayer() {
    PlayerManager* holder = PlayerManager::Instance();
    if (HitEntity* target = holder ? holder->PlayerAsTarget() : nullptr) target->Die();
}

ENGINE_REGISTER(PlayerDieManager, {});
ENGINE_REGISTER(PlayerKiller, { t.methods["KillPlayer"] = ENGINE_METHOD(PlayerKiller, KillPlayer); });
