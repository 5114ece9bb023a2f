/*
 * Lays out and paints the small capsule buttons on a build card's parts. layout measures the title
 * text and places the symbol and the title inside the capsule, storing every rectangle in a
 * Layout. paint only reads that Layout: it fills the capsule and draws the symbol and the title in
 * one ink.
 */
#include "Faces/CardChip.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Faces/BuildSymbol.h"
#include "Session/CommandCatalogue.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

CardChip::Layout CardChip::layout(const QString& title, const QString& symbol, bool prominent,
    CommandID command, QPointF at, const QString& help)
{
    Layout chip;
    // The 1e6 width keeps the title on one line at its natural width.
    chip.title = FaceText(title, Brand::text(11.5, FontWeight::Semibold, false), 1e6, { 0, 1, false });
    chip.symbolName = symbol;
    chip.prominent = prominent;
    chip.help = help;
    chip.command = command;
    const qreal side = BuildSymbol::side(8.5);
    const qreal content = std::max(side, chip.title.height());
    // The width is 8 of padding, the symbol, a gap of 4, the title and 8 more; the height is the
    // taller of symbol and title plus 4.5 above and below. For example, a title 40 wide and 14
    // high with side 8.075 gives a capsule 68.075 by 23.
    chip.rect = QRectF(at, QSizeF(8 + side + 4 + chip.title.naturalWidth() + 8, content + 9));
    chip.symbol = QRectF(at.x() + 8, at.y() + 4.5 + (content - side) / 2, side, side);
    chip.titleAt = QPointF(chip.symbol.right() + 4, at.y() + 4.5 + (content - chip.title.height()) / 2);
    return chip;
}

QString CardChip::title(CommandID command, bool on)
{
    return CommandCatalogue::of(command).title(CommandPlace::Face, on);
}

void CardChip::paint(QPainter& painter, const Layout& chip, const DeckTheme& theme, bool hovered)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A radius of half the height turns the rounded rectangle into a full capsule.
    const qreal r = chip.rect.height() / 2;
    QColor ink;
    if (chip.prominent) {
        QPainterPath lipPath;
        // The lip is filled first and shifted down by lip, so the capsule covers all of it except
        // a strip 1.5 deep along the bottom.
        lipPath.addRoundedRect(chip.rect.translated(0, lip), r, r);
        painter.fillPath(lipPath, Brand::copperDeep);
        QPainterPath capsule;
        capsule.addRoundedRect(chip.rect, r, r);
        painter.fillPath(capsule, hovered ? Brand::copperHi : Brand::copper);
        ink = Brand::cream;
    } else {
        QPainterPath capsule;
        capsule.addRoundedRect(chip.rect, r, r);
        painter.fillPath(capsule, MarkPath::faded(theme.ink, hovered ? 0.1 : 0.06));
        QPainterPath rim;
        // The rim is inset by 0.4, half the pen width of 0.8, so its stroke stays inside the
        // capsule.
        const QRectF inner = chip.rect.adjusted(0.4, 0.4, -0.4, -0.4);
        rim.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        painter.setPen(QPen(MarkPath::faded(theme.ink, 0.08), 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rim);
        ink = MarkPath::faded(theme.ink, hovered ? 0.95 : 0.75);
    }
    BuildSymbol::paint(painter, chip.symbolName, chip.symbol, ink);
    chip.title.paint(painter, chip.titleAt, ink);
    painter.restore();
}

} // namespace qh
