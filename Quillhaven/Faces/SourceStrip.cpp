/*
 * Builds and paints a card's line of sources. The constructor keeps the domains of at most three
 * sources for marks, measures the overlapped group of discs, and wraps the label into the width
 * that remains. paint() then draws each disc in card colour with its icon or monogram inset by one
 * point, followed by the label. The static helpers are public, and SourceTile draws its site icon
 * through paintIcon.
 */
#include "Faces/SourceStrip.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"

#include <QPainter>

#include <algorithm>

namespace qh {

SourceStrip::SourceStrip(
    const QList<WebSource>& sources, const DeckTheme& theme, qreal width, const QList<QImage>& icons)
    : m_icons(icons)
    , m_theme(theme)
{
    for (qsizetype i = 0; i < std::min<qsizetype>(3, sources.size()); ++i)
        m_domains.append(sources.at(i).domain);
    const qsizetype marks = m_domains.size();
    // Each disc after the first overlaps the one before by `overlap`: three marks take 3×15 − 2×3
    // = 39 points, and no marks take 0.
    const qreal group = marks > 0 ? marks * discSize - (marks - 1) * overlap : 0;
    // The label gets the width less the group and a 6-point gap.
    m_label = FaceText(
        label(sources), Brand::text(11, FontWeight::Medium, false), width - group - 6, { 0, 1, false });
    // The strip is as tall as the taller of a disc and the label; with no marks, only the label
    // counts.
    m_height = std::max(marks > 0 ? discSize : 0, m_label.height());
}

QString SourceStrip::label(const QList<WebSource>& sources)
{
    QStringList names;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, sources.size()); ++i)
        names.append(sources.at(i).domain);
    QString text = names.join(QStringLiteral(" \u00B7 "));
    // This applies only when there are more than two sources: five sources give "a · b  +3".
    if (sources.size() > names.size())
        text += QStringLiteral("  +") + QString::number(sources.size() - names.size());
    return text;
}

QString SourceStrip::accessibilityLabel(const QList<WebSource>& sources)
{
    QStringList domains;
    for (const WebSource& source : sources)
        domains.append(source.domain);
    return QStringLiteral("Sources: ") + domains.join(QStringLiteral(", "));
}

void SourceStrip::paint(QPainter& painter, QPointF topLeft) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = topLeft.x();
    const qreal middle = topLeft.y() + m_height / 2;
    for (qsizetype i = 0; i < m_domains.size(); ++i) {
        const QRectF disc(x, middle - discSize / 2, discSize, discSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.card);
        painter.drawEllipse(disc);
        // QList::value gives a null image when fewer icons were passed, which falls back to the
        // monogram.
        paintIcon(painter, disc.adjusted(1, 1, -1, -1), m_domains.at(i), m_icons.value(i), m_theme);
        x += discSize - overlap;
    }
    // This undoes the last step's overlap, so the 6-point gap is measured from the last disc's
    // right edge.
    if (!m_domains.isEmpty())
        x += overlap + 6;
    m_label.paint(painter, QPointF(x, middle - m_label.height() / 2), m_theme.muted);
    painter.restore();
}

void SourceStrip::paintMonogram(
    QPainter& painter, const QRectF& square, const QString& domain, const DeckTheme& theme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // IntersectClip keeps any clip the caller already set; the corner radius scales with the
    // square at 22% of its width.
    painter.setClipPath(SmoothRect::path(square, 0.22 * square.width()), Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MarkPath::faded(theme.ink, 0.1));
    painter.drawEllipse(square);
    const QString letter = monogram(domain);
    painter.setFont(Brand::text(0.6 * square.width(), FontWeight::Bold, false));
    painter.setPen(theme.muted);
    painter.drawText(square, Qt::AlignCenter, letter);
    painter.restore();
}

} // namespace qh

namespace qh {

QString SourceStrip::monogram(const QString& domain)
{
    if (domain.isEmpty())
        return QStringLiteral("\u00B7");
    // Takes one whole grapheme rather than one UTF-16 unit, so a first character made of several
    // code units is not split.
    return domain.left(FaceText::graphemeOffset(domain, 1)).toUpper();
}

void SourceStrip::paintIcon(QPainter& painter, const QRectF& square, const QString& domain,
    const QImage& icon, const DeckTheme& theme)
{
    if (icon.isNull())
        return paintMonogram(painter, square, domain, theme);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(SmoothRect::path(square, 0.22 * square.width()), Qt::IntersectClip);
    // The icon is scaled to fit with its proportions kept and then centred, so a non-square icon
    // leaves part of the square empty.
    const QSizeF fitted = QSizeF(icon.size()).scaled(square.size(), Qt::KeepAspectRatio);
    const QRectF target(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.drawImage(target, icon);
    painter.restore();
}

} // namespace qh
