#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace tovik::update {

// The threads the update service's work runs on, one for each job, owned by the window's life:
// stop() ends the transfers in flight and waits for every job, so that none outlives the toolkit
// and the objects it reaches. Jobs started after that are not run.
class BackgroundWork {
public:
    BackgroundWork() = default;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;
    ~BackgroundWork();

    void start(std::function<void()> job);
    // Returns once every job has ended. Callable more than once.
    void stop();

private:
    struct Job {
        std::atomic<bool> ended = false;
        std::thread thread;
    };

    std::mutex m_mutex;
    std::list<Job> m_jobs;
    bool m_stopped = false;
};

}
