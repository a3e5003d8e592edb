#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace tovik {

// A value or the reason there is none. Failures travel as values; nothing here throws.
template<class T, class E>
class Result {
public:
    using Value = T;
    using Error = E;

    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) { }
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) { }

    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    E& error() & { return std::get<1>(m_state); }
    const E& error() const& { return std::get<1>(m_state); }
    E&& error() && { return std::get<1>(std::move(m_state)); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

private:
    template<std::size_t I, class V>
    Result(std::in_place_index_t<I> index, V&& v) : m_state(index, std::forward<V>(v)) { }

    std::variant<T, E> m_state;
};

// The value of an operation that only succeeds or fails.
struct Done {
    bool operator==(const Done&) const { return true; }
};

}
