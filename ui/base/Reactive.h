#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tovik {

// Observable fields and the computations that read them. A computation re-runs only when a field
// it read during its last run changes; changes made inside `batch` (and every single `set`) are
// delivered once the outermost change ends, so no computation sees half an update.

class Computation;

class Observable {
public:
    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;
    ~Observable();

protected:
    void track() const;
    void notify();

private:
    friend class Computation;
    mutable std::vector<Computation*> m_observers;
};

// A field of a store. Lists and maps are replaced by a new value, never edited in place.
template<class T>
class Field : public Observable {
public:
    Field() = default;
    explicit Field(T initial) : m_value(std::move(initial)) { }

    const T& get() const
    {
        track();
        return m_value;
    }
    const T& operator()() const { return get(); }
    // Reads without making the running computation depend on the field.
    const T& peek() const { return m_value; }

    void set(T value)
    {
        if constexpr (std::equality_comparable<T>) {
            if (value == m_value)
                return;
        }
        m_value = std::move(value);
        notify();
    }

private:
    T m_value {};
};

// Owns computations and clean-up actions; disposing it (or destroying it) ends them all.
// A computation's own re-run disposes what its previous run created.
class Scope {
public:
    Scope() = default;
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { dispose(); }

    void onCleanup(std::function<void()> action) { m_cleanups.push_back(std::move(action)); }
    void adopt(std::unique_ptr<Computation> computation);
    void dispose();

    // The scope that computations and clean-ups created now belong to (null outside any).
    static Scope* current();

private:
    std::vector<std::unique_ptr<Computation>> m_children;
    std::vector<std::function<void()>> m_cleanups;
};

// Runs `body` with `scope` as the current owner.
void runInScope(Scope& scope, const std::function<void()>& body);

// Registers a clean-up with the current scope; runs it at once when there is none.
void onCleanup(std::function<void()> action);

class Computation {
public:
    explicit Computation(std::function<void()> body);
    Computation(const Computation&) = delete;
    Computation& operator=(const Computation&) = delete;
    ~Computation();

    void run();

private:
    friend class Observable;
    friend void flushPending();
    void addSource(const Observable* source);
    void dropSources();

    std::function<void()> m_body;
    std::vector<const Observable*> m_sources;
    Scope m_owned;
    bool m_queued { false };
    bool m_disposed { false };
};

// Creates a computation owned by the current scope (or by nobody: then it lives as long as the
// process) and runs it once now.
void effect(std::function<void()> body);

// Groups changes into one: computations run once, after `body` returns.
void batch(const std::function<void()>& body);

// Runs `body` without recording what it reads.
template<class F>
decltype(auto) untrack(F&& body);

namespace detail {
Computation* swapListener(Computation* listener);
}

template<class F>
decltype(auto) untrack(F&& body)
{
    struct Restore {
        Computation* previous;
        ~Restore() { detail::swapListener(previous); }
    } restore { detail::swapListener(nullptr) };
    return std::forward<F>(body)();
}

}
