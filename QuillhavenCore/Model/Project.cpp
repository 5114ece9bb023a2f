/*
 * Implements the Project queries and edits other than repair(). The queries read the shared card
 * map, order cards with CardTree::serialOrder, and copy them out as owned Card values. The edits
 * collect keys first and then change only the cards that need it. root() keeps a small per-thread
 * cache of recent decks so that repeated asks on slightly edited decks skip the full scan. The
 * snapshot helpers recurse through nested build attempts.
 */
#include "Model/Project.h"

#include "Model/CardTree.h"

#include <algorithm>
#include <limits>

namespace qh {

namespace {

// Turns borrowed pointers into owned cards in the same order; the pointers point into a card map
// and must not outlive a change to it.
QList<Card> copies(const QList<const Card*>& cards)
{
    QList<Card> result;
    result.reserve(cards.size());
    for (const Card* card : cards)
        result.append(*card);
    return result;
}

// Each card's pointer, sorted ascending by serial with ties broken by CardTree::serialOrder; valid
// only while the map stays unchanged.
QList<const Card*> cardsInSerialOrder(const UuidMap<Card>& cards)
{
    QList<const Card*> sorted;
    sorted.reserve(cards.size());
    for (const Card& card : cards)
        sorted.append(&card);
    std::sort(sorted.begin(), sorted.end(), CardTree::serialOrder);
    return sorted;
}

// The first card in serial order that satisfies the test.
template<class Test>
std::optional<Card> firstInSerialOrder(const UuidMap<Card>& cards, Test test)
{
    // One pass with no sort: a matching card replaces the best so far only when it orders before
    // it. An empty map or no match gives nullopt.
    const Card* best = nullptr;
    for (const Card& card : cards) {
        if (test(card) && (!best || CardTree::serialOrder(&card, best)))
            best = &card;
    }
    return best ? std::optional<Card>(*best) : std::nullopt;
}

// Only stripped from the two ends of a reference, after it is lowered, so "C" counts too.
bool isRefPadding(QChar c)
{
    return c == QLatin1Char('c') || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char(' ');
}

// An optional sign and ASCII digits, nothing else, within the 64-bit range.
std::optional<qint64> parseSerial(QStringView text)
{
    // Examples: "+12" gives 12; "+" or "" gives nothing; "-9223372036854775808" gives the lowest
    // value; "9223372036854775808" reaches the lowest value and is rejected below.
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulate downwards so that the most negative value fits too.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Truncating division rounds the negative bound towards zero, giving the least value that
        // may still be multiplied. With value -922337203685477580, digit 8 passes and lands on the
        // lowest value, while digit 9 is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == lowest)
        return std::nullopt;
    return -value;
}

// True as soon as this run or any nested attempt's run holds a before or after snapshot.
bool holdsSnapshots(const BuildRun& run)
{
    if (run.before || run.after)
        return true;
    if (run.attempts) {
        for (const BuildAttempt& attempt : *run.attempts) {
            if (holdsSnapshots(attempt.run()))
                return true;
        }
    }
    return false;
}

// Attempts nest only as deep as their JSON did, which the parser already bounds.
BuildRun withoutSnapshots(BuildRun run)
{
    // The run comes by value, so the caller's run is untouched. Only attempts that hold snapshots
    // are given a new run.
    run.before.reset();
    run.after.reset();
    if (run.attempts) {
        for (BuildAttempt& attempt : *run.attempts) {
            if (holdsSnapshots(attempt.run()))
                attempt.setRun(withoutSnapshots(attempt.run()));
        }
    }
    return run;
}

// Only the cards whose runs change are copied; the rest stay shared.
UuidMap<Card> cardsWithoutSnapshots(UuidMap<Card> cards)
{
    // Keys are gathered before any update, so the map is not changed while it is being iterated.
    QList<QUuid> touched;
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        if (it->build && holdsSnapshots(*it->build))
            touched.append(it.key());
    }
    for (const QUuid& id : touched)
        cards.update(id, [](Card& card) { card.build = withoutSnapshots(*card.build); });
    return cards;
}

} // namespace

// The other fields keep their defaults, so serials start at 1.
Project Project::create(const QUuid& id, const QString& name, const QDateTime& createdAt)
{
    Project project;
    project.id = id;
    project.name = name;
    project.createdAt = createdAt;
    project.updatedAt = createdAt;
    return project;
}

