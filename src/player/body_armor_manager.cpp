/*
 * Holds the armour amount between the profile and the play session, and turns owned items into
 * armour or health. OnEnable loads the amount, Start adds the player's maximum, and disabling,
 * pausing or refilling writes it back. Both kinds of refill go through Consume, which must succeed
 * before anything is granted.
 */
#include "player/body_armor_manager.h"

#include "core/base_profile.h"
#include "core/persistant_data.h"
#include "player/character_stat_display.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"

#include "ui/game_item.h"
#include "ui/player_equipment_item_display.h"
#include "ui/shop_manager.h"
#include "world/pick_up_manager.h"

namespace {

// Null while either the interactions manager or its player is absent; callers must test it.
Player* CurrentPlayer() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    return access ? access->Player() : nullptr;
}

}  // namespace

void BodyArmorManager::Fields(Engine::FieldVisitor& v) { v.Field("BodyArmor", BodyArmor); }

void BodyArmorManager::Awake() { ForceInstance(this); }

void BodyArmorManager::OnEnable() {
    BodyArmor.Current = Game::GlobalComponent::BaseProfile::ResolveValue<float>(BodyArmor.Name, 0.0f);
}

void BodyArmorManager::OnDisable() { Store(); }

void BodyArmorManager::OnApplicationPause(bool paused) {
    if (paused) Store();
}

void BodyArmorManager::Store() const {
    // Without the save store (a scene played on its own, the game's end) there is nowhere to write.
    if (!Game::GlobalComponent::PersistantData::InstanceOrNull()) return;
    Game::GlobalComponent::BaseProfile::StoreValue(BodyArmor.Current, BodyArmor.Name);
}

void BodyArmorManager::Start() {
    // No clamping here: a stored amount above a smaller maximum stays until the first change.
    if (const Player* player = CurrentPlayer()) BodyArmor.Setup(BodyArmor.Current, player->Health.Max);
    if (BodyArmor.Current > 0) ShowDisplay();
}

void BodyArmorManager::ShowDisplay() {
    if (CharacterStatDisplay* display = BodyArmor.StatDisplay.Get()) display->gameObject().SetActive(true);
}

void BodyArmorManager::Change(float amount) {
    // Damage beyond the remaining armour is dropped by the clamp: a change of -30 on 10 leaves 0,
    // and the refill that follows does not pay the other 20.
    BodyArmor.Change(amount);
    if (BodyArmor.Current <= 0) RefillArmor();
}

void BodyArmorManager::EnableSlider(bool value) {
    if (value) RefillArmor();
}

void BodyArmorManager::ResurrectBodyArmor() {
    if (BodyArmor.Current < BodyArmor.Max) RefillArmor();
}

bool BodyArmorManager::RefillArmor() {
    PickUpManager* pickUps = PickUpManager::Instance();
    if (!Consume(pickUps ? pickUps->BodyArmorGameItem.Get() : nullptr)) return false;
    ShowDisplay();
    // Adding the whole maximum fills the armour from any level, since the sum is clamped: 30 of
    // 100 becomes 130, then 100. It calls the stat directly, not this class's Change, which could
    // refill again.
    BodyArmor.Change(BodyArmor.Max);
    // The item left the save at once; the armour it bought goes there too, or
    // a crash before the next disable would lose both.
    Store();
    return true;
}

void BodyArmorManager::ResurrectHealth() {
    Player* player = CurrentPlayer();
    // Tested before Consume so that a hero at full health does not lose a kit.
    if (!player || player->Health.Current >= player->Health.Max) return;
    PickUpManager* pickUps = PickUpManager::Instance();
    if (!Consume(pickUps ? pickUps->HealthKitGameItem.Get() : nullptr)) return;
    player->AddHealth(player->Health.Max);
}

bool BodyArmorManager::Consume(Game::Items::GameItem* item) {
    if (!item) return false;
    // The gem flag is part of how the count is looked up, so the read and the write below must use
    // the same one.
    bool inGems = item->ShopVariables.gemPrice;
    int count = ShopManager::GetBIValue(item->ID, inGems);
    if (count <= 0) return false;
    --count;
    ShopManager::SetBIValue(item->ID, count, inGems);
    PlayerEquipmentItemDisplay::CallEvent(item, count);
    return true;
}

ENGINE_REGISTER(BodyArmorManager, {
    t.methods["ResurrectBodyArmor"] = ENGINE_METHOD(BodyArmorManager, ResurrectBodyArmor);
    t.methods["ResurrectHealth"] = ENGINE_METHOD(BodyArmorManager, ResurrectHealth);
});
