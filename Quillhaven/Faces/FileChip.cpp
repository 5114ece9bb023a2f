/*
 * Lays out and paints a chip for one changed file. layout measures the name in a medium 10.5-point
 * code font and places a 5-point dot and the name within 6 points of side padding and 3 points
 * above and below. paint fills a faint rounded back, colours the dot by the kind of change and
 * draws the name.
 */
#include "Faces/FileChip.h"

#include "Design/Paint/MarkPath.h"
#include "Design/Theme/InstalledFaces.h"

#include <QPainter>
#include <QPainterPath>

namespace qh {

QString FileChip::name(const QString& path)
{
    QString trimmed = path;
    // Trailing slashes go first, so "src/dir/" names "dir"; a path of only slashes comes back
    // whole.
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QString last = trimmed.section(QLatin1Char('/'), -1);
    return last.isEmpty() ? path : last;
}

QFont FileChip::font()
{
    QFont font = InstalledFaces::shared().codeFont();
    font.setPointSizeF(10.5);
    font.setWeight(QFont::Medium);
    return font;
}

FileChip::Layout FileChip::layout(const FileChange& change, QPointF at)
{
    Layout chip;
    chip.kind = change.kind;
    chip.path = change.path;
    // One unwrapped line at an effectively unbounded width, so the name is never elided.
    chip.name = FaceText(name(change.path), font(), 1e6, { 0, 1, false });
    // The content is at least as tall as the 5-point dot.
    const qreal content = std::max<qreal>(5, chip.name.height());
    // Left padding 6, dot 5, gap 4, the name, right padding 6: a 40-point name gives a 61-point
    // chip.
    chip.rect = QRectF(at, QSizeF(6 + 5 + 4 + chip.name.naturalWidth() + 6, content + 6));
    chip.dot = QRectF(at.x() + 6, at.y() + 3 + (content - 5) / 2, 5, 5);
    chip.nameAt = QPointF(chip.dot.right() + 4, at.y() + 3 + (content - chip.name.height()) / 2);
    return chip;
}

void FileChip::paint(QPainter& painter, const Layout& chip, const DeckTheme& theme, const QColor& accent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath back;
    back.addRoundedRect(chip.rect, 5, 5);
    painter.fillPath(back, MarkPath::faded(theme.ink, theme.isDark ? 0.08 : 0.05));
    QColor dot = accent;
    if (chip.kind == FileChange::Kind::Added)
        dot = theme.gain();
    else if (chip.kind == FileChange::Kind::Deleted)
        dot = theme.problem();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(chip.dot);
    chip.name.paint(painter, chip.nameAt, MarkPath::faded(theme.ink, 0.75));
    painter.restore();
}

} // namespace qh
