#pragma once

#include "Model/Project.h"

#include <functional>

namespace qh::test {

// Builds small decks for context tests with predictable identifiers: the n-th id made is
// 00000000-0000-4000-8000-<n as 12 digits>, so id text order is creation order.
class ContextDeck {
public:
    ContextDeck() { project.id = nextId(); }

    QUuid nextId() { return idNumber(++m_ids); }
    static QUuid idNumber(int n)
    {
        return QUuid::fromString(
            QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
    }

    // A card whose serial is the next one; a root card when it has no parent and origin root.
    Card add(const QString& title, const QString& body = QString(), const std::optional<QUuid>& parent = {},
        CardOrigin origin = CardOrigin::Ai)
    {
        Card card;
        card.id = nextId();
        card.serial = m_serial++;
        card.title = title;
        card.body = body;
        card.parentID = parent;
        card.origin = origin;
        card.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        project.cards.insert(card.id, card);
        return card;
    }

    Card root(const QString& thought) { return add(thought, QString(), std::nullopt, CardOrigin::Root); }

    // A door on the parent and the card dealt through it.
    Card walk(
        const QUuid& parent, const QString& doorLabel, const QString& title, const QString& body = QString())
    {
        Door door;
        door.id = nextId();
        door.label = doorLabel;
        Card child = add(title, body, parent);
        child.viaDoorID = door.id;
        project.cards.insert(child.id, child);
        door.targetID = child.id;
        change(parent, [&](Card& card) { card.doors.append(door); });
        return child;
    }

    // A ground rule the person wrote under the parent, with the given scope.
    Card rule(const QString& title, const QUuid& parent, std::optional<ContextScope> scope)
    {
        const Card card = add(title, {}, parent, CardOrigin::User);
        change(card.id, [&](Card& c) {
            c.groundRule = true;
            c.contextScope = scope;
        });
        return card;
    }

    void change(const QUuid& id, const std::function<void(Card&)>& edit) { project.cards.update(id, edit); }
    Card card(const QUuid& id) const { return project.cards.value(id); }

    Link link(const QUuid& from, const QUuid& to, LinkKind kind)
    {
        Link link { nextId(), from, to, kind };
        project.links.append(link);
        return link;
    }

    Project project;

private:
    int m_ids = 0;
    qint64 m_serial = 0;
};

} // namespace qh::test
