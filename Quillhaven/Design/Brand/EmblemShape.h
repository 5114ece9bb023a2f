#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace qh {

// The line drawing of a dealer lens, chosen by its emblem key: "spark", "compass", "lens",
// "square", "circle", "pilcrow", "nib", "diamond", "heart", "triangle", "star" or "flask",
// compared exactly. Any other key, the empty one included, is a plain ring.
struct EmblemShape {
    QString key;

    QPainterPath path(const QRectF& rect) const;

    // The keys that have a drawing of their own, in the order they are tried.
    static const QStringList& keys();
};

} // namespace qh
