/*
 * Keeps the player's chosen skins and weapons in memory and moves them to and from the typed
 * profile store. Awake loads them once for the instance that wins the claim; later changes live in
 * CurrentLoadout until SaveLoadout writes them. Weapons on loan are tracked beside it in
 * temporaryWeapons, so that a save records the owned weapon and not the borrowed one.
 */
#include "ui/player_store_profile.h"

#include "core/base_profile.h"
#include "platform/log.h"

using Game::GlobalComponent::BaseProfile;
using Game::GlobalComponent::PersistantData;

namespace Game::Shop {

namespace {
// The loadout and the loans are static and outlive a scene object, so a runtime reset must empty
// them. The comma expression turns the hook's registration into a bool, which makes it run during
// static initialisation.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] {
                                         PlayerStoreProfile::CurrentLoadout = Loadout::Empty();
                                         PlayerStoreProfile::temporaryWeapons.clear();
                                     }),
                                     true);
}  // namespace

const std::vector<std::string>& Loadout::SkinKeys() {
    static const std::vector<std::string> keys = {"HeadID",         "FaceID",
                                                  "BodyID",         "ArmsID",
                                                  "ForearmsID",     "HandsID",
                                                  "UpperLegsID",    "LowerLegsID",
                                                  "FootsID",        "HatID",
                                                  "GlassID",        "MaskID",
                                                  "LeftBraceletID", "RightBraceletID",
                                                  "LeftHuckleID",   "RightHuckleID",
                                                  "LeftPalmID",     "RightPalmID",
                                                  "LeftToeID",      "RightToeID",
                                                  "ExternalBodyID", "ExternalForearmsID",
                                                  "ExternalFootsID"};
    return keys;
}

int32_t Loadout::WeaponSlotFromKey(const std::string& key) {
    const std::string prefix = WeaponsKeyPrefix;
    if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) return -1;
    int32_t value = 0;
    for (size_t i = prefix.size(); i < key.size(); ++i) {
        // The limit is tested before the multiplication, so the largest result is 100000 * 10 + 9
        // = 1000009 and int32_t cannot overflow. A sign, a space or another non-digit gives -1.
        if (key[i] < '0' || key[i] > '9' || value > 100000) return -1;
        value = value * 10 + (key[i] - '0');
    }
    return value;
}

Loadout Loadout::Empty() {
    Loadout loadout;
    for (const std::string& key : SkinKeys()) loadout.Skin[key] = 0;
    return loadout;
}

void PlayerStoreProfile::Awake() {
    if (ClaimInstance(this, false, Duplicate::Keep)) LoadLoadout();
}

void PlayerStoreProfile::LoadLoadout() {
    // Nothing is stored when the value is missing; the empty loadout reaches the profile only with
    // the next SaveLoadout.
    if (auto saved = BaseProfile::ResolveValueWitoutDefault<Loadout>(loadoutSavingKey)) {
        CurrentLoadout = std::move(*saved);
        return;
    }
    Engine::Debug::LogWarning("Cant find saved loadout. Creating new one.");
    CurrentLoadout = Loadout::Empty();
}

void PlayerStoreProfile::SaveLoadout() {
    if (temporaryWeapons.empty()) {
        BaseProfile::StoreValue(CurrentLoadout, loadoutSavingKey);
        return;
    }
    // The overlay goes into a copy, so the loan stays in use. With owned weapon 7 replaced by loan
    // 12, CurrentLoadout keeps 12 while the profile receives 7.
    Loadout saved = CurrentLoadout;
    for (const auto& [key, replaced] : temporaryWeapons) saved.Weapons[key] = replaced;
    BaseProfile::StoreValue(saved, loadoutSavingKey);
}

void PlayerStoreProfile::MarkTemporary(const std::string& key, int32_t replacedID) {
    // A second loan into the same slot still gives back the owned weapon.
    temporaryWeapons.emplace(key, replacedID);
}

// Only the stored value goes; CurrentLoadout and temporaryWeapons keep their contents in memory.
void PlayerStoreProfile::ClearLoadout() { BaseProfile::ClearValue("Loadout"); }

bool PlayerStoreProfile::GetOldWeapon(const std::string& weaponName) {
    return BaseProfile::ResolveValue<bool>(weaponName, false);
}

ENGINE_REGISTER(PlayerStoreProfile);

}  // namespace Game::Shop
