#pragma once

#include <QList>
#include <QStringList>
#include <QUuid>

class QMenu;

namespace qh {

class OpenDeck;

// "Land this": turns the given cards into a landed document of a kind the person picks,
// or of the kind the model judges best ("Whatever comes next", which passes no kind).
// It only forwards the choice; the session checks, asks the model and opens the result.
struct LandMenu {
    static constexpr const char* anyKind = "Whatever comes next";
    static constexpr const char* help = "Turn these cards into the document that comes next";

    // The items in order, a divider standing between the first and the kinds.
    static QStringList titles();
    static void fill(QMenu& menu, OpenDeck& session, const QList<QUuid>& ids);
};

} // namespace qh
