// One library-owned thread that runs jobs in order: how a simulated library
// delivers the callbacks that a real one raises from its own thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Engine::Services {

class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();  // finishes the queued jobs, then joins
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Run(std::function<void()> job);
    // Blocks until every job queued so far has run.
    void WaitIdle();
    std::thread::id Id() const { return thread_.get_id(); }

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace Engine::Services
