// What every fuzz target shares: a check that ends the run as a crash (so
// libFuzzer keeps the input), and quiet, contained engine state.
#pragma once

#include "platform/log.h"
#include "platform/storage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>

namespace FuzzSupport {

// A property that must hold for every input: a failure is a finding.
inline void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// A data folder of the process's own: the save store and the services write
// there. It goes when the process exits, so runs leave nothing in /tmp.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/overcity-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        Check(made != nullptr, "a scratch data folder");
        path_ = made;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Call before each runtime.
inline void UseScratchDataFolder() {
    static const ScratchFolder scratch;
    const std::string& folder = scratch.Path();
    Engine::Storage::Reset();
    Engine::Storage::SetPersistentDataPath(folder + "/");
    Engine::Storage::SetApplicationDataPath(folder);
    Engine::Preferences::OpenInMemory();
}

}  // namespace FuzzSupport
