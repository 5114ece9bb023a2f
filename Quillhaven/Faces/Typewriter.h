#pragma once

#include "Support/SessionClock.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace qh {

// Types a text out: the number of characters (grapheme clusters) shown grows on the
// clock through a few stops, about `perCharacter` seconds a character whatever the
// length, in at most 48 steps. It starts once; a shorter text lowers the count at once
// without starting again. Under Reduce Motion the whole text shows from the start.
// Destroying it stops the typing.
class Typewriter {
public:
    static constexpr double titlePerCharacter = 0.012;

    // The counts shown in turn for a text of n characters, the last repeated.
    static QList<int> stops(int n);
    // Characters per stop: 1 below 24 characters, else n / 24.
    static int step(int n);

    Typewriter(SessionClock& clock, double perCharacter, std::function<void()> changed);

    void start(const QString& text, bool reduceMotion);
    // The text changed while typing: a count past its end is lowered.
    void textChanged(const QString& text);

    bool started() const { return m_started; }
    bool complete() const { return m_started && m_count >= m_length && !m_wait; }
    int count() const { return m_count; }

private:
    void next();

    SessionClock& m_clock;
    double m_perCharacter;
    std::function<void()> m_changed;
    bool m_started = false;
    int m_count = 0;
    int m_length = 0;
    QList<int> m_stops;
    int m_index = 0;
    std::unique_ptr<SessionClock::Wait> m_wait;
};

} // namespace qh
