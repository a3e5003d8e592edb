/*
 * Tracks which computations read which fields and runs them again after a change. While a body
 * runs, g_listener makes its reads subscribe it and g_owner collects the computations and
 * clean-ups it creates. A change only queues its observers in g_pending; the queue is flushed when
 * g_batchDepth is back at zero. Before each run a computation disposes what its last run created
 * and drops its subscriptions, so both are rebuilt from scratch. The state is global and unlocked,
 * so all of it belongs to one thread.
 */
#include "Reactive.h"

#include <algorithm>

namespace tovik {

namespace {

Computation* g_listener = nullptr;
Scope* g_owner = nullptr;
int g_batchDepth = 0;
std::vector<Computation*> g_pending;

// Keeps the batch depth balanced even when a body throws, so one failing view cannot stop every
// later change from being delivered.
struct BatchLevel {
    BatchLevel() { ++g_batchDepth; }
    ~BatchLevel() { --g_batchDepth; }
};

void erase(std::vector<Computation*>& list, Computation* item)
{
    // Fills the gap with the last entry, which avoids shifting but does not keep the observers in
    // order.
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
}

}

namespace detail {
Computation* swapListener(Computation* listener)
{
    return std::exchange(g_listener, listener);
}
}

void flushPending()
{
    // Computations queued while flushing run in the same flush, each at most once per queueing.
    struct Flush {
        // Holds the depth above zero for the whole flush, so a change made by a running
        // computation only appends to the queue and no second flush starts inside this one.
        BatchLevel level;
        ~Flush()
        {
            // Entries remain here only when a body threw. Their flags must be reset, or notify()
            // would take them for queued and never queue them again.
            for (Computation* computation : g_pending) {
                if (computation)
                    computation->m_queued = false;
            }
            g_pending.clear();
        }
    } flush;
    // Goes by index and reads the size each time, because running a computation can grow the
    // vector and move its storage.
    for (std::size_t i = 0; i < g_pending.size(); ++i) {
        // Taken out of the queue before it runs: a computation that has run may be destroyed later
        // in this flush, and the clean-up below must not find it.
        Computation* computation = std::exchange(g_pending[i], nullptr);
        if (!computation)
            continue;
        // Cleared before the run, so a change made during it can queue the computation again.
        computation->m_queued = false;
        computation->run();
    }
}

Observable::~Observable()
{
    for (Computation* observer : m_observers) {
        // A computation may outlive a field it read; without this its next dropSources() would
        // follow a dangling pointer.
        auto& sources = observer->m_sources;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    }
}

void Observable::track() const
{
    if (g_listener)
        g_listener->addSource(this);
}

void Observable::notify()
{
    if (m_observers.empty())
        return;
    for (Computation* observer : m_observers) {
        // Two changes in one batch queue a shared observer once. Nothing runs inside this loop, so
        // the observer list cannot change under it.
        if (!observer->m_queued) {
            observer->m_queued = true;
            g_pending.push_back(observer);
        }
    }
    if (g_batchDepth == 0)
        flushPending();
}

void Scope::adopt(std::unique_ptr<Computation> computation)
{
    m_children.push_back(std::move(computation));
}

void Scope::dispose()
{
    // Children first, newest first, then clean-ups in reverse order of registration.
    auto children = std::move(m_children);
    m_children.clear();
    while (!children.empty())
        children.pop_back();
    // Moved out first, so a clean-up that registers another on this scope does not disturb the
    // loop.
    auto cleanups = std::move(m_cleanups);
    m_cleanups.clear();
    for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it)
        (*it)();
}

Scope* Scope::current()
{
    return g_owner;
}

void runInScope(Scope& scope, const std::function<void()>& body)
{
    // Only the owner changes; reads in the body still subscribe whichever computation is running.
    Scope* previous = std::exchange(g_owner, &scope);
    struct Restore {
        Scope* previous;
        ~Restore() { g_owner = previous; }
    } restore { previous };
    body();
}

void onCleanup(std::function<void()> action)
{
    if (g_owner)
        g_owner->onCleanup(std::move(action));
    else
        action();
}

Computation::Computation(std::function<void()> body) : m_body(std::move(body)) { }

Computation::~Computation()
{
    m_disposed = true;
    dropSources();
    // The slot is nulled and not erased, since a flush in progress is counting through the queue
    // by index.
    if (m_queued)
        std::replace(g_pending.begin(), g_pending.end(), this, static_cast<Computation*>(nullptr));
    m_owned.dispose();
}

void Computation::addSource(const Observable* source)
{
    // One entry per source, however often it is read, so that a single erase in dropSources()
    // fully unsubscribes.
    if (std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end())
        return;
    m_sources.push_back(source);
    source->m_observers.push_back(this);
}

void Computation::dropSources()
{
    for (const Observable* source : m_sources)
        erase(source->m_observers, this);
    m_sources.clear();
}

void Computation::run()
{
    if (m_disposed)
        return;
    m_owned.dispose();
    // Dependencies follow the latest run: if the body reads b only while a is true, a run with a
    // false leaves it deaf to b.
    dropSources();
    // Saved and restored, so a nested effect's reads subscribe that effect and not the outer
    // computation.
    Computation* previousListener = std::exchange(g_listener, this);
    Scope* previousOwner = std::exchange(g_owner, &m_owned);
    struct Restore {
        Computation* listener;
        Scope* owner;
        ~Restore()
        {
            g_listener = listener;
            g_owner = owner;
        }
    } restore { previousListener, previousOwner };
    {
        // Changes made by the body wait until it returns, so it is not run again halfway through.
        BatchLevel level;
        m_body();
    }
    if (g_batchDepth == 0 && !g_pending.empty())
        flushPending();
}

void effect(std::function<void()> body)
{
    auto computation = std::make_unique<Computation>(std::move(body));
    // Taken before ownership moves away, as the unique_ptr is empty by the time of the run.
    Computation* raw = computation.get();
    if (g_owner)
        g_owner->adopt(std::move(computation));
    else
        computation.release(); // lives for the whole run, as stores do
    raw->run();
}

void batch(const std::function<void()>& body)
{
    {
        BatchLevel level;
        body();
    }
    // An inner batch ends at depth 1 or more and leaves delivery to the outermost one.
    if (g_batchDepth == 0 && !g_pending.empty())
        flushPending();
}

}
