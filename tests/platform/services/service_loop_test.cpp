/*
 * Checks the order, thread and lifetime rules of the callback loop, then the event list and the
 * call journal. Posted work runs only inside Pump, once the clock has reached its due time.
 * Errors, worker threads and vanished owners must not disturb that. The journal part writes to a
 * real temporary folder and reads the lines back.
 */
#include "platform/services/service_loop.h"
#include "platform/services/listeners.h"
#include "platform/services/recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Engine;

TEST(ServiceLoop, RunsDueCallbacksByDueTimeThenPostingOrder) {
    ServiceLoop loop;
    std::vector<std::string> ran;
    loop.Post(2.0, [&] { ran.push_back("late"); });
    loop.Post(1.0, [&] { ran.push_back("a"); });
    loop.Post(1.0, [&] { ran.push_back("b"); });
    loop.Post(0.0, [&] { ran.push_back("now"); });
    // Pump returns how many callbacks it ran: just "now" at 0.5, then "a" and "b" at 1.0.
    EXPECT_EQ(loop.Pump(0.5), 1u);
    EXPECT_EQ(loop.Pump(1.0), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "a", "b"}));
    loop.Pump(0.2);  // time never goes backwards
    EXPECT_DOUBLE_EQ(loop.Now(), 1.0);
    loop.Pump(2.0);
    EXPECT_EQ(ran.back(), "late");
}

TEST(ServiceLoop, CallbacksPostedDuringAPumpWaitForTheNext) {
    ServiceLoop loop;
    int runs = 0;
    // The function posts itself again with no delay. If a pump also ran work posted during it, the
    // first Pump would never return.
    std::function<void()> again = [&] {
        ++runs;
        loop.Post(0, again);
    };
    loop.Post(0, again);
    loop.Pump(0);
    EXPECT_EQ(runs, 1);
    loop.Pump(0);
    EXPECT_EQ(runs, 2);
}

TEST(ServiceLoop, AnExceptionIsReportedAndThePumpGoesOn) {
    ServiceLoop loop;
    std::vector<std::string> errors;
    loop.SetErrorHandler([&](const std::string& e) { errors.push_back(e); });
    bool after = false;
    loop.Post(0, [] { throw std::runtime_error("boom"); });
    loop.Post(0, [&] { after = true; });
    loop.Pump(0);
    // The handler gets the exception's text, and the callback behind the throwing one still runs
    // in the same pump.
    EXPECT_EQ(errors, std::vector<std::string>{"boom"});
    EXPECT_TRUE(after);
}

TEST(ServiceLoop, WorkerPostsRunOnThePumpingThread) {
    ServiceLoop loop;
    std::thread::id ranOn;
    std::thread worker([&] { loop.PostFromWorker([&] { ranOn = std::this_thread::get_id(); }); });
    // Joining first guarantees that the post has been made before the pump. A default thread id
    // matches no running thread, so the check also fails if the callback never ran.
    worker.join();
    loop.Pump(0);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ServiceLoop, CallbacksOfAGoneSimulationAreDropped) {
    ServiceLoop loop;
    bool ran = false;
    {
        // Work posted through the scheduler is tied to its lifetime: leaving the scope drops the
        // callback although the loop itself survives.
        Services::Scheduler scheduler(loop);
        scheduler.Post(0, [&] { ran = true; });
    }
    loop.Pump(1);
    EXPECT_FALSE(ran);
}

TEST(Listeners, RaiseOverASnapshotInSubscriptionOrder) {
    Services::Event<int> event;
    std::vector<std::string> calls;
    // Declared ahead of the first handler, which captures it by reference and reads it during the
    // raise, after the second Add has set it.
    Services::Event<int>::Handle second = 0;
    event.Add([&](int v) {
        calls.push_back("first " + std::to_string(v));
        event.Remove(second);  // still called in this raise
        event.Add([&](int) { calls.push_back("late"); });
    });
    second = event.Add([&](int v) { calls.push_back("second " + std::to_string(v)); });
    event.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1"}));
    // Two handlers, less the removed second one, plus the "late" one added during the raise,
    // leaves two.
    EXPECT_EQ(event.Count(), 2u);
}

TEST(ServiceJournal, AppendsJsonLinesOnlyWhenAFolderIsSet) {
    // No folder is set yet, so the first entry stays in memory only. That is why the file ends up
    // with two lines while Entries() holds three.
    ServiceRecorder recorder;
    ServiceJournal journal("test.jsonl", recorder);
    journal.Add({{"call", "A"}});
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("overcity-journal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    recorder.SetFolder(folder);
    journal.Add({{"call", "B"}, {"n", 1}});
    journal.Add({{"call", "B"}, {"n", 2}});
    // The journal is still alive while the file is read, so each Add must have its line written
    // out before it returns.
    std::ifstream in(folder / "test.jsonl");
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(lines, (std::vector<std::string>{R"({"call":"B","n":1})", R"({"call":"B","n":2})"}));
    EXPECT_EQ(journal.Entries().size(), 3u);
    EXPECT_EQ(journal.Count("B"), 2u);
}
