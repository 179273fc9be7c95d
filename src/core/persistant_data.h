// The save store of the game: one dictionary of named values kept for the
// whole run and written whole to "AppPreferences.json" only when asked; the
// start-up copy of the file (LoadData, AppPreferences, JsonSaver); and the
// one-time migration of old progress (SyncStoredData).
#pragma once

#include "core/save_store.h"
#include "core/singleton.h"
#include "platform/engine.h"

#include <optional>
#include <string>
#include <vector>

namespace Game::GlobalComponent {

class PersistantData : public Engine::Component, public Singleton<PersistantData> {
public:
    std::string filePath = "AppPreferences.json";
    Engine::Ref<Engine::GameObject> Splash;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;

    // The live store; NotInitializedError when none exists yet.
    static PersistantData& instance();
    SaveStore& Store() { return *store_; }

    // Every operation acts on the live instance's dictionary; only Save writes the file.
    static bool HasKey(std::string_view key);
    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int32_t value);
    static void SetFloat(std::string_view key, float value);
    static std::optional<std::string> GetString(std::string_view key);
    static int32_t GetInt(std::string_view key);
    static float GetFloat(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the whole store. A failed write is logged as an error and not
    // raised: the values stay in memory and go out with the next save.
    static void Save();
    // Successful saves of the live store in this run.
    static uint64_t SaveCount();

    // The file's path: the persistent-data folder run together with the name.
    static std::string PathFor(const std::string& fileName);

private:
    Engine::Routine ShowSplash();
    std::optional<SaveStore> store_;
};

// Writes and reads whole JSON files for the start-up copy.
class JsonSaver {
public:
    // Replaces the file with the text, atomically; false when it could not
    // be written or the path holds something other than a file.
    static bool Save(const std::string& json, const std::string& path);
    // The dictionary in the file; none when there is no file.
    static std::optional<SaveDictionary> Load(const std::string& path);
};

class AppPreferences {
public:
    SaveDictionary data;

    static AppPreferences* instance() { return Instance().get(); }
    static const std::string& filePath();
    // Runs the start-up copy. `writeBack` false skips writing the remembered
    // text back to the file (the store has saved since it was read).
    static AppPreferences* Load(bool writeBack = true);
    void Save();

    AppPreferences();

private:
    static std::unique_ptr<AppPreferences>& Instance();
    bool hasDictionary_ = false;
};

class LoadData : public Engine::Component, public Singleton<LoadData> {
public:
    Engine::Ref<Engine::GameObject> LoadSplash;
    AppPreferences* preferences = nullptr;
    static inline std::optional<std::string> mainJsonString;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;

private:
    Engine::Routine LoadPreferences();
    uint64_t savesAtStart_ = 0;
};

class SyncStoredData : public Engine::Component {
public:
    bool work = false;
    std::string VersionKey;
    float MoneyExchangeRate = 1;
    float ExpExchangeRate = 1;
    std::string debug;  // the text of the scene's label
    Engine::Ref<Engine::GameObject> Panel;

    int currentMoney = 0, currentSP = 0, currentExp = 0, newMoney = 0, newExp = 0;
    std::vector<std::string> WeaponsNames;

    static constexpr const char* VersionStoreKey = "VersionKey";

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void ClearAllPrefs();
    void UpdateData();

private:
    Engine::Routine HidePanel();
    void Convert();
};

}  // namespace Game::GlobalComponent
