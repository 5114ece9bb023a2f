#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace qh {

// An optional value kept behind an implicitly shared pointer: copying costs one
// reference count, and the value is copied only when a shared holder changes it.
// It reads like std::optional, so large, rarely present parts of a record (a card's
// build run, its receipts) don't make every copy of the record large.
//
// Changing access (non-const operator*, operator->, value()) copies the value first
// when another holder shares it. Equality compares the values, never the pointers.
template<class T>
class SharedOptional {
public:
    using value_type = T;

    SharedOptional() = default;
    SharedOptional(std::nullopt_t) { }
    SharedOptional(const T& value)
        : m_value(std::make_shared<T>(value))
    {
    }
    SharedOptional(T&& value)
        : m_value(std::make_shared<T>(std::move(value)))
    {
    }
    SharedOptional(const std::optional<T>& value)
    {
        if (value)
            m_value = std::make_shared<T>(*value);
    }
    SharedOptional(std::optional<T>&& value)
    {
        if (value)
            m_value = std::make_shared<T>(std::move(*value));
    }

    SharedOptional& operator=(std::nullopt_t)
    {
        reset();
        return *this;
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }

    const T& operator*() const { return *m_value; }
    const T* operator->() const { return m_value.get(); }
    T& operator*() { return detached(); }
    T* operator->() { return &detached(); }

    const T& value() const
    {
        if (!m_value)
            throw std::bad_optional_access();
        return *m_value;
    }
    T& value()
    {
        if (!m_value)
            throw std::bad_optional_access();
        return detached();
    }

    template<class U>
    T value_or(U&& fallback) const
    {
        return m_value ? *m_value : static_cast<T>(std::forward<U>(fallback));
    }

    template<class... Args>
    T& emplace(Args&&... args)
    {
        m_value = std::make_shared<T>(std::forward<Args>(args)...);
        return *m_value;
    }

    void reset() { m_value.reset(); }

    std::optional<T> toOptional() const
    {
        if (m_value)
            return *m_value;
        return std::nullopt;
    }
    operator std::optional<T>() const { return toOptional(); }

    friend bool operator==(const SharedOptional& lhs, const SharedOptional& rhs)
    {
        if (lhs.m_value == rhs.m_value)
            return true;
        if (!lhs.m_value || !rhs.m_value)
            return false;
        return *lhs.m_value == *rhs.m_value;
    }
    friend bool operator==(const SharedOptional& lhs, std::nullopt_t) { return !lhs.m_value; }

private:
    T& detached()
    {
        if (m_value.use_count() > 1)
            m_value = std::make_shared<T>(std::as_const(*m_value));
        return *m_value;
    }

    std::shared_ptr<T> m_value;
};

// A field that may be absent: std::optional or SharedOptional. Readers and writers of
// records treat both alike.
template<class T>
concept OptionalField = requires
{
    typename T::value_type;
}
&&(std::is_same_v<T,
       std::optional<typename T::value_type>> || std::is_same_v<T, SharedOptional<typename T::value_type>>);

} // namespace qh
