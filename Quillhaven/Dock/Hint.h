#pragma once

#include "Design/Brand/Brand.h"
#include "Design/Theme/DeckTheme.h"

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace qh {

// The capsule of one action in the context strip: its title and, when there is one, the
// key that triggers it in a small badge. Highlighted in copper while its mark is on or
// when it is the strip's primary action; washed while hovered, when it acts. The strip
// owns the hover and the click; this draws and measures.
struct Hint {
    // How a capsule is laid out and lettered.
    struct Style {
        // Room around the title, and between it and the key's badge.
        QSizeF pad { 9, 5 };
        qreal spacing = 6;
        QFont title = Brand::text(12, FontWeight::Semibold, false);
        // Room around the key inside its badge.
        QSizeF badgePad { 5, 1.5 };
        QFont key = Brand::text(10.5, FontWeight::Bold, false);
    };

    QString title;
    std::optional<QString> key;
    bool on = false;
    bool primary = false;
    bool acts = false; // it has an action: a button, not a label
    bool enabled = true;
    bool hover = false;
    Style look {};

    QSizeF size() const;
    void paint(QPainter& painter, const QRectF& rect, const DeckTheme& theme) const;

    QColor titleColor(const DeckTheme& theme) const;
    // The capsule's fill; transparent when it shows none.
    QColor fill(const DeckTheme& theme) const;

    static QColor accent(const DeckTheme& theme); // copper for a dark or light theme
};

} // namespace qh
