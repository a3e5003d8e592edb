#include "update/BackgroundWork.h"

#include "update/HttpGet.h"

namespace tovik::update {

BackgroundWork::~BackgroundWork()
{
    stop();
}

void BackgroundWork::start(std::function<void()> job)
{
    std::lock_guard lock(m_mutex);
    if (m_stopped)
        return;
    // The threads of jobs that have ended are let go here, so that they do not pile up over a
    // long session; each has nothing left to do but return.
    m_jobs.remove_if([](Job& ended) {
        if (!ended.ended)
            return false;
        ended.thread.join();
        return true;
    });
    // A list, so that each job's entry stays where it is while others come and go.
    Job& entry = m_jobs.emplace_back();
    entry.thread = std::thread([&entry, job = std::move(job)] {
        job();
        entry.ended = true;
    });
}

void BackgroundWork::stop()
{
    std::list<Job> jobs;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        jobs.splice(jobs.end(), m_jobs);
    }
    // A job waits for its network far longer than for anything else it does.
    abortHttpTransfers();
    for (Job& job : jobs)
        job.thread.join();
}

}
