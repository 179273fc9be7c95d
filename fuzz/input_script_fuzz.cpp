// The runner's input script: any text is loaded or refused with a content
// error naming its step; a loaded script then plays over a few frames.
#include "fuzz_support.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/json.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json::Value steps;
    try {
        steps = Json::Parse(FuzzSupport::Text(data, size), "script.json");
    } catch (const Json::ParseError&) {
        return 0;
    }
    FuzzSupport::UseScratchDataFolder();
    Runtime runtime;
    try {
        InputScript::LoadJson(steps, "script.json");
    } catch (const EngineError& e) {
        FuzzSupport::Check(std::string_view(e.what()).rfind("script.json", 0) == 0, "an error names the script");
        return 0;
    }
    double clock = 0;
    for (int frame = 0; frame < 4 && InputScript::PendingSteps() > 0; ++frame) {
        InputScript::ApplyDue(clock + 0.25);
        runtime.Step(0.25);
        clock += 0.25;
        (void)Input::Touches();
        (void)Input::GetAxis("Horizontal");
    }
    InputScript::ApplyDue(1e300);
    runtime.Step(0.02);
    return 0;
}
