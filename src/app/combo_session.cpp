/*
 * Runs a small script one frame at a time: three staged kills, then one test of the armour. Step
 * is called after each frame, and the counters kept between calls say which stage is next. The
 * combo meter is watched on every call, even before the script may start and after it has ended.
 */
#include "app/combo_session.h"

#include "platform/time.h"
#include "platform/ui.h"
#include "player/body_armor_manager.h"
#include "player/combo_manager.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "ui/game_item.h"
#include "ui/shop_manager.h"
#include "world/pick_up_manager.h"

#include <cstdio>

namespace App {

void ComboSession::Say(const std::string& text) const {
    std::printf("[%8.3f] combo   %s\n", Engine::Time::TimeSinceStart(), text.c_str());
}

void ComboSession::Punch() {
    PlayerManager* players = PlayerManager::InstanceOrNull();
    Player* hero = players ? players->Player() : nullptr;
    if (!hero) return;
    Engine::GameObject* go = Engine::GameObject::Create("Sparring" + std::to_string(kills_ + 1));
    go->transform().SetPosition(hero->transform().Position() + hero->transform().Forward());
    auto* victim = go->AddComponent<HitEntity>();
    victim->Faction = Faction::Gang;
    // Comes before the hit because the damage below is worked out from Health.Max.
    victim->Initialization(true);
    Engine::Vector3 at = go->transform().Position();
    // Twice the full health is meant to kill in one hit; the hero is passed as the attacker, and
    // the direction runs from him to the victim.
    victim->OnHit(DamageType::MeleeHit, hero, victim->Health.Max * 2, at, at - hero->transform().Position(), 0);
    Engine::Destroy(go);
}

void ComboSession::Step(bool ready) {
    ComboManager* combos = ComboManager::InstanceOrNull();
    float now = Engine::Time::TimeSinceStart();
    if (combos && combos->ComboMeterText) {
        // A hidden panel counts as an empty text, so the meter going off is noticed even if the
        // label keeps its last words.
        const std::string& meter =
            combos->ComboPanel && combos->ComboPanel->ActiveSelf() ? combos->ComboMeterText->GetText() : std::string();
        if (meter != lastMeter_) {
            Say(meter.empty() ? "the meter goes off" : "the meter shows \"" + meter + "\"");
            lastMeter_ = meter;
        }
    }
    if (!ready || !combos) return;
    // The negative start value means not yet scheduled. If ready first holds at 20 s, the punches
    // fall at about 21, 22 and 23 s and the armour test at 24 s, each on the first frame at or
    // after its time.
    if (next_ < 0) next_ = now + 1;
    if (now < next_) return;
    if (kills_ < 3) {
        Punch();
        ++kills_;
        next_ = now + 1;
        Say("the hero punches Sparring" + std::to_string(kills_) + " dead: weapon combo X" +
            std::to_string(combos->WeaponComboInfo().ComboMultiplier));
        return;
    }
    if (armourDone_) return;
    // Set before the lookups, so the armour test is tried once even when the hero or the armour
    // manager is absent.
    armourDone_ = true;
    PlayerManager* players = PlayerManager::InstanceOrNull();
    Player* hero = players ? players->Player() : nullptr;
    BodyArmorManager* armour = BodyArmorManager::Instance();
    if (!hero || !armour) return;
    // An armour bought in the shop or picked up is an owned item: the hero
    // gets one, and the emptied armour refills from it.
    PickUpManager* pickUps = PickUpManager::Instance();
    Game::Items::GameItem* item = pickUps ? pickUps->BodyArmorGameItem.Get() : nullptr;
    // Read afresh at each call, so the counts before and after the shot can be compared.
    auto owned = [item] { return item ? ShopManager::GetBIValue(item->ID, item->ShopVariables.gemPrice) : 0; };
    if (item) {
        ShopManager::Give(item, false);
        Say("the hero owns " + std::to_string(owned()) + " \"" + item->ShopVariables.Name + "\"");
    }
    // Below the 50 damage of the shot, so the hit is larger than what the armour holds.
    armour->BodyArmor.Set(40);
    Say("armour " + std::to_string(int(armour->BodyArmor.Current)) + " of " +
        std::to_string(int(armour->BodyArmor.Max)));
    hero->OnHit(DamageType::Bullet, nullptr, 50, hero->transform().Position(), Engine::Vector3(0, 0, 1), 0);
    // Armour above 0 after the shot is taken as the sign of a refill.
    Say("a 50 shot empties it: " +
        std::string(armour->BodyArmor.Current > 0 ? "refilled from an owned item, " : "no armour item owned, ") +
        "armour " + std::to_string(int(armour->BodyArmor.Current)) + ", health " +
        std::to_string(int(hero->Health.Current)) + ", " + std::to_string(owned()) + " left");
}

}  // namespace App
