// The save file: any text is read into a dictionary or refused with the
// store's own errors; what is read writes out and reads back to the same
// text; every accessor gives a value or a typed error.
#include "core/save_store.h"
#include "fuzz_support.h"
#include "platform/json.h"

#include <stdexcept>

using Game::GlobalComponent::SaveDictionary;
using Game::GlobalComponent::SaveStoreTypeError;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SaveDictionary d;
    try {
        d = SaveDictionary::FromText(FuzzSupport::Text(data, size), "AppPreferences.json");
    } catch (const Engine::Json::ParseError&) {
        return 0;
    } catch (const SaveStoreTypeError&) {
        return 0;
    }
    std::string text = d.ToText();
    SaveDictionary back = SaveDictionary::FromText(text, "written");
    FuzzSupport::Check(back.Count() == d.Count(), "the written file has every member");
    FuzzSupport::Check(back.ToText() == text, "the written file reads back to the same text");
    for (const auto& [key, value] : d.Entries()) {
        FuzzSupport::Check(d.HasKey(key), "every member is found by its key");
        try {
            (void)d.GetInt(key);
        } catch (const SaveStoreTypeError&) {
        } catch (const std::overflow_error&) {}
        try {
            (void)d.GetFloat(key);
            (void)d.GetString(key);
        } catch (const SaveStoreTypeError&) {}
    }
    return 0;
}
