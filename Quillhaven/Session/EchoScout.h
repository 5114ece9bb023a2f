#pragma once

#include "Sources/EchoFinder.h"

#include <QList>
#include <QUuid>

namespace qh {

class SessionSeams;
struct Card;
struct EchoRef;
struct GeneratedCard;
struct Project;

// Echoes of other decks, one of the model's operations beside the dealing controller:
// after a walked door, the person's kept thinking in other decks is shortlisted by word
// likeness off the GUI thread, one model question decides whether any of it helps, and on
// a yes an echo card joins the new card. Quiet throughout: nothing reports a failure, only
// the trace lines say why a scout stopped. It asks the session only through SessionSeams.
class EchoScout final {
public:
    explicit EchoScout(SessionSeams& seams);
    EchoScout(const EchoScout&) = delete;
    EchoScout& operator=(const EchoScout&) = delete;

    // Card serials since the last echo question: (newest serial) − (lastEchoSerial, or
    // −100 when never asked).
    static qint64 since(const Project& deck);
    // The last step of placing a walked door's card: looks for an echo of other decks.
    void scout(const QUuid& after);

private:
    // Records the question in the deck and asks the model about the shortlist.
    void ask(const QUuid& projectID, const QUuid& after, const QList<EchoFinder::Match>& shortlist);
    void place(const GeneratedCard& generated, const Card& near, const EchoRef& ref);

    SessionSeams& m_seams;
};

} // namespace qh
