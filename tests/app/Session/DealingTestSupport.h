#pragma once

#include "SessionTestSupport.h"
#include "core/Dealing/ScriptedProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qh::sessiontest {

// A reply of the "cards" form with one card per title, each with the given doors.
inline QString cardsReply(const QStringList& titles, const QStringList& doors = { "Why?", "How?" })
{
    QJsonArray cards;
    for (const QString& title : titles) {
        QJsonArray doorList;
        for (const QString& door : doors)
            doorList.append(QJsonObject { { "label", door } });
        cards.append(QJsonObject { { "type", "idea" }, { "title", title }, { "body", "Body of " + title },
            { "ends", false }, { "sources", QJsonArray() }, { "doors", doorList } });
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject { { "cards", cards } }).toJson());
}

// A session over a temporary library whose model answers only when the test says so.
class DealingTest : public SessionTest {
protected:
    ProjectSession& openEmpty()
    {
        return open(Project::create(QUuid::createUuid(), QStringLiteral("New project"), clock.now()));
    }

    // Lets the model answer everything asked so far, and what the answers ask in turn.
    void answer()
    {
        for (int round = 0; round < 6; ++round) {
            host.runner.runAll();
            QCoreApplication::processEvents();
        }
    }

    // The model answers from a script from now on.
    std::shared_ptr<ScriptedProvider> script(QList<Reply> replies)
    {
        auto provider = std::make_shared<ScriptedProvider>(std::move(replies));
        host.provider = provider;
        return provider;
    }

    const PendingSlot* slotOf(const QUuid& id) const
    {
        for (const PendingSlot& slot : session->dealing().pending()) {
            if (slot.id == id)
                return &slot;
        }
        return nullptr;
    }

    QList<QUuid> slotIDs() const
    {
        QList<QUuid> ids;
        for (const PendingSlot& slot : session->dealing().pending())
            ids.append(slot.id);
        return ids;
    }

    // The deck's cards dealt under the starting card.
    QList<Card> hand() const
    {
        const std::optional<Card> root = session->project().root();
        return root ? session->project().children(root->id) : QList<Card> {};
    }

    // Deals an opening hand of three cards and lands it.
    void dealHand(const QString& thought = QStringLiteral("How should neighbours share a dinner?"))
    {
        session->submitRoot(thought);
        answer();
    }
};

} // namespace qh::sessiontest
