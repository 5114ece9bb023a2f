#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Faces/FaceText.h"
#include "Model/WebSource.h"

#include <QImage>
#include <QList>

class QPainter;

namespace qh {

// The line of a card's web sources on its face: up to three overlapping site marks and
// the names of the first two sites, laid out for a width. Each mark is the site's icon,
// or its monogram until the icon arrives, on a small disc of card paper.
class SourceStrip {
public:
    static constexpr qreal iconSize = 13;
    static constexpr qreal discSize = 15; // the icon with 1 point of paper around it
    static constexpr qreal overlap = 3;

    SourceStrip() = default;
    // `icons` are those of the first three sources that arrived (null images for the rest).
    SourceStrip(const QList<WebSource>& sources, const DeckTheme& theme, qreal width,
        const QList<QImage>& icons = {});

    // The first two domains joined by " · ", then "  +n" for the sources left out.
    static QString label(const QList<WebSource>& sources);
    // "Sources: " and every domain, separated by ", ".
    static QString accessibilityLabel(const QList<WebSource>& sources);

    qreal height() const { return m_height; }
    void paint(QPainter& painter, QPointF topLeft) const;

    // A site's monogram: its first character upper-cased (a middle dot for no domain) on a
    // faint disc, in a size × size square clipped to a smooth rounded square.
    static void paintMonogram(
        QPainter& painter, const QRectF& square, const QString& domain, const DeckTheme& theme);
    // The monogram's letter: the domain's first user-perceived character upper-cased.
    static QString monogram(const QString& domain);
    // The icon scaled to fit the square, clipped like the monogram; the monogram when null.
    static void paintIcon(QPainter& painter, const QRectF& square, const QString& domain, const QImage& icon,
        const DeckTheme& theme);

private:
    QList<QString> m_domains; // of the marks shown
    QList<QImage> m_icons;
    DeckTheme m_theme;
    FaceText m_label;
    qreal m_height = 0;
};

} // namespace qh
