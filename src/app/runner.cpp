#include "app/runner.h"

#include "app/camera_report.h"
#include "app/hero_account.h"
#include "app/quest_session.h"
#include "app/shop_visit.h"

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/services/recorder.h"
#include "platform/storage.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifndef OVERCITY_BUNDLED_CONTENT
#define OVERCITY_BUNDLED_CONTENT "content"
#endif

namespace App {
namespace {

namespace fs = std::filesystem;

struct Options {
    std::string content = OVERCITY_BUNDLED_CONTENT;
    std::string dataDir;
    std::string scene;
    std::string input;
    double seconds = 20;
    int fps = 30;
    uint32_t seed = 1;
    bool realtime = false;
    bool help = false;
};

const char* kUsage =
    "usage: overcity [--content DIR] [--data-dir DIR] [--scene NAME] [--input FILE] [--seconds N] [--fps N] "
    "[--seed N] [--realtime]\n"
    "  Plays the game headless from the start-up scene (or NAME) and prints an account of the run.\n"
    "  Without --input, the content's settings/session.json plays once its scene is reached.\n";

// A per-user data folder, as a phone gives each application its own.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "overcity").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "overcity").string();
    return (fs::temp_directory_path() / "overcity").string();
}

std::optional<double> ParseNumber(const std::string& s) {
    try {
        size_t used = 0;
        double v = std::stod(s, &used);
        if (used != s.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

// Returns an error text, or empty when the arguments are good.
std::string Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            (void)what;
            return std::string(argv[++i]);
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--content" || a == "--data-dir" || a == "--scene" || a == "--input" || a == "--seconds" ||
                   a == "--fps" || a == "--seed") {
            auto v = value(a.c_str());
            if (!v) return a + " needs a value";
            if (a == "--content")
                o.content = *v;
            else if (a == "--data-dir")
                o.dataDir = *v;
            else if (a == "--scene")
                o.scene = *v;
            else if (a == "--input")
                o.input = *v;
            else {
                auto n = ParseNumber(*v);
                if (!n) return a + " needs a number, not '" + *v + "'";
                if (a == "--seconds") {
                    if (*n < 0) return "--seconds cannot be negative";
                    o.seconds = *n;
                } else if (a == "--fps") {
                    if (*n < 1 || *n > 1000 || *n != std::floor(*n))
                        return "--fps must be a whole number from 1 to 1000";
                    o.fps = static_cast<int>(*n);
                } else {
                    if (*n < 0 || *n > 4294967295.0 || *n != std::floor(*n)) return "--seed must be a whole number";
                    o.seed = static_cast<uint32_t>(*n);
                }
            }
        } else {
            return "unknown argument '" + a + "'";
        }
    }
    // The engine counts frames in an int.
    if (o.seconds * o.fps >= static_cast<double>(std::numeric_limits<int>::max()))
        return "--seconds is longer than a run can count at " + std::to_string(o.fps) + " fps";
    return {};
}

const char* LevelText(Engine::LogLevel l) {
    switch (l) {
    case Engine::LogLevel::Info: return "info";
    case Engine::LogLevel::Warning: return "warning";
    default: return "error";
    }
}

}  // namespace

