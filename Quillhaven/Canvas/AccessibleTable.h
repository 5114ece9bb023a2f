#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>

class QAccessibleInterface;

namespace qh {

// The table as assistive technology reads it: the cards of the last frame, the card under
// a point, each card's spoken label, place and state, and its interface, made once per
// card shown. The canvas widget answers.
class AccessibleTable {
public:
    virtual ~AccessibleTable() = default;

    // The cards of the last frame in drawing order, bottom first.
    virtual const QList<QUuid>& paintedCards() const = 0;
    // The card under a point of the view, the one on top where cards overlap.
    virtual std::optional<QUuid> cardAt(QPointF viewPoint) const = 0;
    // Whether the deck still holds the card.
    virtual bool holdsCard(const QUuid& id) const = 0;
    virtual QString accessibleLabel(const QUuid& id) const = 0;
    // The card's rectangle in view points.
    virtual QRectF screenRectOf(const QUuid& id) const = 0;
    virtual bool isSelected(const QUuid& id) const = 0;
    virtual bool isFocused(const QUuid& id) const = 0;
    virtual QAccessibleInterface* accessibleCard(const QUuid& id) const = 0;

protected:
    AccessibleTable() = default;
    AccessibleTable(const AccessibleTable&) = default;
    AccessibleTable& operator=(const AccessibleTable&) = default;
};

} // namespace qh
