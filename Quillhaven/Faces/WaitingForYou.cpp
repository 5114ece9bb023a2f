/*
 * Builds the waiting banner's geometry in one layout pass, and paint draws the panel, icon, label
 * and question from it. The chip is measured first and the text column gets what remains. The
 * tallest of text, icon and chip sets the banner's height, and all three are centred on one middle
 * line.
 */
#include "Faces/WaitingForYou.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"
#include "Faces/BuildSymbol.h"

#include <QPainter>

namespace qh {

WaitingForYou::Layout WaitingForYou::layout(
    const BuildQuestion& question, const DeckTheme& theme, qreal width, QPointF at)
{
    Layout banner;
    const qreal top = at.y() + 10;
    const qreal side = BuildSymbol::side(11);
    // The chip's width first: the text column takes what is left.
    const QString show = CardChip::title(CommandID::ShowBuildQuestion);
    // This probe chip sits at the origin and supplies only a size. The chip is laid out again
    // below, once the banner's right edge and middle are known.
    const CardChip::Layout probe
        = CardChip::layout(show, QStringLiteral("arrow.down.right"), true, CommandID::ShowBuildQuestion, {});
    // 20 is the 10-point padding on each side, 8 the gap after the icon, and 4 plus 8 the space
    // before the chip. The column never drops below 1.
    const qreal column = std::max<qreal>(1, width - 20 - side - 8 - 4 - 8 - probe.rect.width());
    QFont label = theme.kicker.font();
    label.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    banner.label = FaceText(QStringLiteral("WAITING FOR YOU"), label, column, { 0, 1, false });
    FontSpec spec = theme.bodyFont;
    spec.size = 13;
    spec.weight = FontWeight::Semibold;
    banner.question = FaceText(question.text, spec.font(), column, { 0, 2, true });
    // One point separates the label from the question.
    const qreal text = banner.label.height() + 1 + banner.question.height();
    // Example: a 12-point label and a 34-point question give text 47. With a 16-point icon and a
    // 22-point chip, content is 47 and the banner 67 high.
    const qreal content = std::max({ text, side, probe.rect.height() });
    banner.banner = QRectF(at.x(), top, width, content + 20);
    // middle is the centre of the content, which sits inside the banner's 10-point top and bottom
    // padding.
    const qreal middle = top + 10 + content / 2;
    banner.icon = QRectF(at.x() + 10, middle - side / 2, side, side);
    banner.labelAt = QPointF(banner.icon.right() + 8, middle - text / 2);
    banner.questionAt = QPointF(banner.labelAt.x(), banner.labelAt.y() + banner.label.height() + 1);
    banner.show
        = CardChip::layout(show, QStringLiteral("arrow.down.right"), true, CommandID::ShowBuildQuestion,
            QPointF(banner.banner.right() - 10 - probe.rect.width(), middle - probe.rect.height() / 2));
    // rect starts at `at`, so it includes the 10 points above the banner that top added.
    banner.rect = QRectF(at, QSizeF(width, banner.banner.bottom() - at.y()));
    return banner;
}

void WaitingForYou::paint(
    QPainter& painter, const Layout& banner, const DeckTheme& theme, const QColor& accent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill is the accent faded to 0.1 in light themes and 0.16 in dark ones. The rim path is
    // stroked at 1 point with the accent faded at 0.45.
    painter.fillPath(SmoothRect::path(banner.banner, 9), MarkPath::faded(accent, theme.isDark ? 0.16 : 0.1));
    painter.setPen(QPen(MarkPath::faded(accent, 0.45), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(SmoothRect::rimPath(banner.banner, 9, 1));
    BuildSymbol::paint(painter, QStringLiteral("hand.raised.fill"), banner.icon, accent);
    banner.label.paint(painter, banner.labelAt, theme.isDark ? Brand::copperHi : Brand::copperDeep);
    banner.question.paint(painter, banner.questionAt, theme.ink);
    painter.restore();
}

} // namespace qh
