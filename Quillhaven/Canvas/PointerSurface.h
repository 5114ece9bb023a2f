#pragma once

#include <QPointF>
#include <QString>
#include <QUuid>
#include <Qt>

#include <optional>

namespace qh {

// The table as the pointer rules see it: what they read of it (the overview standing in,
// the card under a point) and what they ask of it (a zoom, the pointer's shape and help,
// a new frame). The canvas widget answers.
class PointerSurface {
public:
    virtual ~PointerSurface() = default;

    // Whether the overview map stands in for the cards.
    virtual bool showsOverview() const = 0;
    // The card under a point of the view, as the cards are drawn; the one on top where
    // cards overlap.
    virtual std::optional<QUuid> cardAt(QPointF viewPoint) const = 0;
    // Brings the world point under viewPoint to the middle at actual size.
    virtual void zoomInto(QPointF viewPoint) = 0;
    virtual void setPointerShape(Qt::CursorShape shape) = 0;
    // The help shown beside the pointer; empty for none.
    virtual void setPointerHelp(const QString& help) = 0;
    // Asks for a frame, for what the pointer changed.
    virtual void redraw() = 0;

protected:
    PointerSurface() = default;
    PointerSurface(const PointerSurface&) = default;
    PointerSurface& operator=(const PointerSurface&) = default;
};

} // namespace qh
