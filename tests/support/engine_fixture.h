// A fresh engine per test: objects built in code or from a small scene, frames
// and fixed steps stepped at chosen times, the log captured. An error in the
// log that the test did not announce fails the test.
#pragma once

#include "platform/engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Override to load tests' own content or change the fixed step.
    virtual Engine::RuntimeSettings Settings() const;

public:
    Engine::Runtime& Rt() { return *runtime_; }
    void Frame(double dt = 1.0 / 30.0) { runtime_->Step(dt); }
    void Frames(int n, double dt = 1.0 / 30.0) { runtime_->StepFrames(n, dt); }
    // Ends the runtime, as the end of a test does, and starts a fresh one: what
    // the first left in static state must not reach the second.
    void RestartRuntime() {
        runtime_.reset();
        runtime_ = std::make_unique<Engine::Runtime>(Settings());
    }
    Engine::GameObject* Make(const std::string& name, Engine::Transform* parent = nullptr) {
        return Engine::GameObject::Create(name, parent);
    }
    // An error text (or part of one) the test expects to see logged.
    void ExpectError(std::string part) { expectedErrors_.push_back(std::move(part)); }
    Engine::LogCapture& Log() { return *log_; }

protected:
    static std::string TestContent() { return OVERCITY_TEST_CONTENT; }
    // A runtime's settings on the tests' own content, for a Settings() override.
    static Engine::RuntimeSettings TestContentSettings() {
        Engine::RuntimeSettings s;
        s.contentFolder = TestContent();
        return s;
    }
    // The test's own persistent data folder (removed after the test).
    const std::string& DataFolder() const { return dataFolder_; }

private:
    std::unique_ptr<Engine::LogCapture> log_;
    std::unique_ptr<Engine::Runtime> runtime_;
    std::vector<std::string> expectedErrors_;
    std::string dataFolder_;
};

// Records hook calls in order, across every component of a test.
struct CallLog {
    static std::vector<std::string>& Calls();
    static void Add(const std::string& s) { Calls().push_back(s); }
    static std::string Joined();
};

}  // namespace TestSupport
