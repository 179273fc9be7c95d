// The runner's own entry point, called as the command line calls it, and a
// fresh temporary folder for each test's runs.
#pragma once

#include "app/runner.h"
#include "platform/storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace ScenarioTesting {

inline int RunOvercity(std::vector<std::string> args) {
    args.insert(args.begin(), "overcity");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return App::RunMain(static_cast<int>(argv.size()), argv.data());
}

// `root_` is a folder of the test's own, removed after it together with what
// the runs left open in storage.
class RunFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "overcity-run-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        Engine::Storage::Reset();
    }
    std::string root_;
};

}  // namespace ScenarioTesting
