#pragma once

#include "Model/Project.h"

#include <QRectF>

#include <optional>

namespace qh::session_test {

// Card n of a test deck has id n and serial n, so expectations can name cards by number.
inline QUuid cardId(int n)
{
    return QUuid(uint(n), 0, 0, 0x5E, 0, 0, 0, 0, 0, 0, 0);
}

inline QUuid doorId(int card, int door)
{
    return QUuid(uint(card), ushort(door), 0, 0xD0, 0, 0, 0, 0, 0, 0, 0);
}

struct TestDeck {
    TestDeck& add(int n, QRectF frame, std::optional<int> parent = {}, CardOrigin origin = CardOrigin::Ai)
    {
        Card card;
        card.id = cardId(n);
        card.serial = n;
        card.origin = origin;
        if (parent)
            card.parentID = cardId(*parent);
        card.setFrame(frame);
        card.title = QStringLiteral("Card %1").arg(n);
        project.cards.insert(card.id, card);
        project.nextSerial = std::max(project.nextSerial, qint64(n) + 1);
        return *this;
    }
    TestDeck& root(int n, QRectF frame) { return add(n, frame, std::nullopt, CardOrigin::Root); }

    template<class F>
    TestDeck& change(int n, F&& f)
    {
        project.cards.update(cardId(n), f);
        return *this;
    }
    // Gives card n doors; door i leads to card walkedTo[i] when that is above 0.
    TestDeck& doors(int n, int count, QList<int> walkedTo = {})
    {
        return change(n, [&](Card& card) {
            card.doors.clear();
            for (int i = 0; i < count; ++i) {
                Door door;
                door.id = doorId(n, i);
                door.label = QStringLiteral("Door %1 of %2").arg(i).arg(n);
                if (i < walkedTo.size() && walkedTo[i] > 0)
                    door.targetID = cardId(walkedTo[i]);
                card.doors.append(door);
            }
        });
    }

    const Card& card(int n) const { return *project.cards.find(cardId(n)); }

    Project project;
};

} // namespace qh::session_test
