/*
 * Lays out and paints the reading side of a landing as one vertical stack: kind row, wrapped
 * title, provenance line, dashed rule, the Markdown document and the brand line. measure()
 * computes the title and provenance heights and the document's MarkdownLayout for a width, then
 * caches them. heightForWidth, painting and text selection (selectableLayout, documentOrigin) all
 * read that cached result, so they agree on where the text sits. documentTop adds up the same
 * steps that paintEvent walks, so the two must change together. setLanding drops the cache and the
 * selection when the content changes.
 */
#include "Landing/LandingReader.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Brand/LogoMark.h"
#include "Design/Paint/ArchShape.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qh {

namespace {

// Returns the wrapped height of text at the given width; the 1e6 height bound keeps the rectangle
// from clipping, so only the wrapped height matters.
double wrappedHeight(const QFont& font, const QString& text, double width)
{
    return QFontMetricsF(font)
        .boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text)
        .height();
}

} // namespace

LandingReader::LandingReader(const Landing& landing, const QString& deckName, const DeckTheme& theme,
    const LandingStyle& style, QWidget* parent)
    : SelectableMarkdown(parent)
    , m_landing(landing)
    , m_deckName(deckName)
    , m_theme(theme)
    , m_style(style)
{
    // A fixed vertical policy, together with hasHeightForWidth, lets the scroll area take the
    // reader's height from heightForWidth instead of stretching it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LandingReader::setLanding(const Landing& landing, const QString& deckName)
{
    // Returning early keeps the cached layout and the current selection when nothing has changed.
    if (landing == m_landing && deckName == m_deckName)
        return;
    m_landing = landing;
    m_deckName = deckName;
    // The cache is reset before updateGeometry, so the new height comes from a fresh measure.
    m_measured.reset();
    clearSelection();
    updateGeometry();
    update();
}

QString LandingReader::provenance(const Landing& landing, const QString& deckName)
{
    const qsizetype count = landing.cardIDs.size();
    // With count 1 this gives "1 card", with 3 it gives "3 cards"; the second arg fills both %2
    // (the suffix) and %3 (the deck name).
    return QStringLiteral("Landed from %1 card%2 in “%3”").arg(count).arg(count == 1 ? "" : "s", deckName);
}

double LandingReader::kindRowHeight(const LandingStyle& style)
{
    // The row holds the kind text and the date in Chrome::small, so it is as tall as the taller of
    // the two fonts.
    return std::max(QFontMetricsF(style.kind).height(), QFontMetricsF(Chrome::small()).height());
}

const LandingReader::Metrics& LandingReader::measure(double width) const
{
    // The text keeps the sheet's width when a scroll bar narrows the reader: the bar takes
    // part of the right margin, and the document is laid out once.
    width = std::max(width, fullWidth);
    // The cache is keyed by width alone, because setLanding clears it when the content changes.
    // After clamping, every width below 580 shares one entry.
    if (m_measured && m_measured->first == width)
        return m_measured->second;
    // At the 580 minimum this gives 508, which is 580 minus two 36-point paddings.
    const double inner = std::max(1.0, width - 2 * sidePadding);
    Metrics metrics;
    metrics.title = wrappedHeight(m_style.title, m_landing.title, inner);
    metrics.provenance = wrappedHeight(m_style.provenance, provenance(m_landing, m_deckName), inner);
    metrics.document = MarkdownLayout(MarkdownBlocks(m_landing.markdown), m_theme, bodySize, inner);
    m_measured.emplace(width, std::move(metrics));
    return m_measured->second;
}

double LandingReader::documentTop(const Metrics& m) const
{
    const LandingStyle& s = m_style;
    // This follows paintEvent's y steps in the same order; the 2 is the dashed rule's pen width.
    return s.readerTop + kindRowHeight(s) + s.titleGap + m.title + s.provenanceGap + m.provenance + s.ruleGap
        + 2 + s.ruleGap;
}

QPointF LandingReader::documentOrigin() const
{
    return QPointF(sidePadding, documentTop(measure(width())));
}

const MarkdownLayout& LandingReader::selectableLayout() const
{
    return measure(width()).document;
}

double LandingReader::contentHeight(double width) const
{
    const Metrics& m = measure(width);
    // Rounding up keeps the integer widget height from cutting off a fractional last line.
    return std::ceil(
        documentTop(m) + m.document.height() + m_style.brandGap + m_style.brandMark + m_style.readerBottom);
}

int LandingReader::heightForWidth(int width) const
{
    return int(contentHeight(width));
}

QSize LandingReader::sizeHint() const
{
    return QSize(580, heightForWidth(580));
}

void LandingReader::paintKindRow(QPainter& painter, const QRectF& row, const Landing& landing,
    const DeckTheme& theme, const LandingStyle& style)
{
    painter.save();
    const QColor copper = theme.isDark ? Brand::copperHi : Brand::copperDeep;
    // A 7×10 arch, centred vertically on the row.
    const QRectF arch(row.left(), row.center().y() - 5, 7, 10);
    painter.fillPath(ArchShape::path(arch), copper);
    painter.setFont(style.kind);
    painter.setPen(copper);
    // The kind starts 8 points past the arch and takes at most half the row, so it stays clear of
    // the right-aligned date.
    painter.drawText(QRectF(arch.right() + 8, row.top(), row.width() / 2, row.height()),
        Qt::AlignLeft | Qt::AlignVCenter, landing.kind.toUpper());
    painter.setFont(Chrome::small());
    painter.setPen(theme.muted);
    painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
        QLocale().toString(landing.createdAt.toLocalTime().date(), QLocale::ShortFormat));
    painter.restore();
}