int RunMain(int argc, char** argv) {
    Options o;
    if (std::string err = Parse(argc, argv, o); !err.empty()) {
        std::fprintf(stderr, "overcity: %s\n%s", err.c_str(), kUsage);
        return 2;
    }
    if (o.help) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (!fs::is_directory(o.content) || !fs::exists(fs::path(o.content) / "settings" / "world.json")) {
        std::fprintf(stderr, "overcity: '%s' is not a content folder (no settings/world.json)\n", o.content.c_str());
        return 2;
    }
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
    std::error_code ec;
    fs::create_directories(o.dataDir, ec);
    if (!fs::is_directory(o.dataDir)) {
        std::fprintf(stderr, "overcity: cannot create the data folder '%s'\n", o.dataDir.c_str());
        return 2;
    }

    // The persistent path is used as given and the save file's name runs straight
    // after it; a trailing separator keeps the file inside the data folder.
    std::string persistent = o.dataDir;
    if (persistent.back() != '/') persistent += '/';
    Engine::Storage::SetPersistentDataPath(persistent);
    Engine::Storage::SetApplicationDataPath(o.dataDir);
    Engine::Storage::SetContentPath(o.content);
    Engine::Random::InitState(static_cast<int>(o.seed));
    Engine::ServiceRecorder::Shared().SetFolder(o.dataDir);

    int errors = 0;
    int sink = Engine::Debug::AddSink([&errors](const Engine::LogEntry& e) {
        if (e.level == Engine::LogLevel::Error) ++errors;
        std::printf("[%8.3f] %-7s %s\n", Engine::Time::TimeSinceStart(), LevelText(e.level), e.text.c_str());
    });

    int code = 0;
    bool started = false;  // errors of the content before the first frame exit with 2
    try {
        Engine::RuntimeSettings settings;
        settings.contentFolder = o.content;
        settings.seed = o.seed;
        Engine::Runtime runtime(settings);
        started = true;
        Engine::SceneManager::sceneLoaded().Add([](Engine::Scene s, Engine::LoadSceneMode mode) {
            std::printf("[%8.3f] scene   loaded \"%s\"%s\n", Engine::Time::TimeSinceStart(), s.Name().c_str(),
                        mode == Engine::LoadSceneMode::Additive ? " (additive)" : "");
        });
        Engine::SceneManager::sceneUnloaded().Add([](Engine::Scene s) {
            if (s.Name().empty()) return;  // the untitled scene objects made in code start in
            std::printf("[%8.3f] scene   unloaded \"%s\"\n", Engine::Time::TimeSinceStart(), s.Name().c_str());
        });
        Engine::Application::urlOpened().Add([](const std::string& url) {
            std::printf("[%8.3f] link    opened %s (recorded, not executed)\n", Engine::Time::TimeSinceStart(),
                        url.c_str());
        });

        // A script of inputs: the --input file, else the content's bundled
        // session. A list of timed steps runs on game time; {"scene": name,
        // "steps": [...]} waits for that scene and counts from its load.
        std::string scriptPath = o.input;
        if (scriptPath.empty() && fs::exists(fs::path(o.content) / "settings" / "session.json"))
            scriptPath = (fs::path(o.content) / "settings" / "session.json").string();
        std::string scriptScene;
        double scriptStart = 0;
        bool scriptRunning = true;
        if (!scriptPath.empty()) {
            std::string text;
            if (auto t = Engine::Storage::ReadAllText(scriptPath))
                text = *t;
            else {
                std::fprintf(stderr, "overcity: cannot read the input script '%s'\n", scriptPath.c_str());
                Engine::Debug::RemoveSink(sink);
                return 2;
            }
            try {
                Engine::Json::Value doc = Engine::Json::Parse(text, scriptPath);
                if (doc.is_object()) {
                    if (!doc.contains("scene") || !doc["scene"].is_string() || !doc.contains("steps"))
                        throw Engine::EngineError(
                            scriptPath + ": a script is a list of steps or {\"scene\": name, \"steps\": [...]}");
                    scriptScene = doc["scene"].get<std::string>();
                    scriptRunning = false;
                    doc = doc["steps"];
                }
                Engine::InputScript::LoadJson(doc, scriptPath);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "overcity: %s\n", e.what());
                Engine::Debug::RemoveSink(sink);
                return 2;
            }
        }
        // The listeners see this run's locals: they go when the run ends.
        struct Listeners {
            Engine::ListenerId scene, step;
            ~Listeners() {
                Engine::SceneManager::sceneLoaded().Remove(scene);
                Engine::InputScript::stepApplied().Remove(step);
            }
        } listeners{Engine::SceneManager::sceneLoaded().Add([&](Engine::Scene s, Engine::LoadSceneMode) {
                        if (scriptRunning || s.Name() != scriptScene) return;
                        scriptRunning = true;
                        scriptStart = Engine::Time::TimeSinceStartAsDouble();
                    }),
                    // Printed at the start of the frame that the step takes effect in.
                    Engine::InputScript::stepApplied().Add([frame = 1.0 / o.fps](const std::string& step) {
                        std::printf("[%8.3f] input   %s\n", Engine::Time::TimeSinceStartAsDouble() + frame,
                                    step.c_str());
                    })};

        std::string start = o.scene;
        if (start.empty()) start = runtime.WorldSettings().value("startScene", std::string("Loading"));
        std::printf("Overcity: content %s, data %s, scene \"%s\", %.1f s at %d fps, seed %u\n", o.content.c_str(),
                    o.dataDir.c_str(), start.c_str(), o.seconds, o.fps, o.seed);
        try {
            // A scene other than the start-up one is played as if the game had
            // reached it: the long-lived objects the start-up scene would have
            // made (the world settings' bootstrap list of templates) come first.
            if (start != runtime.WorldSettings().value("startScene", std::string("Loading")) &&
                runtime.WorldSettings().contains("bootstrap")) {
                for (const auto& name : runtime.WorldSettings()["bootstrap"]) {
                    Engine::GameObject* t = Engine::LoadTemplate(name.get<std::string>());
                    if (!t)
                        throw Engine::EngineError("The bootstrap template '" + name.get<std::string>() +
                                                  "' is missing");
                    Engine::GameObject* made = Engine::Instantiate(t);
                    made->SetName(t->Name());
                    Engine::DontDestroyOnLoad(made);
                }
            }
            runtime.LoadSceneNow(start, Engine::LoadSceneMode::Single);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "overcity: %s\n", e.what());
            Engine::Debug::RemoveSink(sink);
            return 2;
        }

        // Without a script of inputs, the game scene plays its scripted session.
        std::optional<QuestSession> session;
        if (o.input.empty()) session.emplace();
        HeroAccount hero;
        const double dt = 1.0 / o.fps;
        const long frames = static_cast<long>(std::llround(o.seconds * o.fps));
        auto wall = std::chrono::steady_clock::now();
        CameraReport camera;
        for (long f = 0; f < frames && !Engine::Application::QuitRequested(); ++f) {
            // Steps due by this frame's start take effect in its input step; a
            // microsecond absorbs the rounding of the summed frame times.
            if (scriptRunning)
                Engine::InputScript::ApplyDue(Engine::Time::TimeSinceStartAsDouble() - scriptStart + dt + 1e-6);
            runtime.Step(dt);
            camera.AfterFrame();
            if (session) session->Step();
            hero.Step();
            if (o.realtime) {
                wall +=
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(dt));
                std::this_thread::sleep_until(wall);
            }
        }
        // Without a chosen scene or script, the default run ends at the shop.
        if (o.scene.empty() && o.input.empty() && !Engine::Application::QuitRequested()) VisitShop(runtime, dt);
        runtime.QuitApplication();
        std::printf("Overcity: ran %d frames, %.2f game seconds, scene \"%s\", %d error(s)\n",
                    Engine::Time::FrameCount(), Engine::Time::TimeSinceStart(),
                    Engine::SceneManager::GetActiveScene().Name().c_str(), errors);
    } catch (const std::exception& e) {
        if (started) {
            std::fprintf(stderr, "overcity: error: %s\n", e.what());
            code = 1;
        } else {
            std::fprintf(stderr, "overcity: %s\n", e.what());
            Engine::Debug::RemoveSink(sink);
            return 2;
        }
    }
    Engine::Debug::RemoveSink(sink);
    if (code == 0 && errors > 0) code = 1;
    return code;
}

}  // namespace App
