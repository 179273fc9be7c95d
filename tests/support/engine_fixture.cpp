#include "support/engine_fixture.h"

#include "platform/storage.h"
#include "platform/time/calendar.h"

#include <cstdlib>
#include <filesystem>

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
    // A data folder of the test's own, in-memory preferences, a fixed seed.
    std::string pattern = (std::filesystem::temp_directory_path() / "overcity-test-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) dataFolder_ = made;
    Engine::Storage::Reset();
    // The save file's name runs straight after the persistent path, so the
    // path ends in a separator to put it inside the test's folder.
    Engine::Storage::SetPersistentDataPath(dataFolder_ + "/");
    Engine::Storage::SetApplicationDataPath(dataFolder_);
    Engine::Storage::SetContentPath(Settings().contentFolder.empty() ? TestContent() : Settings().contentFolder);
    Engine::Preferences::OpenInMemory();
    Engine::WallClock::Reset();
    Engine::Random::InitState(1);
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
    Engine::Preferences::Close();
    Engine::Storage::Reset();
    Engine::WallClock::Reset();
    std::error_code ec;
    if (!dataFolder_.empty()) std::filesystem::remove_all(dataFolder_, ec);
}

}  // namespace TestSupport
