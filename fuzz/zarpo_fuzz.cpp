// The typed profile store's reader: any stored text gives a value of the
// asked type, a null, or an exception; a value read writes out and reads back
// to the same text.
#include "core/base_profile.h"
#include "core/zarpo_serializier.h"
#include "fuzz_support.h"

#include <map>
#include <string>
#include <vector>

using Game::GlobalComponent::SystemSettingsList;
using Game::GlobalComponent::ZarpoSerializier;

namespace {

template <class T>
void ReadAs(std::string_view text) {
    T value{};
    try {
        if (ZarpoSerializier::ReadTagged(text, value) == ZarpoSerializier::ReadResult::Null) return;
    } catch (const std::exception&) {
        return;
    }
    std::string written = ZarpoSerializier::JSONSerialize(value);
    T again{};
    try {
        FuzzSupport::Check(ZarpoSerializier::ReadTagged(written, again) == ZarpoSerializier::ReadResult::Value,
                           "a written value reads back as a value");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        FuzzSupport::Check(false, "a written value reads back");
    }
    FuzzSupport::Check(ZarpoSerializier::JSONSerialize(again) == written, "a written value reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the type, as the store's callers each ask for one.
    std::string_view text = FuzzSupport::Text(data + 1, size - 1);
    switch (data[0] % 10) {
    case 0: ReadAs<int32_t>(text); break;
    case 1: ReadAs<int64_t>(text); break;
    case 2: ReadAs<float>(text); break;
    case 3: ReadAs<double>(text); break;
    case 4: ReadAs<bool>(text); break;
    case 5: ReadAs<std::string>(text); break;
    case 6: ReadAs<SystemSettingsList>(text); break;
    case 7: ReadAs<std::vector<int32_t>>(text); break;
    case 8: ReadAs<std::map<std::string, float>>(text); break;
    case 9: ReadAs<std::map<int32_t, std::vector<std::string>>>(text); break;
    }
    return 0;
}
