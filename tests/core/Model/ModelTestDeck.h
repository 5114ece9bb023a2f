#pragma once

#include "Model/Project.h"

#include <QDateTime>
#include <QUuid>

#include <initializer_list>

namespace qh::test {

// Readable, fixed ids for small decks in tests: idFor(12) is ...0012.
inline QUuid idFor(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1'700'000'000 + seconds, Qt::UTC);
}

// A card whose id is idFor(serial), hanging from the card of parentSerial (none when negative).
inline Card cardAt(int serial, int parentSerial = -1)
{
    Card card;
    card.id = idFor(serial);
    card.serial = serial;
    card.title = QStringLiteral("Card %1").arg(serial);
    card.createdAt = at(serial);
    if (parentSerial >= 0)
        card.parentID = idFor(parentSerial);
    return card;
}

inline Project deckOf(std::initializer_list<Card> cards)
{
    Project project = Project::create(idFor(9999), QStringLiteral("Deck"), at(0));
    for (const Card& card : cards) {
        project.cards.insert(card.id, card);
        project.nextSerial = std::max(project.nextSerial, card.serial + 1);
    }
    return project;
}

inline Door doorTo(int n, std::optional<int> targetSerial = std::nullopt)
{
    return Door { .id = idFor(7000 + n),
        .label = QStringLiteral("Door %1").arg(n),
        .operation = std::nullopt,
        .byUser = false,
        .targetID = targetSerial ? std::optional(idFor(*targetSerial)) : std::nullopt };
}

inline Link linkBetween(int n, int from, int to, LinkKind kind = LinkKind::User)
{
    return Link { .id = idFor(5000 + n), .from = idFor(from), .to = idFor(to), .kind = kind };
}

// The serials of a list of cards, for compact expectations.
inline QList<qint64> serialsOf(const QList<Card>& cards)
{
    QList<qint64> serials;
    for (const Card& card : cards)
        serials.append(card.serial);
    return serials;
}

} // namespace qh::test
