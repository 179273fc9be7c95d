/*
 * Runs queued jobs one by one on an owned thread: Run pushes and wakes Loop, which takes the front
 * job, while WaitIdle sleeps until nothing is queued or running. The mutex guards the queue and
 * both flags.
 */
#include "platform/services/worker_thread.h"

#include <cstdio>
#include <exception>

namespace Engine::Services {

// thread_ is the last member declared, so the mutex, queue and flags exist before Loop starts to
// use them.
WorkerThread::WorkerThread() : thread_([this] { Loop(); }) {}

WorkerThread::~WorkerThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void WorkerThread::Run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerThread::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void WorkerThread::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping with nothing left
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // The lock is dropped while the job runs, so a job may itself call Run; busy_ keeps
        // WaitIdle waiting although the queue may already be empty.
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            // A library thread has nobody to report to; a real one would log too.
            std::fprintf(stderr, "library thread job failed: %s\n", e.what());
        }
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

}  // namespace Engine::Services