qint64 Project::allocateSerial()
{
    const qint64 serial = nextSerial;
    // At the largest value the counter stops, and that serial is handed out again on every later
    // call.
    if (nextSerial < std::numeric_limits<qint64>::max())
        ++nextSerial;
    return serial;
}

std::optional<Card> Project::cardForSerialRef(QStringView ref) const
{
    // Lowered first so the padding test sees "c". For example, "[C12]" becomes "[c12]" and is
    // stripped to "12". Padding inside, as in "1 2", fails the parse.
    const QString lowered = ref.toString().toLower();
    QStringView text = lowered;
    while (!text.isEmpty() && isRefPadding(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isRefPadding(text.back()))
        text.chop(1);
    const auto serial = parseSerial(text);
    if (!serial)
        return std::nullopt;
    return firstInSerialOrder(cards, [&](const Card& card) { return card.serial == *serial; });
}

std::optional<Card> Project::root() const
{
    // The starting card of the decks asked about last on this thread. A deck is most often
    // one of them with a few cards changed, and its starting card stays the one found
    // unless that card changed or a changed card is a starting card: those few cards tell.
    struct KnownRoot {
        UuidMap<Card>::Trail cards;
        std::optional<QUuid> id;
    };
    constexpr qsizetype rememberedDecks = 4;
    thread_local QList<KnownRoot> known;
    for (qsizetype i = 0; i < known.size(); ++i) {
        // An entry that yields no change set is passed over and the next one is tried.
        const std::optional<QSet<QUuid>> changed = cards.keysChangedFrom(known[i].cards);
        if (!changed)
            continue;
        // For example, a deck where only a non-root card was edited or removed keeps the
        // remembered root. Changing the root itself, or any changed card that now has origin Root,
        // forces a new search.
        const bool kept = std::none_of(changed->cbegin(), changed->cend(), [&](const QUuid& id) {
            const Card* now = cards.find(id);
            return id == known[i].id || (now && now->origin == CardOrigin::Root);
        });
        if (!kept) {
            // The stale entry goes, and the loop stops so the full search below runs and records a
            // fresh one.
            known.removeAt(i);
            break;
        }
        // The most recently used entry moves to the front, so removeLast drops the one used least
        // recently.
        known.move(i, 0);
        known.first().cards = cards.trail();
        const Card* root = known.first().id ? cards.find(*known.first().id) : nullptr;
        return root ? std::optional<Card>(*root) : std::nullopt;
    }
    const std::optional<Card> root
        = firstInSerialOrder(cards, [](const Card& card) { return card.origin == CardOrigin::Root; });
    // A deck with no root is remembered too, with no id, so asking again stays cheap.
    known.prepend(KnownRoot { cards.trail(), root ? std::optional(root->id) : std::nullopt });
    if (known.size() > rememberedDecks)
        known.removeLast();
    return root;
}

QString Project::rootThought() const
{
    const auto card = root();
    return card ? card->title : QString();
}

QList<Card> Project::path(const QUuid& to) const
{
    return copies(CardTree::pathIn(cards, to));
}

// Scans the whole map. An id with no card still returns the cards whose parentID names it.
QList<Card> Project::children(const QUuid& of) const
{
    QList<const Card*> result;
    for (const Card& card : cards) {
        if (card.parentID == of)
            result.append(&card);
    }
    std::sort(result.begin(), result.end(), CardTree::serialOrder);
    return copies(result);
}

QList<Card> Project::descendants(const QUuid& of) const
{
    return copies(CardTree(cards).descendants(of));
}

QList<Card> Project::sortedCards() const
{
    return copies(cardsInSerialOrder(cards));
}

QList<Card> Project::keptCards() const
{
    QList<const Card*> kept;
    for (const Card* card : cardsInSerialOrder(cards)) {
        if (card->kept)
            kept.append(card);
    }
    // Stable over serial order, so cards with equal times stay in ascending serial. Cards never
    // stamped with keptAt sort by createdAt.
    std::stable_sort(kept.begin(), kept.end(), [](const Card* a, const Card* b) {
        return a->keptAt.value_or(a->createdAt) < b->keptAt.value_or(b->createdAt);
    });
    return copies(kept);
}

// Only cards below a collapsed card are hidden, never the collapsed card itself. A collapsed card
// inside a hidden subtree still adds nothing new.
QSet<QUuid> Project::hiddenByCollapse() const
{
    // Most decks fold nothing: they need no tree.
    bool anyCollapsed = false;
    for (const Card& card : cards) {
        if (card.collapsed.value_or(false)) {
            anyCollapsed = true;
            break;
        }
    }
    if (!anyCollapsed)
        return {};
    const CardTree tree(cards);
    QSet<QUuid> hidden;
    for (const Card& card : cards) {
        if (!card.collapsed.value_or(false))
            continue;
        // A card already hidden had its whole subtree hidden with it, so each card is
        // walked once however many collapsed cards lie above it.
        QList<const Card*> stack = tree.children(card.id);
        while (!stack.isEmpty()) {
            const Card* below = stack.takeLast();
            if (hidden.contains(below->id))
                continue;
            hidden.insert(below->id);
            stack.append(tree.children(below->id));
        }
    }
    return hidden;
}

// Keeps the links' stored order; a link from a card to itself is listed once.
QList<Link> Project::linksTouching(const QUuid& id) const
{
    QList<Link> result;
    for (const Link& link : links) {
        if (link.from == id || link.to == id)
            result.append(link);
    }
    return result;
}

QSet<QUuid> Project::focusFamily(const QUuid& of) const
{
    // Finds the children by a full scan, then shares the work with the overload.
    QList<QUuid> children;
    for (const Card& card : cards) {
        if (card.parentID == of)
            children.append(card.id);
    }
    return focusFamily(of, children);
}

QSet<QUuid> Project::focusFamily(const QUuid& of, const QList<QUuid>& childrenOfIt) const
{
    // The paths are walks up, so nothing here indexes the whole tree.
    QSet<QUuid> family { of };
    // The card's own path, which ends with the card.
    for (const Card* card : CardTree::pathIn(cards, of))
        family.insert(card->id);
    for (const QUuid& child : childrenOfIt)
        family.insert(child);
    // Both ends of every link at the card join. Only for links that arrive at the card are the
    // source's ancestors added too. An outgoing link adds just its target.
    for (const Link& link : links) {
        if (link.from != of && link.to != of)
            continue;
        family.insert(link.from);
        family.insert(link.to);
        if (link.to == of) {
            for (const Card* card : CardTree::pathIn(cards, link.from))
                family.insert(card->id);
        }
    }
    return family;
}

qint64 Project::branchCount() const
{
    // Highest branch plus one: branches 0 and 2 give 3, and no cards give 0. The largest value is
    // returned as is rather than overflowing.
    qint64 largest = -1;
    for (const Card& card : cards)
        largest = std::max(largest, card.branch);
    return largest == std::numeric_limits<qint64>::max() ? largest : largest + 1;
}

std::optional<QRectF> Project::bounds() const
{
    std::optional<QRectF> result;
    for (const Card& card : cards) {
        // Normalized so a frame with negative width or height still spans its true area.
        const QRectF frame = card.frame().normalized();
        if (!result) {
            result = frame;
            continue;
        }
        // Not QRectF::united, which skips empty rectangles: a card of no size still counts.
        const double left = std::min(result->left(), frame.left());
        const double top = std::min(result->top(), frame.top());
        const double right = std::max(result->right(), frame.right());
        const double bottom = std::max(result->bottom(), frame.bottom());
        result = QRectF(left, top, right - left, bottom - top);
    }
    return result;
}

void Project::removeCard(const QUuid& id)
{
    // The id joins even with no card, so links and doors naming it are cleared as well.
    QSet<QUuid> doomed { id };
    for (const Card* card : CardTree(cards).descendants(id))
        doomed.insert(card->id);

    for (const QUuid& gone : doomed)
        cards.remove(gone);
    links.removeIf([&](const Link& link) { return doomed.contains(link.from) || doomed.contains(link.to); });

    const auto leadsToDoomed
        = [&](const Door& door) { return door.targetID && doomed.contains(*door.targetID); };
    // Only cards with a door into the removed set are rewritten; the rest stay shared.
    QList<QUuid> touched;
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        if (std::any_of(it->doors.begin(), it->doors.end(), leadsToDoomed))
            touched.append(it.key());
    }
    for (const QUuid& cardID : touched) {
        cards.update(cardID, [&](Card& card) {
            for (Door& door : card.doors) {
                if (leadsToDoomed(door))
                    door.targetID.reset();
            }
        });
    }
}

