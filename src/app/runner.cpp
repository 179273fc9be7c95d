#include "app/runner.h"

#include "app/camera_report.h"
#include "app/combo_session.h"
#include "app/death_run.h"
#include "app/event_log.h"
#include "app/game_visit.h"
#include "app/hero_account.h"
#include "app/moves_run.h"
#include "app/npc_account.h"
#include "app/options.h"
#include "app/quest_session.h"
#include "app/ragdoll_run.h"
#include "app/remote_content.h"
#include "app/rewards_visit.h"
#include "app/road_account.h"
#include "app/shop_visit.h"
#include "app/strike_run.h"
#include "app/survival_run.h"
#include "app/traffic_run.h"

#include "platform/engine.h"
#include "platform/engine/content_check.h"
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

namespace App {
namespace {

namespace fs = std::filesystem;

const char* LevelText(Engine::LogLevel l) {
    switch (l) {
    case Engine::LogLevel::Info: return "info";
    case Engine::LogLevel::Warning: return "warning";
    default: return "error";
    }
}

// A fixed wall clock lasts the run only.
struct ClockGuard {
    bool fixed = false;
    ~ClockGuard() {
        if (fixed) Engine::WallClock::Reset();
    }
};

}  // namespace

int RunMain(int argc, char** argv) {
    Options o;
    if (std::string err = ParseOptions(argc, argv, o); !err.empty()) {
        std::fprintf(stderr, "overcity: %s (see --help)\n", err.c_str());
        return 2;
    }
    if (o.help) {
        std::printf("%s", Usage().c_str());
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

    ClockGuard clock;
    if (o.clock) {
        // Local time is universal time too, so that a replay reads the same
        // day on any machine.
        Engine::WallClock::SetUtcNow(*o.clock);
        Engine::WallClock::SetTimeZoneOffset(Engine::TimeSpan(0));
        clock.fixed = true;
    }

    int errors = 0;
    int sink = Engine::Debug::AddSink([&errors, level = o.log](const Engine::LogEntry& e) {
        if (e.level == Engine::LogLevel::Error) ++errors;
        if (Shows(level, e.level))
            std::printf("[%8.3f] %-7s %s\n", Engine::Time::TimeSinceStart(), LevelText(e.level), e.text.c_str());
    });
    // Made before the runtime, so that it still hears the saves and unloads of
    // the runtime's end.
    std::optional<EventLog> events;
    if (!o.events.empty()) {
        EventLog::Echo echo;
        if (o.log == ConsoleLevel::Debug)
            echo = [](const std::string& line) {
                std::printf("[%8.3f] event   %s\n", Engine::Time::TimeSinceStart(), line.c_str());
            };
        events.emplace(o.events, echo);
        if (!events->Ok()) {
            std::fprintf(stderr, "overcity: cannot write the event log '%s'\n", o.events.c_str());
            Engine::Debug::RemoveSink(sink);
            return 2;
        }
    }

    int code = 0;
    bool started = false;  // errors of the content before the first frame exit with 2
    try {
        Engine::RuntimeSettings settings;
        settings.contentFolder = o.content;
        settings.seed = o.seed;
        Engine::Runtime runtime(settings);
        // An unreadable remote/ folder is content: it exits with 2 like the rest.
        ConfigureRemoteContent(o.content);
        if (o.scene.empty() && o.input.empty()) UseDefaultRunDate();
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
        int scriptStartFrame = 0;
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
                        scriptStartFrame = Engine::Time::FrameCount();
                    }),
                    // Printed at the start of the frame that the step takes effect in.
                    Engine::InputScript::stepApplied().Add([frame = 1.0 / o.fps](const std::string& step) {
                        std::printf("[%8.3f] input   %s\n", Engine::Time::TimeSinceStartAsDouble() + frame,
                                    step.c_str());
                    })};

        std::string start = o.scene;
        if (start.empty()) start = runtime.WorldSettings().value("startScene", std::string("Loading"));
        std::printf("Overcity: content %s, data %s, scene \"%s\", %.1f s at %d fps, seed %u%s\n", o.content.c_str(),
                    o.dataDir.c_str(), start.c_str(), o.seconds, o.fps, o.seed,
                    o.clock ? (", clock " + o.clock->ToString("yyyy-MM-dd HH:mm:ss") + " UTC").c_str() : "");
        if (events)
            events->Write("run", {{"scene", start},
                                  {"seconds", o.seconds},
                                  {"fps", o.fps},
                                  {"seed", o.seed},
                                  {"clock", o.clock ? o.clock->ToString("yyyy-MM-ddTHH:mm:ss") : std::string()},
                                  {"script", !scriptPath.empty()}});
        try {
            // Bad scene content stops the run before anything of it starts
            // (the save store's first save comes with the bootstrap objects).
            Engine::CheckSceneContent(start);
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
        std::optional<ComboSession> combos;
        if (o.input.empty()) {
            session.emplace();
            combos.emplace();
        }
        HeroAccount hero;
        NpcAccount npcs;
        std::optional<RoadAccount> road(std::in_place);
        const double dt = 1.0 / o.fps;
        const long frames = static_cast<long>(std::llround(o.seconds * o.fps));
        auto wall = std::chrono::steady_clock::now();
        CameraReport camera;
        for (long f = 0; f < frames && !Engine::Application::QuitRequested(); ++f) {
            // Steps due by this frame's start take effect in its input step; a
            // microsecond absorbs the rounding of the summed frame times.
            // Frame steps count the frames of the script's clock from 1.
            if (scriptRunning)
                Engine::InputScript::ApplyDue(Engine::Time::TimeSinceStartAsDouble() - scriptStart + dt + 1e-6,
                                              Engine::Time::FrameCount() - scriptStartFrame + 1);
            runtime.Step(dt);
            if (clock.fixed) Engine::WallClock::Advance(Engine::TimeSpan::FromSeconds(dt));
            camera.AfterFrame();
            if (session) session->Step();
            if (combos) combos->Step(session && session->Done());
            hero.Step();
            npcs.Step();
            if (o.realtime) {
                wall +=
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(dt));
                std::this_thread::sleep_until(wall);
            }
        }
        // Without a chosen scene or script, the default run goes on to the
        // menu, its shop and a game, back to the menu, plays a round of
        // survival, tries the hero's super moves, watches the traffic and
        // collects the rewarded grants.
        if (o.scene.empty() && o.input.empty() && !Engine::Application::QuitRequested()) {
            road.reset();  // the visits tell their own steps
            EnterMenu(runtime, dt);
            VisitShop(runtime, dt);
            VisitGame(runtime, dt);
            PlayStrikes(runtime, dt);
            PlayKnockDown(runtime, dt);
            PlayDeath(runtime, dt);
            PlaySurvival(runtime, dt);
            PlayMoves(runtime, dt);
            WatchTraffic(runtime, dt);
            CollectRewards(runtime, dt);
        }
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
