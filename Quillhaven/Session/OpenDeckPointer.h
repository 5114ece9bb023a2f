#pragma once

#include "Session/OpenDeck.h"

#include <QObject>
#include <QPointer>

namespace qh {

// A pointer to the open deck that reads null once its session is gone: what a view's late
// work holds instead of the session itself.
class OpenDeckPointer {
public:
    OpenDeckPointer() = default;
    OpenDeckPointer(OpenDeck* deck)
        : m_deck(deck)
        , m_alive(deck ? deck->lifetime() : nullptr)
    {
    }

    OpenDeck* get() const { return m_alive ? m_deck : nullptr; }
    OpenDeck* operator->() const { return get(); }
    OpenDeck& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    OpenDeck* m_deck = nullptr;
    QPointer<QObject> m_alive;
};

} // namespace qh
