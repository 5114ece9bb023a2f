#pragma once

#include "Model/Project.h"

#include <QDateTime>
#include <QUuid>

namespace qh::storetest {

inline const QDateTime someTime = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// Ids that stay the same from run to run, so that a deck can be built again elsewhere.
inline QUuid stableID(const QString& name)
{
    return QUuid::createUuidV5(QUuid("6ba7b811-9dad-11d1-80b4-00c04fd430c8"), name);
}

inline Card makeCard(const QString& title, qint64 serial, const QString& body = QStringLiteral("body"))
{
    Card card;
    card.id = QUuid::createUuid();
    card.serial = serial;
    card.title = title;
    card.body = body;
    card.createdAt = someTime;
    card.branch = serial;
    return card;
}

// A deck whose root card holds the starting thought, with more cards hanging from it.
inline Project makeDeck(
    const QString& name, const QStringList& titles = { "Root thought", "First", "Second" })
{
    Project project = Project::create(QUuid::createUuid(), name, someTime);
    std::optional<QUuid> rootID;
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

inline Card cardTitled(const Project& project, const QString& title)
{
    for (const Card& card : project.cards) {
        if (card.title == title)
            return card;
    }
    return {};
}

} // namespace qh::storetest
