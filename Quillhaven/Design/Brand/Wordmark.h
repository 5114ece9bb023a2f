#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QSizeF>

namespace qh {

// The product name set in the display face: "Quill" in one colour, the rest in the accent.
struct Wordmark {
    QColor color; // "Quill"
    qreal size = 22; // logical pixels
    QColor accent; // "haven"

    // Draws the name centred in rect, on one line.
    void paint(QPainter& painter, const QRectF& rect) const;

    // The size the name takes: its advance and the font's line height.
    QSizeF sizeHint() const;

    // The display face at size, drawn slightly tighter than set.
    QFont font() const;

    // What the mark is announced as, whatever its colours.
    static QString accessibleName();
};

} // namespace qh
