// The JSON parser and the typed readers: any text either parses or fails with
// a ParseError that has a place; a parsed value writes out and reads back
// equal; the library's own parser agrees on every text within our limits;
// the typed readers give a value or a FieldError, never anything else.
#include "fuzz_support.h"
#include "platform/json.h"

#include <cmath>

using namespace Engine;

namespace {

void ReadEveryField(const Json::Value& object) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& k = it.key();
        (void)Json::ReadFloat(object, k);
        (void)Json::ReadInt(object, k);
        (void)Json::ReadBool(object, k);
        (void)Json::ReadString(object, k);
        (void)Json::ReadVector3(object, k);
        (void)Json::ReadEuler(object, k);
        (void)Json::ReadColor(object, k);
        try {
            (void)Json::RequireInt(object, k);
            (void)Json::RequireFloat(object, k);
            (void)Json::RequireVector3(object, k);
            (void)Json::RequireColor(object, k);
        } catch (const Json::FieldError& e) {
            FuzzSupport::Check(e.Field() == k, "a field error names its field");
        }
        if (auto i = Json::IntegerIn(it.value(), -7, 7)) FuzzSupport::Check(*i >= -7 && *i <= 7, "IntegerIn's range");
        if (auto f = Json::FloatIn(it.value())) FuzzSupport::Check(std::isfinite(*f), "FloatIn gives finite floats");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = FuzzSupport::Text(data, size);
    // The library reads a NUL byte as the end of the text (so "0\0junk" is 0);
    // ours refuses what follows. Only texts without one are compared.
    const bool comparable = text.find('\0') == std::string_view::npos;
    Json::Value value;
    try {
        value = Json::Parse(text, "fuzz");
    } catch (const Json::ParseError& e) {
        FuzzSupport::Check(e.Line() >= 1 && e.Column() >= 1 && e.Source() == "fuzz", "a parse error has a place");
        std::string reason = e.what();
        // Within our limits the library must refuse the text too.
        if (comparable && reason.find("nest deeper") == std::string::npos &&
            reason.find("out of range") == std::string::npos) {
            bool libraryRefused = false;
            try {
                (void)Json::Value::parse(text);
            } catch (const std::exception&) {
                libraryRefused = true;
            }
            FuzzSupport::Check(libraryRefused, "the library's parser refuses what ours refuses");
        }
        return 0;
    }
    if (comparable) {
        Json::Value library;
        try {
            library = Json::Value::parse(text);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            FuzzSupport::Check(false, "the library's parser accepts what ours accepts");
        }
        FuzzSupport::Check(library == value, "the library's parser reads the same value");
    }
    std::string written = Json::Dump(value);
    Json::Value again = Json::Parse(written, "written");
    FuzzSupport::Check(again == value, "a written value reads back equal");
    FuzzSupport::Check(Json::Dump(again) == written, "writing is stable");
    if (value.is_object()) ReadEveryField(value);
    if (value.is_array())
        for (const auto& e : value)
            if (e.is_object()) ReadEveryField(e);
    return 0;
}
