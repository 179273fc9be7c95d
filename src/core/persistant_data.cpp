#include "core/persistant_data.h"

#include "combat/weapon_name_list.h"
#include "core/base_profile.h"
#include "platform/storage.h"
#include "platform/text.h"
#include "ui/player_info_manager.h"
#include "ui/player_store_profile.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Game::GlobalComponent {

ENGINE_REGISTER(PersistantData);
ENGINE_REGISTER(LoadData);
ENGINE_REGISTER(SyncStoredData);

// ---------------------------------------------------------------- PersistantData

void PersistantData::Fields(Engine::FieldVisitor& v) {
    v.Field("filePath", filePath);
    v.Field("Splash", Splash);
}

std::string PersistantData::PathFor(const std::string& fileName) {
    // No separator: files already stored lie beside the folder under this name.
    return Engine::Storage::PersistentDataPath() + fileName;
}

void PersistantData::Awake() {
    if (!ClaimInstance(this, true)) return;
    store_.emplace(PathFor(filePath));
    store_->Load();
}

void PersistantData::Start() {
    if (IsInstance(this)) StartRoutine(ShowSplash());
}

Engine::Routine PersistantData::ShowSplash() {
    co_await Engine::WaitForSeconds(1);
    if (Splash) Splash->SetActive(true);
}

PersistantData& PersistantData::instance() { return RequireInstance("PersistantData is not initialized"); }

bool PersistantData::HasKey(std::string_view key) { return instance().Store().Data().HasKey(key); }
void PersistantData::SetString(std::string_view key, std::string_view value) {
    instance().Store().Data().SetString(key, value);
}
void PersistantData::SetInt(std::string_view key, int32_t value) { instance().Store().Data().SetInt(key, value); }
void PersistantData::SetFloat(std::string_view key, float value) { instance().Store().Data().SetFloat(key, value); }
std::optional<std::string> PersistantData::GetString(std::string_view key) {
    return instance().Store().Data().GetString(key);
}
int32_t PersistantData::GetInt(std::string_view key) { return instance().Store().Data().GetInt(key); }
float PersistantData::GetFloat(std::string_view key) { return instance().Store().Data().GetFloat(key); }
void PersistantData::DeleteKey(std::string_view key) { instance().Store().Data().DeleteKey(key); }
void PersistantData::DeleteAll() { instance().Store().Data().DeleteAll(); }
void PersistantData::Save() {
    // A failed write must not end the caller's work half-way (the economy's
    // loading stopped at the first value, and its quit save then wrote zeros
    // over the player's progress): the values stay in memory and every later
    // save writes them all again.
    try {
        instance().Store().Save();
    } catch (const SaveWriteError& e) {
        Engine::Debug::LogError(std::string(e.what()) + "; the values are kept for the next save");
    }
}
uint64_t PersistantData::SaveCount() { return instance().Store().SaveCount(); }

// ---------------------------------------------------------------- JsonSaver

bool JsonSaver::Save(const std::string& json, const std::string& path) {
    // Never over something that is not a file (a pipe, a folder, a dangling
    // link): the save store reports it at start and keeps progress in memory.
    if (Engine::Storage::PathExists(path) && !Engine::Storage::FileExists(path)) return false;
    return Engine::Storage::WriteAllTextAtomic(path, json);
}

std::optional<SaveDictionary> JsonSaver::Load(const std::string& path) {
    if (!Engine::Storage::FileExists(path)) return std::nullopt;
    auto text = Engine::Storage::ReadAllText(path);
    return SaveDictionary::FromText(text.value_or(""), path);
}

// ---------------------------------------------------------------- AppPreferences

namespace {
// The text read at start-up belongs to one run.
const bool mainJsonStringReset = (Engine::Runtime::AddResetHook([] { LoadData::mainJsonString.reset(); }), true);
}  // namespace

std::unique_ptr<AppPreferences>& AppPreferences::Instance() {
    static std::unique_ptr<AppPreferences> instance;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        Engine::Runtime::AddResetHook([] { AppPreferences::Instance().reset(); });
    }
    return instance;
}

const std::string& AppPreferences::filePath() {
    static std::string path;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        Engine::Runtime::AddResetHook([] { path.clear(); });
    }
    if (path.empty()) path = PersistantData::PathFor("AppPreferences.json");
    return path;
}

AppPreferences::AppPreferences() { hasDictionary_ = Instance() == nullptr; }

AppPreferences* AppPreferences::Load(bool writeBack) {
    const std::string& path = filePath();
    if (!Engine::Storage::FileExists(path)) {
        Engine::Debug::Log("Here 1 File Path: " + path);
        JsonSaver::Save("", path);
    }
    Engine::Debug::Log("Here 2 File Path: " + path);
    if (writeBack) JsonSaver::Save(LoadData::mainJsonString.value_or(""), path);
    Engine::Debug::Log("Here 3 File Path: " + path);
    if (Instance()) {
        if (auto d = JsonSaver::Load(path)) Instance()->data = std::move(*d);
        Engine::Debug::Log("Here 8 File Path: " + path);
    } else {
        Engine::Debug::Log("Here 4 File Path: " + path);
        Engine::Debug::Log("Here 5 File Path: " + path);
        Instance().reset(new AppPreferences());
        Engine::Debug::Log("Here 6 File Path: " + path);
        Engine::Debug::Log("Here 7 File Path: " + path);
    }
    return Instance().get();
}

