#pragma once

#include <QColor>
#include <QPointF>
#include <QUuid>

namespace qh {

// One connector between two things on the table: a cubic curve in world points, its
// colour, what it stands for and how it shows. The live table, the replay and the
// picture export all draw these with ConnectorPainter.
struct EdgeData {
    enum class Kind {
        Path, // a card to a card dealt from it
        User, // a link the person drew
        Bridge, // a link found between branches
        Synthesis, // a link to a synthesis card, or the ring of gathered cards
        Pending, // a card to the placeholder of a card being dealt
    };

    QUuid id;
    QPointF p0;
    QPointF c1;
    QPointF c2;
    QPointF p3;
    QColor color;
    Kind kind = Kind::Path;
    bool dimmed = false;
    bool fresh = false; // draws itself on when first shown
    int seed = 0; // of the pencil wobble, 0 to 9972

    bool operator==(const EdgeData&) const = default;

    // The seed of an id: its hash modulo 9973, stable for the life of the process.
    static int seedOf(const QUuid& id);
};

} // namespace qh