Project Project::clearingBuildSnapshotHistory() const
{
    Project copy = *this;
    // Waypoints keep their own card maps, so each is cleared the same way as the deck's.
    copy.cards = cardsWithoutSnapshots(cards);
    if (copy.waypoints) {
        for (Waypoint& waypoint : *copy.waypoints) {
            waypoint.state.workspaceSnapshotID.reset();
            waypoint.state.cards = cardsWithoutSnapshots(waypoint.state.cards);
        }
    }
    return copy;
}

bool Project::restoreLandedCards()
{
    // Most decks hold none: they are looked for before the cards are put in order.
    bool anyLanding = false;
    for (const Card& card : cards)
        anyLanding = anyLanding || card.isLanding();
    if (!anyLanding)
        return false;
    QList<const Card*> landingCards;
    for (const Card* card : cardsInSerialOrder(cards)) {
        if (card->isLanding())
            landingCards.append(card);
    }
    if (landingCards.isEmpty())
        return false;
    // Stable over serial order, so landing cards made at one time keep ascending serial.
    std::stable_sort(landingCards.begin(), landingCards.end(),
        [](const Card* a, const Card* b) { return a->createdAt < b->createdAt; });
    // The pointers die as the map changes; keep the cards themselves.
    const QList<Card> converting = copies(landingCards);

    for (const Card& card : converting) {
        // A landing card without a kicker becomes a "Document".
        Landing landing {
            .id = card.id,
            .title = card.title,
            .kind = card.kicker.value_or(QStringLiteral("Document")),
            .markdown = card.body,
            .cardIDs = {},
            .createdAt = card.createdAt,
            .contextReceipt = std::nullopt,
        };
        for (const Link& link : links) {
            // Sources are taken in link order, and only those still in the map. Landing cards
            // converted earlier in this loop are already gone from it.
            if (link.to == card.id && link.kind == LinkKind::Synthesis && cards.contains(link.from))
                landing.cardIDs.append(link.from);
        }
        if (!landings)
            landings.emplace();
        landings->append(std::move(landing));

        // Children are moved to the top level, not removed with the card; children() returns
        // copies, so updating the map here is allowed.
        for (const Card& child : children(card.id)) {
            cards.update(child.id, [](Card& detached) {
                detached.parentID.reset();
                detached.viaDoorID.reset();
            });
        }
        cards.remove(card.id);
        links.removeIf([&](const Link& link) { return link.from == card.id || link.to == card.id; });
    }
    return true;
}

