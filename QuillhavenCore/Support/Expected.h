#pragma once

#include <utility>
#include <variant>

namespace qh {

// The error side of an Expected, so that `return Unexpected(error);` reads as what it is.
template<class E>
struct Unexpected {
    E error;
    explicit Unexpected(E e)
        : error(std::move(e))
    {
    }
};

// A value or the error that kept it from being made. Errors travel as values through
// this type; callers test it and propagate with `if (!x) return Unexpected(x.error());`.
template<class T, class E>
class Expected {
public:
    Expected(T value)
        : m_storage(std::in_place_index<0>, std::move(value))
    {
    }
    Expected(Unexpected<E> error)
        : m_storage(std::in_place_index<1>, std::move(error.error))
    {
    }

    bool hasValue() const { return m_storage.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() & { return std::get<0>(m_storage); }
    const T& value() const& { return std::get<0>(m_storage); }
    T&& value() && { return std::get<0>(std::move(m_storage)); }
    const E& error() const { return std::get<1>(m_storage); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    T valueOr(T fallback) const { return hasValue() ? value() : std::move(fallback); }

private:
    std::variant<T, E> m_storage;
};

// An operation that gives nothing back but may fail.
template<class E>
class Expected<void, E> {
public:
    Expected() = default;
    Expected(Unexpected<E> error)
        : m_failed(true)
        , m_error(std::move(error.error))
    {
    }

    bool hasValue() const { return !m_failed; }
    explicit operator bool() const { return hasValue(); }
    const E& error() const { return m_error; }

private:
    bool m_failed = false;
    E m_error {};
};

} // namespace qh
