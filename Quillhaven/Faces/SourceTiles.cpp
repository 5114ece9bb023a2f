/*
 * Stacks one tile per source under a heading row, in a vertical layout with a 20-point top margin
 * and 10-point spacing. The heading row is an empty placeholder widget, sized to the heading
 * font's height and transparent to the mouse. paintEvent draws the heading text and a trailing
 * rule into that widget's geometry. Tiles are numbered from 1 and all share the same favicons and
 * opener.
 */
#include "Faces/SourceTiles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace qh {

namespace {

QFont tilesHeadingFont(const DeckTheme& theme)
{
    QFont font = theme.kicker.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    return font;
}

const QString tilesHeading = QStringLiteral("FROM THE WEB");

} // namespace

SourceTiles::SourceTiles(const QList<WebSource>& sources, const DeckTheme& theme, Favicons* favicons,
    QWidget* parent, SourceTile::Opener open)
    : QWidget(parent)
    , m_theme(theme)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(10);
    m_heading = new QWidget(this);
    // The height is rounded up so the heading text fits the fixed row.
    m_heading->setFixedHeight(int(std::ceil(QFontMetricsF(tilesHeadingFont(theme)).height())));
    m_heading->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_heading);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        auto* tile = new SourceTile(int(i + 1), sources.at(i), theme, favicons, this, open);
        m_tiles.append(tile);
        column->addWidget(tile);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SourceTiles::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF row = QRectF(m_heading->geometry());
    const QFont font = tilesHeadingFont(m_theme);
    painter.setFont(font);
    painter.setPen(m_theme.muted);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(tilesHeading);
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, tilesHeading);
    const double ruleLeft = row.left() + textWidth + 8;
    // The rule starts 8 points after the text and is skipped when the text leaves no room for it.
    if (ruleLeft < row.right())
        painter.fillRect(QRectF(ruleLeft, row.center().y() - 0.5, row.right() - ruleLeft, 1), m_theme.rule);
}

} // namespace qh
