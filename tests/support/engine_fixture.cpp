#include "support/engine_fixture.h"

namespace TestSupport {

std::vector<std::string>& CallLog::Calls() {
    static std::vector<std::string> calls;
    return calls;
}

std::string CallLog::Joined() {
    std::string out;
    for (auto& c : Calls()) {
        if (!out.empty()) out += " ";
        out += c;
    }
    return out;
}

Engine::RuntimeSettings EngineTest::Settings() const { return {}; }

void EngineTest::SetUp() {
    CallLog::Calls().clear();
    log_ = std::make_unique<Engine::LogCapture>();
    runtime_ = std::make_unique<Engine::Runtime>(Settings());
}

void EngineTest::TearDown() {
    runtime_.reset();
    for (const auto& e : log_->Entries()) {
        if (e.level != Engine::LogLevel::Error) continue;
        bool expected = false;
        for (auto& part : expectedErrors_)
            if (e.text.find(part) != std::string::npos) expected = true;
        if (!expected) ADD_FAILURE() << "Unexpected error in the log: " << e.text;
    }
    log_.reset();
    CallLog::Calls().clear();
}

}  // namespace TestSupport