void AppPreferences::Save() {
    std::string text = Instance() ? Instance()->data.ToText() : std::string("{}");
    Engine::Debug::Log("Saving JSON data: " + text);
    JsonSaver::Save(text, filePath());
}

// ---------------------------------------------------------------- LoadData

void LoadData::Fields(Engine::FieldVisitor& v) { v.Field("LoadSplash", LoadSplash); }

void LoadData::Awake() { ClaimInstance(this, true); }

void LoadData::Start() {
    if (!IsInstance(this)) return;
    std::string path = PersistantData::PathFor("AppPreferences.json");
    if (Engine::Storage::FileExists(path)) {
        mainJsonString = Engine::Storage::ReadAllText(path).value_or("");
        Engine::Debug::Log("JSON File Contents: " + *mainJsonString);
    } else {
        Engine::Debug::Log("File not found at path: " + path);
    }
    savesAtStart_ = PersistantData::HasInstance() ? PersistantData::SaveCount() : 0;
    StartRoutine(LoadPreferences());
}

Engine::Routine LoadData::LoadPreferences() {
    co_await Engine::WaitForSeconds(1);
    // Writing the remembered text back would undo a save made in this second.
    bool storeSaved = PersistantData::HasInstance() && PersistantData::SaveCount() != savesAtStart_;
    preferences = AppPreferences::Load(!storeSaved);
    if (LoadSplash) LoadSplash->SetActive(true);
}

// ---------------------------------------------------------------- SyncStoredData

void SyncStoredData::Fields(Engine::FieldVisitor& v) {
    v.Field("work", work);
    v.Field("VersionKey", VersionKey);
    v.Field("MoneyExchangeRate", MoneyExchangeRate);
    v.Field("ExpExchangeRate", ExpExchangeRate);
    v.Field("Panel", Panel);
}

void SyncStoredData::Awake() {
    WeaponsNames.clear();
    for (const auto& [value, name] : Game::Weapons::WeaponNameListMembers()) WeaponsNames.emplace_back(name);
}

void SyncStoredData::Start() {
    if (!work) return;
    auto stored = PersistantData::HasKey(VersionStoreKey) ? PersistantData::GetString(VersionStoreKey) : std::nullopt;
    if (stored && *stored == VersionKey) {
        debug = "User already have version actual key";
    } else {
        using Game::Character::PlayerInfoManager;
        // In 64 bits: money near its maximum plus the old weapons must not wrap.
        long long money = PlayerInfoManager::Money();
        for (const auto& name : WeaponsNames)
            if (Game::Shop::PlayerStoreProfile::GetOldWeapon(name)) money += 3000;
        currentMoney = static_cast<int>(std::clamp<long long>(money, INT_MIN, INT_MAX));
        currentExp = PlayerInfoManager::Experience();
        currentSP = PlayerInfoManager::UpgradePoints();
        if (currentMoney != 0 || currentExp != 0) {
            BaseProfile::ClearBaseProfileWithoutSystemSettings();
            Convert();
        } else {
            // Nothing old to convert: the data is current as it stands. Without the
            // tag a new player's own progress would be rescaled at a later start.
            PersistantData::SetString(VersionStoreKey, VersionKey);
        }
        // Saved at once, so that a converted save is never converted twice.
        PersistantData::Save();
    }
    StartRoutine(HidePanel());
}

namespace {
// The single-precision product truncated toward zero, as the game computes it,
// but saturated at the int range instead of converting out of it (undefined,
// and in practice 0 or INT_MIN: a large balance would be lost for good once
// the version key is stored). A rate that is not a number keeps the value.
int ExchangeProduct(float rate, int value) {
    float product = rate * static_cast<float>(value);
    if (std::isnan(product)) return value;
    double truncated = std::trunc(static_cast<double>(product));
    return static_cast<int>(std::clamp(truncated, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
}  // namespace

void SyncStoredData::Convert() {
    using Game::Character::PlayerInfoManager;
    newMoney = ExchangeProduct(MoneyExchangeRate, currentMoney);
    newExp = ExchangeProduct(ExpExchangeRate, currentExp);
    PlayerInfoManager::SetMoney(newMoney);
    PlayerInfoManager::SetExperience(newExp);
    PlayerInfoManager::SetUpgradePoints(currentSP);
    PersistantData::SetString(VersionStoreKey, VersionKey);
    debug = Engine::Text::Format("old money {0}, new money {1} \n old exp {2}, new exp {3}", currentMoney, newMoney,
                                 currentExp, newExp);
}

void SyncStoredData::ClearAllPrefs() { BaseProfile::ClearBaseProfileWithoutSystemSettings(); }

void SyncStoredData::UpdateData() { Convert(); }

Engine::Routine SyncStoredData::HidePanel() {
    co_await Engine::WaitForSeconds(5);
    if (Panel) Panel->SetActive(false);
}

}  // namespace Game::GlobalComponent
