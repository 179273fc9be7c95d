// The content loader over every registered component type: an input is a
// type name, a line feed and the component's fields (or "scene" and a whole
// scene document). Loading gives a scene or a content error; the loaded
// objects then live two frames. Nothing may crash or trip a sanitizer.
#include "fuzz_support.h"
#include "platform/engine.h"
#include "platform/json.h"

#include <string>
#include <vector>

using namespace Engine;

namespace {

const std::vector<std::string>& Types() {
    static const std::vector<std::string> types = ComponentRegistry::Names();
    return types;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // OVERCITY_FUZZ_LIST_TYPES=1 prints the names that seed the corpus.
    if (std::getenv("OVERCITY_FUZZ_LIST_TYPES")) {
        for (const auto& t : Types()) std::printf("%s\n", t.c_str());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = FuzzSupport::Text(data, size);
    size_t cut = input.find('\n');
    if (cut == std::string_view::npos) return 0;
    std::string type(input.substr(0, cut));
    Json::Value fields;
    try {
        fields = Json::Parse(input.substr(cut + 1), "fuzz");
    } catch (const Json::ParseError&) {
        return 0;
    }
    FuzzSupport::UseScratchDataFolder();
    Runtime runtime;
    try {
        if (type == "scene") {
            runtime.LoadSceneFromJson(fields, "fuzz.json", LoadSceneMode::Single);
        } else {
            // An unknown name still loads some type, so that no input is wasted.
            if (!ComponentRegistry::Find(type)) type = Types()[std::hash<std::string>{}(type) % Types().size()];
            if (ComponentRegistry::Find(type)->createAsset) {
                if (!fields.is_object()) return 0;
                fields["type"] = type;
                fields["name"] = "FuzzAsset";
                runtime.RegisterAsset(fields, "fuzz.json");
            } else {
                Json::Value object = {{"name", "A"}, {"components", Json::Value::object()}};
                object["components"][type] = std::move(fields);
                Json::Value scene = {{"name", "Fuzz"}, {"roots", Json::Value::array()}};
                scene["roots"].push_back(std::move(object));
                runtime.LoadSceneFromJson(scene, "fuzz.json", LoadSceneMode::Single);
            }
        }
    } catch (const EngineError&) {
        return 0;  // a content error: the clean refusal
    }
    runtime.Step(0.02);
    runtime.Step(0.02);
    return 0;
}
