// The typed profile store over the save store: every value under "v1_3_" +
// its name, as the tagged text of the JSON facade; every store writes the
// whole save file; a read never fails towards its caller (a missing or
// unreadable value is replaced by the caller's default, stored at once).
#pragma once

#include "core/persistant_data.h"
#include "core/zarpo_serializier.h"
#include "platform/log.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Game::GlobalComponent {

// The profile names that survive the profile reset.
enum class SystemSettingsList {
    QualityLevel = 0,
    FarClipPlane = 1,
    SoundVolume = 2,
    MusicVolume = 3,
    PerformanceDetected = 4
};
const char* NameOf(SystemSettingsList setting);

// Raised by GetValue when nothing readable is stored.
class NullValueStoredExeption : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

class BaseProfile {
public:
    static constexpr std::string_view Prefix = "v1_3_";
    static std::string FullKey(std::string_view name) { return std::string(Prefix) + std::string(name); }

    template <class T>
    static void StoreValue(const T& value, std::string_view name) {
        PersistantData::SetString(FullKey(name), ZarpoSerializier::JSONSerialize(value));
        if (deferredSaves_ == 0) PersistantData::Save();
    }

    // Runs `stores` (any profile stores) and then writes the save file once:
    // values that belong together reach the file together or not at all, and
    // a table of many values costs one write instead of one per value.
    template <class F>
    static void StoreTogether(F&& stores) {
        struct Deferred {
            Deferred() { ++deferredSaves_; }
            ~Deferred() { --deferredSaves_; }
        };
        {
            Deferred deferred;
            stores();
        }
        if (deferredSaves_ == 0) PersistantData::Save();
    }

    template <class T>
    static T ResolveValue(std::string_view name, const T& defaultValue) {
        if (auto v = TryRead<T>(name)) return *v;
        StoreValue(defaultValue, name);
        return defaultValue;
    }

    // None (with "BaseProfile: Error loading value with key = <full key>"
    // logged) when the value cannot be read; nothing is stored.
    template <class T>
    static std::optional<T> ResolveValueWitoutDefault(std::string_view name) {
        if (auto v = TryRead<T>(name)) return v;
        Engine::Debug::Log("BaseProfile: Error loading value with key = " + FullKey(name));
        return std::nullopt;
    }

    template <class T>
    static T GetValue(std::string_view name) {
        if (auto v = TryRead<T>(name)) return *v;
        throw NullValueStoredExeption();
    }

    static bool HasKey(std::string_view name) { return PersistantData::HasKey(FullKey(name)); }
    static void ClearValue(std::string_view name) { PersistantData::DeleteKey(FullKey(name)); }
    static void ClearProfile() { PersistantData::DeleteAll(); }

    // Elements go in before the length, so that a store cut short never leaves
    // a length that names elements which are not there.
    template <class T>
    static void StoreArray(const std::vector<T>& values, std::string_view name) {
        for (size_t i = 0; i < values.size(); ++i) StoreValue(static_cast<const T&>(values[i]), ElementName(name, i));
        StoreValue(static_cast<int32_t>(values.size()), LengthName(name));
    }

    // None when the length is 0 (or missing); empty when it is negative. An
    // element that cannot be read (a save cut short by an older build) reads
    // as T's default, so that the array still loads.
    template <class T>
    static std::optional<std::vector<T>> ResolveArray(std::string_view name) {
        int32_t length = ResolveValue<int32_t>(LengthName(name), 0);
        if (length == 0) return std::nullopt;
        std::vector<T> result;
        if (length < 0) return result;
        result.reserve(static_cast<size_t>(length));
        for (int32_t i = 0; i < length; ++i)
            result.push_back(ResolveValueWitoutDefault<T>(ElementName(name, static_cast<size_t>(i))).value_or(T{}));
        return result;
    }

    template <class T>
    static void StoreLastElementOfArray(const T& value, std::string_view name) {
        int32_t length = ResolveValue<int32_t>(LengthName(name), 0);
        StoreValue(value, ElementName(name, static_cast<size_t>(length < 0 ? 0 : length)));
        StoreValue(length < 0 ? 1 : length + 1, LengthName(name));
    }

    static void ClearArray(std::string_view name);

    // The menu's new game: removes the player's progress, keeps the system
    // settings and every key not named here.
    static void ClearBaseProfileWithoutSystemSettings();

    static float SoundVolume();
    static void SetSoundVolume(float value);
    static float MusicVolume();
    static void SetMusicVolume(float value);
    static bool SkipTraining();
    static void SetSkipTraining(bool value);

    static std::string LengthName(std::string_view name) { return std::string(name) + "Length"; }
    static std::string ElementName(std::string_view name, size_t index) {
        return std::string(name) + std::to_string(index);
    }

private:
    static inline int deferredSaves_ = 0;

    // A value read once and kept while the save store's values stay as they
    // were: the sound volume is asked for on every physics step.
    template <class T>
    struct Cached {
        uint64_t version = 0;  // 0: nothing kept (a dictionary read from has changed at least once)
        T value{};
    };
    template <class T>
    static T ResolveCached(std::string_view name, const T& defaultValue, Cached<T>& cache) {
        const SaveDictionary& data = PersistantData::instance().Store().Data();
        if (cache.version != 0 && cache.version == data.Version()) return cache.value;
        T value = ResolveValue(name, defaultValue);
        cache.value = value;
        cache.version = data.Version();
        return value;
    }
    static Cached<double>& SoundVolumeCache();
    static Cached<float>& MusicVolumeCache();

    template <class T>
    static std::optional<T> TryRead(std::string_view name) {
        try {
            std::optional<std::string> text = PersistantData::GetString(FullKey(name));
            T value{};
            if (ZarpoSerializier::ReadTagged(text.value_or(""), value) == ZarpoSerializier::ReadResult::Null)
                return std::nullopt;
            return value;
        } catch (const NotInitializedError&) {
            throw;  // no store at all is a programming error, not a bad value
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
};

}  // namespace Game::GlobalComponent

ZARPO_ENUM(Game::GlobalComponent::SystemSettingsList, "Game.GlobalComponent.SystemSettingsList",
           {Game::GlobalComponent::SystemSettingsList::QualityLevel, "QualityLevel"},
           {Game::GlobalComponent::SystemSettingsList::FarClipPlane, "FarClipPlane"},
           {Game::GlobalComponent::SystemSettingsList::SoundVolume, "SoundVolume"},
           {Game::GlobalComponent::SystemSettingsList::MusicVolume, "MusicVolume"},
           {Game::GlobalComponent::SystemSettingsList::PerformanceDetected, "PerformanceDetected"});
