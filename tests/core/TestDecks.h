#pragma once

#include "Model/Project.h"

#include <QDateTime>
#include <QRectF>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <initializer_list>
#include <optional>

// Cards and decks for tests, all with ids from one maker.
namespace qh::test {

// The one id maker of the tests: testId(12) is 00000000-0000-4000-8000-000000000012, so
// ids read back in failure messages and sort as their numbers do.
QUuid testId(qint64 n);

// An id no other call in this process has returned, for decks whose ids only need to
// differ from every other deck's (numbers from 10^11 up, far above any a test names).
QUuid freshTestId();

// 1,700,000,000 seconds after 1970 (November 2023), plus `seconds`.
QDateTime testTime(qint64 seconds = 0);

// Card n: id testId(n), serial n, title "Card n", created at testTime(n), hanging from
// card `parent` when given.
Card cardAt(qint64 n, std::optional<qint64> parent = {});

// Door n (id testId(7000 + n), label "Door n"), leading to card `target` when given.
Door doorTo(qint64 n, std::optional<qint64> target = {});

// Link n (id testId(5000 + n)) from card `from` to card `to`.
Link linkBetween(qint64 n, qint64 from, qint64 to, LinkKind kind = LinkKind::User);

// A deck (id testId(9999), named "Deck", created at testTime(0)) holding the cards, its
// next serial after the highest of theirs.
Project deckOf(std::initializer_list<Card> cards);

// The serials of a list of cards, for compact expectations.
QList<qint64> serialsOf(const QList<Card>& cards);
QList<qint64> serialsOf(const QList<const Card*>& cards);

// The first card with the title; an empty card when there is none.
Card cardTitled(const Project& project, const QString& title);

// A card with a fresh id and the given serial (also its branch), created at testTime(0).
Card makeCard(const QString& title, qint64 serial, const QString& body = QStringLiteral("body"));

// A deck with a fresh id whose first card is the root holding the starting thought, the
// others hanging from it.
Project makeDeck(const QString& name, const QStringList& titles = { "Root thought", "First", "Second" });

// A deck grown one card, door and link at a time, each taking the next id number (the
// deck itself has testId(1)), so id order is creation order. Serials count from 0.
class GrowingDeck {
public:
    GrowingDeck();

    QUuid nextId() { return testId(++m_ids); }

    // A card with the next serial; a root card when it has no parent and origin root.
    Card add(const QString& title, const QString& body = QString(), const std::optional<QUuid>& parent = {},
        CardOrigin origin = CardOrigin::Ai);
    Card root(const QString& thought) { return add(thought, QString(), std::nullopt, CardOrigin::Root); }
    // A door on the parent and the card dealt through it.
    Card walk(
        const QUuid& parent, const QString& doorLabel, const QString& title, const QString& body = QString());
    // A ground rule the person wrote under the parent, with the given scope.
    Card rule(const QString& title, const QUuid& parent, std::optional<ContextScope> scope);
    Link link(const QUuid& from, const QUuid& to, LinkKind kind);

    void change(const QUuid& id, const std::function<void(Card&)>& edit) { project.cards.update(id, edit); }
    Card card(const QUuid& id) const { return project.cards.value(id); }

    Project project;

private:
    int m_ids = 0;
    qint64 m_serial = 0;
};

// Card n of a placed deck: cardAt(n, parent) with its frame, origin and branch.
struct PlacedCard {
    PlacedCard(qint64 n, QRectF frame, std::optional<qint64> parent = {}, CardOrigin origin = CardOrigin::Ai,
        qint64 branch = 0)
        : n(n)
        , frame(frame)
        , parent(parent)
        , origin(origin)
        , branch(branch)
    {
    }

    qint64 n;
    QRectF frame;
    std::optional<qint64> parent;
    CardOrigin origin;
    qint64 branch;
};

// Where the layout tests place a root card.
inline const QRectF rootCardFrame(0, 0, 380, 220);

// A deck of placed cards, named by number.
class PlacedDeck {
public:
    PlacedDeck() = default;
    PlacedDeck(std::initializer_list<PlacedCard> cards);

    void add(const PlacedCard& placed);

    template<class F>
    void change(qint64 n, F&& edit)
    {
        project.cards.update(testId(n), edit);
    }

    const Card& card(qint64 n) const { return *project.cards.find(testId(n)); }
    QPointF origin(qint64 n) const { return card(n).frame().topLeft(); }

    Project project;
};

} // namespace qh::test