Project Project::carryingBuilds(const Project& live) const
{
    Project result = *this;
    // Oldest first, so a run card placed under another that was placed since finds its
    // parent already carried.
    std::vector<const Card*> runs;
    for (const Card& card : live.cards) {
        if (card.build)
            runs.push_back(&card);
    }
    std::stable_sort(
        runs.begin(), runs.end(), [](const Card* a, const Card* b) { return a->serial < b->serial; });

    // Cards present in both decks keep their place and parent from this deck; only the listed
    // fields come from live, and an equal build record changes nothing.
    for (const Card* card : runs) {
        if (const Card* restored = result.cards.find(card->id)) {
            if (restored->build && *restored->build == *card->build)
                continue;
            result.cards.update(card->id, [&](Card& carried) {
                carried.build = card->build;
                carried.title = card->title;
                carried.body = card->body;
                carried.doors = card->doors;
                carried.height = card->height;
                carried.themeHeights = card->themeHeights;
                carried.metrics = card->metrics;
            });
            continue;
        }
        // Absent from the restored deck: a deletion stands unless the card came later.
        if (!(card->createdAt > updatedAt))
            continue;
        // The parent must already be in the result, either from this deck or inserted earlier in
        // this loop; otherwise the card is left out.
        if (card->parentID && !result.cards.contains(*card->parentID))
            continue;
        result.cards.insert(card->id, *card);
        if (!card->parentID || !card->viaDoorID)
            continue;
        const QUuid doorID = *card->viaDoorID;
        // Points the parent's door at the card when the door exists. Otherwise the door is copied
        // from the live parent. With neither, the card is kept with no door leading to it.
        result.cards.update(*card->parentID, [&](Card& parent) {
            const auto door = std::find_if(
                parent.doors.begin(), parent.doors.end(), [&](const Door& d) { return d.id == doorID; });
            if (door != parent.doors.end()) {
                door->targetID = card->id;
                return;
            }
            if (const Card* liveParent = live.cards.find(*card->parentID)) {
                for (const Door& d : liveParent->doors) {
                    if (d.id == doorID) {
                        parent.doors.append(d);
                        return;
                    }
                }
            }
        });
    }

    if (!result.workspace)
        result.workspace = live.workspace;
    result.nextSerial = std::max(result.nextSerial, live.nextSerial);
    return result;
}

} // namespace qh