void LandingReader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Metrics& m = measure(width());
    const double left = sidePadding;
    // The width is clamped the same way measure does it, so the text is drawn at the width it was
    // laid out at.
    const double inner = std::max(double(width()), fullWidth) - 2 * sidePadding;
    const LandingStyle& s = m_style;
    double y = s.readerTop;
    paintKindRow(painter, QRectF(left, y, inner, kindRowHeight(s)), m_landing, m_theme, s);
    y += kindRowHeight(s) + s.titleGap;

    painter.setFont(s.title);
    painter.setPen(m_theme.ink);
    painter.drawText(QRectF(left, y, inner, m.title), Qt::TextWordWrap | Qt::AlignLeft, m_landing.title);
    y += m.title + s.provenanceGap;
    painter.setFont(s.provenance);
    painter.setPen(m_theme.muted);
    painter.drawText(QRectF(left, y, inner, m.provenance), Qt::TextWordWrap | Qt::AlignLeft,
        provenance(m_landing, m_deckName));
    y += m.provenance + s.ruleGap;

    QPen dashed(m_theme.rule, 2);
    dashed.setDashPattern({ 3, 2.5 }); // 6 and 5 points at a width of 2
    dashed.setCapStyle(Qt::FlatCap);
    painter.setPen(dashed);
    // Drawing at y + 1 centres the 2-point pen in the 2-point band that documentTop counts.
    painter.drawLine(QPointF(left, y + 1), QPointF(left + inner, y + 1));
    y += 2 + s.ruleGap;

    // The document is drawn at the point documentOrigin reports, so selection hit-testing matches
    // what is painted.
    paintSelectable(painter, QPointF(left, y));
    y += m.document.height() + s.brandGap;

    LogoMark mark;
    mark.style = m_theme.isDark ? LogoMark::Style::OnDark : LogoMark::Style::Color;
    mark.ink = m_theme.ink;
    mark.paper = m_theme.card;
    mark.accent = Brand::copper;
    mark.turn = 1;
    const QString brand = QStringLiteral("Landed with Quillhaven");
    const double textWidth = QFontMetricsF(s.brand).horizontalAdvance(brand);
    const double rowLeft = left;
    mark.paint(painter, QRectF(rowLeft, y, s.brandMark, s.brandMark));
    painter.setFont(s.brand);
    painter.setPen(m_theme.muted);
    // The text box extends 2 points above and below the mark, so the text is centred on the mark;
    // the +2 width is slack over the measured advance.
    painter.drawText(QRectF(rowLeft + s.brandMark + 6, y - 2, textWidth + 2, s.brandMark + 4),
        Qt::AlignLeft | Qt::AlignVCenter, brand);
}

} // namespace qh
