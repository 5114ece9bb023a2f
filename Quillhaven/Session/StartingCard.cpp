/*
 * Builds a deck's root idea card from a thought and puts it on a deck. make() gives the card a
 * default height, lets the measurer replace it, then centres the card on the origin using the
 * measured size. It sets no serial. insert() must follow to take the deck's next serial and, for
 * an untitled deck, a name drawn from the thought.
 */
#include "Session/StartingCard.h"

#include "Model/CardGeometry.h"
#include "Model/Project.h"
#include "Session/HeightMeasurer.h"
#include "Session/ProjectSession.h"

namespace qh {

Card StartingCard::make(const QString& thought, const QDateTime& now, HeightMeasurer& measurer, bool rootRow)
{
    Card root;
    root.id = QUuid::createUuid();
    root.kind = CardKind::Idea;
    root.origin = CardOrigin::Root;
    root.title = thought;
    root.branch = -1;
    root.depth = 0;
    root.width = width;
    root.height = CardGeometry::defaultHeight;
    root.createdAt = now;
    const CardHeights heights = measurer.measure(root, rootRow);
    root.height = heights.height;
    root.themeHeights = heights.themeHeights;
    root.metrics = heights.metrics;
    // Centring follows measurement so the measured height counts: a width of 380 and a height of
    // 120 put the corner at (-190, -60).
    root.x = -root.width / 2;
    root.y = -root.height / 2;
    return root;
}

void StartingCard::insert(Project& deck, Card card, const QString& thought)
{
    card.serial = deck.allocateSerial();
    deck.cards.insert(card.id, card);
    if (ProjectSession::isUntitled(deck.name))
        deck.name = ProjectSession::provisionalName(thought);
}

} // namespace qh
