/*
 * Reveals a text stop by stop. start computes the stop counts. next shows one stop, calls the
 * change callback and schedules itself on the session clock until the stops run out. textChanged
 * clamps the count and the length when the text gets shorter.
 */
#include "Faces/Typewriter.h"

#include "Faces/FaceText.h"

#include <cmath>

namespace qh {

int Typewriter::step(int n)
{
    return n < 24 ? 1 : n / 24;
}

QList<int> Typewriter::stops(int n)
{
    QList<int> list;
    const int by = step(n);
    // For n = 50 the step is 2, so the stops are 1, 3, …, 49 and then 50. For n = 0 the list is
    // just [0].
    for (int stop = 1; stop <= n; stop += by)
        list.append(stop);
    list.append(n);
    return list;
}

Typewriter::Typewriter(SessionClock& clock, double perCharacter, std::function<void()> changed)
    : m_clock(clock)
    , m_perCharacter(perCharacter)
    , m_changed(std::move(changed))
{
}

void Typewriter::start(const QString& text, bool reduceMotion)
{
    if (m_started)
        return;
    m_started = true;
    m_length = FaceText::graphemeCount(text);
    if (reduceMotion) {
        m_count = m_length;
        if (m_changed)
            m_changed();
        return;
    }
    m_stops = stops(m_length);
    m_index = 0;
    next();
}

void Typewriter::next()
{
    if (m_index >= m_stops.size()) {
        // complete() needs m_wait empty, so the run counts as complete only after this last call
        // resets it.
        m_wait.reset();
        m_count = m_length;
        if (m_changed)
            m_changed();
        return;
    }
    m_count = std::min(m_stops.at(m_index++), m_length);
    if (m_changed)
        m_changed();
    // Each pause covers one step's worth of characters. For example, 0.012 s × 2 × 1000 gives 24
    // ms.
    const auto pause = std::chrono::milliseconds(qRound64(m_perCharacter * step(m_length) * 1000));
    m_wait = m_clock.after(pause, [this] { next(); });
}

void Typewriter::textChanged(const QString& text)
{
    const int length = FaceText::graphemeCount(text);
    if (m_count > length) {
        m_count = length;
        if (m_changed)
            m_changed();
    }
    // The length only shrinks, and next() takes the min with it, so the stops left never pass the
    // new end.
    m_length = std::min(m_length, length);
}

} // namespace qh
