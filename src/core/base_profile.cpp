/*
 * Carries the parts of the profile store that need no template: clearing arrays, the new-game
 * reset and the accessors of the named settings. Getters go through the resolving reads, so asking
 * for a missing setting also stores its default. The two volumes keep their last value in a
 * function-local cache tied to the save store's version, which lets the setters write to the store
 * without touching the cache.
 */
#include "core/base_profile.h"

#include "ai/factions_manager.h"
#include "combat/weapon_name_list.h"
#include "player/stats_list.h"
#include "quests/qwest_profile.h"
#include "ui/player_info_manager.h"
#include "ui/player_store_profile.h"
#include "ui/roulette.h"
#include "ui/shop_manager.h"

namespace Game::GlobalComponent {

const char* NameOf(SystemSettingsList setting) {
    for (const auto& [value, name] : ZarpoEnumInfo<SystemSettingsList>::Members())
        if (value == setting) return name;
    // Reached only by a number outside the enum.
    return "";
}

// A length of 3 deletes elements 0, 1 and 2, then stores length 0. A missing length is stored as 0
// by the read itself and ends the call; a negative one skips the loop and is reset to 0.
void BaseProfile::ClearArray(std::string_view name) {
    int32_t length = ResolveValue<int32_t>(LengthName(name), 0);
    if (length == 0) return;
    for (int32_t i = 0; i < length; ++i) ClearValue(ElementName(name, static_cast<size_t>(i)));
    StoreValue<int32_t>(0, LengthName(name));
}

// The member lists drive the deletion, so a stat, weapon or quest added to them is covered here
// too, while a loose key such as SkipTraining must be named.
void BaseProfile::ClearBaseProfileWithoutSystemSettings() {
    for (const auto& stat : Game::Character::Stats::StatsListMembers) ClearValue(stat.name);
    for (const auto& [value, name] : Game::Weapons::WeaponNameListMembers()) ClearValue(name);
    for (std::string_view quest : Qwest::QwestProfileListNames) ClearValue(quest);
    ClearValue("SkipTraining");
    Qwest::TrainingManager::ClearCompletedTrainingsInfo();
    ::ShopManager::ClearBI(false);
    Game::Shop::PlayerStoreProfile::ClearLoadout();
    ::FactionsManager::ClearPlayerRelations();
    Game::Character::PlayerInfoManager::ClearPlayerInfo();
    Game::UI::SurvivalRouletteController::Clear();
    Game::UI::WaveRouletteController::Clear();
    Qwest::ArenaTutorial::ClearAll();
}

// Sound volume goes out as a 64-bit float and music as a 32-bit one, as files
// already stored hold them.
BaseProfile::Cached<double>& BaseProfile::SoundVolumeCache() {
    static Cached<double> cache;
    // The static initialiser registers the hook once. Resetting to version 0 stops a value from
    // before the reset matching a later store's version.
    static const bool hooked = (Engine::Runtime::AddResetHook([] { cache = {}; }), true);
    (void)hooked;
    return cache;
}
BaseProfile::Cached<float>& BaseProfile::MusicVolumeCache() {
    static Cached<float> cache;
    static const bool hooked = (Engine::Runtime::AddResetHook([] { cache = {}; }), true);
    (void)hooked;
    return cache;
}

float BaseProfile::SoundVolume() {
    // The read type must match the double that the setter stores.
    return static_cast<float>(ResolveCached<double>(NameOf(SystemSettingsList::SoundVolume), 1.0, SoundVolumeCache()));
}
void BaseProfile::SetSoundVolume(float value) {
    StoreValue(static_cast<double>(value), NameOf(SystemSettingsList::SoundVolume));
}
float BaseProfile::MusicVolume() {
    return ResolveCached<float>(NameOf(SystemSettingsList::MusicVolume), 1.0f, MusicVolumeCache());
}
void BaseProfile::SetMusicVolume(float value) { StoreValue(value, NameOf(SystemSettingsList::MusicVolume)); }
bool BaseProfile::SkipTraining() { return ResolveValue<bool>("SkipTraining", false); }
void BaseProfile::SetSkipTraining(bool value) { StoreValue(value, "SkipTraining"); }

}  // namespace Game::GlobalComponent
