#pragma once

#include <QUuid>

#include <functional>

namespace qh {

class AIError;
class SessionSeams;
struct Card;
struct Elaboration;
template<class T, class E>
class Expected;

// Say more, look it up, and showing a card whole, one of the model's operations beside
// the dealing controller: the model's answer lands in the card it was asked about, and the
// cards it grew over are pushed apart. It asks the session only through SessionSeams.
class SayMore final {
public:
    explicit SayMore(SessionSeams& seams);
    SayMore(const SayMore&) = delete;
    SayMore& operator=(const SayMore&) = delete;

    // Asks the model to say more about the card, with a web search when `web` (or the
    // settings always search). `then` runs exactly once, also when nothing starts, and
    // also when the session went meanwhile.
    void elaborate(const QUuid& cardID, bool deep, bool web, std::function<void()> then = {});
    // Say more with a web search, the card opened to show it; without web search, a notice
    // offers the switch or the settings.
    void lookUp(const QUuid& cardID);
    // Shows the whole card, wider, or less of it again; an undo step.
    void toggleExpanded(const QUuid& cardID);

private:
    void land(const Card& card, bool searched, const Expected<Elaboration, AIError>& answer);

    SessionSeams& m_seams;
};

} // namespace qh
