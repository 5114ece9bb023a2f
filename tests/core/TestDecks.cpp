/*
 * Builds the ids, times, cards, doors, links and decks the core tests share. Every id comes from
 * testId, which puts a number into the last group of a fixed UUID. freshTestId draws its numbers
 * from an atomic counter, so ids stay distinct across threads within the process. GrowingDeck
 * numbers its deck, cards, doors and links from one counter; walk and rule build on add and then
 * edit the stored card through change. PlacedDeck builds each card with cardAt and gives it a
 * frame.
 */
#include "core/TestDecks.h"

#include <atomic>

namespace qh::test {

QUuid testId(qint64 n)
{
    // The number is padded to twelve decimal digits with leading zeros; testId(12) ends in
    // 000000000012.
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

QUuid freshTestId()
{
    // Starts at 10^11 and is post-incremented atomically, so each call takes a number no other
    // call took.
    static std::atomic<qint64> next = 100'000'000'000;
    return testId(next++);
}

QDateTime testTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1'700'000'000 + seconds, Qt::UTC);
}

Card cardAt(qint64 n, std::optional<qint64> parent)
{
    Card card;
    card.id = testId(n);
    card.serial = n;
    card.title = QStringLiteral("Card %1").arg(n);
    card.createdAt = testTime(n);
    if (parent)
        card.parentID = testId(*parent);
    return card;
}

Door doorTo(qint64 n, std::optional<qint64> target)
{
    // Door ids sit at 7000 + n and link ids at 5000 + n, which keeps them apart from cards
    // numbered below 5000.
    return Door { .id = testId(7000 + n),
        .label = QStringLiteral("Door %1").arg(n),
        .operation = std::nullopt,
        .byUser = false,
        .targetID = target ? std::optional(testId(*target)) : std::nullopt };
}

Link linkBetween(qint64 n, qint64 from, qint64 to, LinkKind kind)
{
    return Link { .id = testId(5000 + n), .from = testId(from), .to = testId(to), .kind = kind };
}

Project deckOf(std::initializer_list<Card> cards)
{
    Project project = Project::create(testId(9999), QStringLiteral("Deck"), testTime(0));
    for (const Card& card : cards) {
        project.cards.insert(card.id, card);
        // nextSerial ends one above the highest serial given (cards 3 and 8 leave it at 9), unless
        // Project::create already set it higher.
        project.nextSerial = std::max(project.nextSerial, card.serial + 1);
    }
    return project;
}

QList<qint64> serialsOf(const QList<Card>& cards)
{
    QList<qint64> serials;
    for (const Card& card : cards)
        serials.append(card.serial);
    return serials;
}

QList<qint64> serialsOf(const QList<const Card*>& cards)
{
    QList<qint64> serials;
    for (const Card* card : cards)
        serials.append(card->serial);
    return serials;
}

Card cardTitled(const Project& project, const QString& title)
{
    for (const Card& card : project.cards) {
        if (card.title == title)
            return card;
    }
    // A default-constructed Card, so callers compare its fields to detect "none found".
    return {};
}

Card makeCard(const QString& title, qint64 serial, const QString& body)
{
    Card card;
    card.id = freshTestId();
    card.serial = serial;
    card.title = title;
    card.body = body;
    card.createdAt = testTime(0);
    // The branch follows the serial; makeDeck overrides it to -1 for its root.
    card.branch = serial;
    return card;
}

Project makeDeck(const QString& name, const QStringList& titles)
{
    Project project = Project::create(freshTestId(), name, testTime(0));
    std::optional<QUuid> rootID;
    // Card i gets serial i; the first becomes the root, and each later card hangs from it at depth
    // 1, so an empty title list leaves no root and nextSerial 0.
    for (qsizetype i = 0; i < titles.size(); ++i) {
        Card card = makeCard(titles[i], i);
        if (i == 0) {
            card.origin = CardOrigin::Root;
            card.branch = -1;
            rootID = card.id;
        } else {
            card.parentID = rootID;
            card.depth = 1;
        }
        project.cards.insert(card.id, card);
    }
    project.nextSerial = titles.size();
    return project;
}

GrowingDeck::GrowingDeck()
{
    // The counter starts at 0 and is pre-incremented, so the deck takes testId(1) and its first
    // card takes testId(2).
    project.id = nextId();
}

Card GrowingDeck::add(
    const QString& title, const QString& body, const std::optional<QUuid>& parent, CardOrigin origin)
{
    Card card;
    card.id = nextId();
    // Post-incremented, so serials run 0, 1, 2 in the order of add calls.
    card.serial = m_serial++;
    card.title = title;
    card.body = body;
    card.parentID = parent;
    card.origin = origin;
    card.createdAt = testTime(0);
    project.cards.insert(card.id, card);
    return card;
}

Card GrowingDeck::walk(
    const QUuid& parent, const QString& doorLabel, const QString& title, const QString& body)
{
    Door door;
    // The door's id is taken before add draws the child's, so the door's id sorts before its card.
    door.id = nextId();
    door.label = doorLabel;
    Card child = add(title, body, parent);
    child.viaDoorID = door.id;
    // add already stored the child; storing it again records viaDoorID in the deck, not only in
    // the local copy.
    project.cards.insert(child.id, child);
    door.targetID = child.id;
    // The door goes on the stored parent through change, after its targetID is set, so the
    // parent's stored copy holds the full door.
    change(parent, [&](Card& card) { card.doors.append(door); });
    return child;
}

Card GrowingDeck::rule(const QString& title, const QUuid& parent, std::optional<ContextScope> scope)
{
    // The returned card is the copy from add, taken before the edit below, so its groundRule and
    // contextScope keep their defaults; card(id) reads the stored version.
    const Card card = add(title, {}, parent, CardOrigin::User);
    change(card.id, [&](Card& c) {
        c.groundRule = true;
        c.contextScope = scope;
    });
    return card;
}

Link GrowingDeck::link(const QUuid& from, const QUuid& to, LinkKind kind)
{
    // The link draws its id from the same counter as cards and doors, so it sorts by when it was
    // made.
    Link link { nextId(), from, to, kind };
    project.links.append(link);
    return link;
}

PlacedDeck::PlacedDeck(std::initializer_list<PlacedCard> cards)
{
    for (const PlacedCard& placed : cards)
        add(placed);
}

void PlacedDeck::add(const PlacedCard& placed)
{
    Card card = cardAt(placed.n, placed.parent);
    card.origin = placed.origin;
    card.branch = placed.branch;
    // The frame is set through setFrame after the origin and branch are copied from the placed
    // card.
    card.setFrame(placed.frame);
    project.cards.insert(card.id, card);
}

} // namespace qh::test
