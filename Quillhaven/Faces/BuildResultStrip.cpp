#include "Faces/BuildResultStrip.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Faces/BuildSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QUrl>

namespace qh {

namespace {

QFont stripBrand(qreal size, FontWeight weight)
{
    return Brand::text(size, weight, false);
}

FaceText stripLine(const QString& text, const QFont& font, qreal width, bool wrap = false)
{
    return FaceText(text, font, std::max<qreal>(1, width), { 0, wrap ? 0 : 1, wrap });
}

// The name of the page in the "Open" chip's help text.
QString openPageName(const BuildFace& build)
{
    if (build.preview)
        return *build.preview;
    const QUrl url(build.page.value_or(QString()));
    if (url.isLocalFile())
        return FileChip::name(url.toLocalFile());
    return build.page.value_or(QString());
}

} // namespace

QString BuildResultStrip::fileCount(qsizetype files)
{
    return QStringLiteral("%1 file%2").arg(files).arg(files == 1 ? QString() : QStringLiteral("s"));
}

QString BuildResultStrip::noteLine(int notes, int denied)
{
    QStringList parts;
    if (notes > 0)
        parts << QStringLiteral("%1 note%2").arg(notes).arg(notes == 1 ? QString() : QStringLiteral("s"));
    if (denied > 0)
        parts << QStringLiteral("%1 thing%2 it wasn't allowed to do")
                     .arg(denied)
                     .arg(denied == 1 ? QString() : QStringLiteral("s"));
    if (parts.isEmpty())
        return {};
    return parts.join(QStringLiteral(" \u00B7 ")) + QStringLiteral(" \u2014 open to read");
}

QList<CardChip::Layout> BuildResultStrip::actions(const BuildFace& build, QPointF at)
{
    QList<CardChip::Layout> chips;
    qreal x = at.x();
    auto add = [&](const QString& title, const QString& symbol, bool prominent, BuildAction::Kind action,
                   const QString& help = {}) {
        chips.append(CardChip::layout(title, symbol, prominent, action, QPointF(x, at.y()), help));
        x = chips.last().rect.right() + 6;
    };
    const bool undoable = build.hasSnapshot && !build.changes.isEmpty();
    auto undo = [&](bool help) {
        if (!undoable)
            return;
        if (build.undone)
            add(QStringLiteral("Redo"), QStringLiteral("arrow.uturn.forward"), false, BuildAction::Kind::Redo,
                help ? QStringLiteral("Put this run's changes back") : QString());
        else
            add(QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"), false,
                BuildAction::Kind::Undo,
                help ? QStringLiteral("Put the files back the way they were before this run") : QString());
    };
    switch (build.status) {
    case BuildRun::Status::Failed:
        add(QStringLiteral("Try again"), QStringLiteral("arrow.clockwise"), true, BuildAction::Kind::Retry);
        break;
    case BuildRun::Status::Stopped:
        add(QStringLiteral("Carry on"), QStringLiteral("play.fill"), true, BuildAction::Kind::Retry);
        undo(false);
        break;
    case BuildRun::Status::Done:
        if (build.variant && !build.variant->kept.has_value()) {
            const bool path = build.variant->isPath();
            add(path ? QStringLiteral("Use this path") : QStringLiteral("Keep this one"),
                QStringLiteral("checkmark"), true, BuildAction::Kind::KeepWay,
                path ? QStringLiteral("Bring this path's changes into your folder")
                     : QStringLiteral("Put this way's changes in your folder, and set the other ways aside"));
        }
        if (build.page && build.pageHidden)
            add(QStringLiteral("Preview"), QStringLiteral("eye"), false, BuildAction::Kind::TogglePreview,
                QStringLiteral("Show the page on the card"));
        if (build.preview || build.page)
            add(QStringLiteral("Open"), QStringLiteral("arrow.up.right"), true, BuildAction::Kind::Preview,
                QStringLiteral("Open ") + openPageName(build) + QStringLiteral(" in your browser"));
        undo(true);
        break;
    case BuildRun::Status::Queued:
    case BuildRun::Status::Running:
        break;
    }
    add(QStringLiteral("Folder"), QStringLiteral("folder"), false, BuildAction::Kind::Reveal,
        QStringLiteral("Show the folder in the file manager"));
    return chips;
}

BuildResultStrip::Layout BuildResultStrip::layout(
    const BuildFace& build, const DeckTheme& theme, qreal width, QPointF at)
{
    Layout strip;
    const qreal x = at.x();
    qreal y = at.y() + 11;
    bool first = true;
    auto nextSection = [&] {
        if (!first)
            y += 9;
        first = false;
    };
    auto addText = [&](const QString& text, const QFont& font, qreal left, qreal top, const QColor& color,
                       const QString& help = {}, qreal room = 0, bool wrap = false) -> const Text& {
        strip.texts.append(Text { stripLine(text, font, room > 0 ? room : width - (left - x), wrap),
            QPointF(left, top), color, help });
        return strip.texts.last();
    };

    // Changes.
    if (build.status == BuildRun::Status::Done || !build.changes.isEmpty()) {
        nextSection();
        if (build.changes.isEmpty()) {
            const Text& line = build.hasSnapshot
                ? addText(QStringLiteral("No files changed"), stripBrand(11.5, FontWeight::Medium), x, y,
                    theme.muted)
                : addText(QStringLiteral("Changes weren't tracked for this folder"),
                    stripBrand(11.5, FontWeight::Medium), x, y, theme.muted,
                    QStringLiteral("Undo and the list of changes need git, and a folder under 20,000 files "
                                   "and 600 MB."));
            y += line.text.height();
        } else {
            // The header row.
            qreal left = x;
            const Text& count = addText(fileCount(build.changes.size()), stripBrand(11.5, FontWeight::Bold),
                left, y, MarkPath::faded(theme.ink, 0.8), {}, 1e6);
            qreal rowHeight = count.text.height();
            left += count.text.naturalWidth() + 6;
            if (build.undone)
                strip.strike = QRectF(x, y + count.text.height() / 2, count.text.naturalWidth(), 1);
            if (build.added() > 0) {
                const Text& added = addText(QStringLiteral("+%1").arg(build.added()),
                    stripBrand(11.5, FontWeight::Semibold), left, y, theme.gain(), {}, 1e6);
                left += added.text.naturalWidth() + 6;
            }
            if (build.removed() > 0) {
                const Text& removed = addText(QStringLiteral("\u2212%1").arg(build.removed()),
                    stripBrand(11.5, FontWeight::Semibold), left, y, theme.problem(), {}, 1e6);
                left += removed.text.naturalWidth() + 6;
            }
            if (build.undone) {
                QFont mark = stripBrand(9, FontWeight::Bold);
                mark.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
                const Text& undone
                    = addText(QStringLiteral("UNDONE"), mark, left + 5, y, theme.muted, {}, 1e6);
                const qreal h = undone.text.height() + 3;
                strip.undoneMark = QRectF(left, y + (rowHeight - h) / 2, undone.text.naturalWidth() + 10, h);
                strip.texts.last().at.setY(strip.undoneMark->top() + 1.5);
                rowHeight = std::max(rowHeight, h);
            }
            y += rowHeight + 6;
            // The chips, flowing onto further rows.
            qreal flowX = x;
            qreal lineHeight = 0;
            auto place = [&](qreal w, qreal h) {
                if (flowX > x && flowX + w > x + width) {
                    flowX = x;
                    y += lineHeight + 5;
                    lineHeight = 0;
                }
                const QPointF p(flowX, y);
                flowX += w + 5;
                lineHeight = std::max(lineHeight, h);
                return p;
            };
            for (qsizetype i = 0; i < std::min<qsizetype>(4, build.changes.size()); ++i) {
                const FileChip::Layout probe = FileChip::layout(build.changes.at(i), {});
                strip.files.append(
                    FileChip::layout(build.changes.at(i), place(probe.rect.width(), probe.rect.height())));
            }
            if (build.changes.size() > 4) {
                const FaceText more = stripLine(QStringLiteral("+%1 more").arg(build.changes.size() - 4),
                    stripBrand(10.5, FontWeight::Semibold), 1e6);
                const QPointF p = place(more.naturalWidth(), more.height() + 6);
                addText(more.text(), more.font(), p.x(), p.y() + 3, theme.muted, {}, 1e6);
            }
            y += lineHeight;
        }
    }

    // Checks.
    if (!build.checks.isEmpty()) {
        nextSection();
        const qsizetype shown = build.checks.size() > 2 ? 2 : build.checks.size();
        bool anyFailed = false;
        for (const BuildCheck& check : build.checks)
            anyFailed = anyFailed || !check.passed;
        QList<CardChip::Layout> fix;
        qreal trailing = x + width;
        if (anyFailed && !build.undone) {
            const CardChip::Layout probe = CardChip::layout(QStringLiteral("Fix"),
                QStringLiteral("wrench.adjustable"), false, BuildAction::Kind::FixChecks, {});
            trailing -= probe.rect.width();
            fix.append(CardChip::layout(QStringLiteral("Fix"), QStringLiteral("wrench.adjustable"), false,
                BuildAction::Kind::FixChecks, QPointF(trailing, y),
                QStringLiteral("Hand what the checks found to a new run")));
            trailing -= 8;
        }
        const qreal rowHeight = fix.isEmpty() ? 0 : fix.first().rect.height();
        std::optional<FaceText> count;
        if (build.checks.size() >= 3) {
            count = stripLine(QStringLiteral("+%1").arg(build.checks.size() - 2),
                stripBrand(10.5, FontWeight::Regular), 1e6);
            trailing -= count->naturalWidth();
        }
        qreal left = x;
        qreal height = rowHeight;
        const qreal side = BuildSymbol::side(10);
        const qreal room = std::max<qreal>(1, (trailing - 4 - x) / qreal(shown) - 8 - side - 4);
        for (qsizetype i = 0; i < shown; ++i) {
            const BuildCheck& check = build.checks.at(i);
            Check drawn;
            drawn.passed = check.passed;
            drawn.line = Text { stripLine(check.line(), stripBrand(11.5, FontWeight::Semibold), room), {},
                check.passed ? theme.gain() : theme.problem(),
                check.detail.value_or(QStringLiteral("Checked by Quillhaven after the run")) };
            height = std::max({ height, drawn.line.text.height(), side });
            drawn.icon = QRectF(left, 0, side, side);
            drawn.line.at = QPointF(left + side + 4, 0);
            left += side + 4 + drawn.line.text.naturalWidth() + 8;
            strip.checks.append(drawn);
        }
        for (Check& check : strip.checks) {
            check.icon.moveTop(y + (height - side) / 2);
            check.line.at.setY(y + (height - check.line.text.height()) / 2);
        }
        if (count)
            addText(count->text(), count->font(), trailing, y + (height - count->height()) / 2, theme.muted,
                QStringLiteral("Open the card to see every check"), 1e6);
        for (CardChip::Layout& chip : fix) {
            chip = CardChip::layout(QStringLiteral("Fix"), QStringLiteral("wrench.adjustable"), false,
                BuildAction::Kind::FixChecks, QPointF(chip.rect.left(), y + (height - rowHeight) / 2),
                chip.help);
            strip.chips.append(chip);
        }
        y += height + (fix.isEmpty() ? 0 : CardChip::lip);
    }

    // Verification.
    if (build.status == BuildRun::Status::Done && build.verification == VerificationOutcome::Unverified) {
        nextSection();
        const Text& line = addText(build.criteriaCount == 0
                ? QStringLiteral("No independent check confirms this result yet")
                : QStringLiteral("Some acceptance conditions still need a check"),
            stripBrand(11.5, FontWeight::Medium), x, y, theme.muted, {}, width, true);
        y += line.text.height();
    }

    // Attempt.
    if (build.attemptCount >= 2) {
        nextSection();
        const Text& line
            = addText(QStringLiteral("Attempt %1 \u00B7 earlier attempts kept").arg(build.attemptCount),
                stripBrand(11, FontWeight::Medium), x, y, theme.muted);
        y += line.text.height();
    }

    // Notes and refusals.
    if (build.notes > 0 || build.denied > 0) {
        nextSection();
        strip.noteColor = build.denied > 0 ? theme.problem() : theme.muted;
        strip.noteSymbol = build.denied > 0 ? QStringLiteral("hand.raised") : QStringLiteral("info.circle");
        const qreal side = BuildSymbol::side(9.5);
        const Text& line = addText(noteLine(build.notes, build.denied), stripBrand(11.5, FontWeight::Medium),
            x + side + 5, y, strip.noteColor, {}, width - side - 5);
        const qreal height = std::max(side, line.text.height());
        strip.noteIcon = QRectF(x, y + (height - side) / 2, side, side);
        strip.texts.last().at.setY(y + (height - line.text.height()) / 2);
        y += height;
    }

    // Actions.
    nextSection();
    const QList<CardChip::Layout> row = actions(build, QPointF(x, y));
    for (const CardChip::Layout& chip : row)
        strip.chips.append(chip);
    y += (row.isEmpty() ? 0 : row.first().rect.height() + CardChip::lip);
    strip.rect = QRectF(at, QSizeF(width, y - at.y()));
    return strip;
}

void BuildResultStrip::paint(
    QPainter& painter, const Layout& strip, const DeckTheme& theme, const QColor& accent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Text& text : strip.texts)
        text.text.paint(painter, text.at, text.color);
    if (strip.strike)
        painter.fillRect(*strip.strike, theme.muted);
    if (strip.undoneMark) {
        QPainterPath capsule;
        const QRectF r = strip.undoneMark->adjusted(0.4, 0.4, -0.4, -0.4);
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.setPen(QPen(MarkPath::faded(theme.muted, 0.6), 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule);
    }
    for (const FileChip::Layout& chip : strip.files)
        FileChip::paint(painter, chip, theme, accent);
    for (const Check& check : strip.checks) {
        BuildSymbol::paint(painter,
            check.passed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.octagon.fill"),
            check.icon, check.line.color);
        check.line.text.paint(painter, check.line.at, check.line.color);
    }
    if (strip.noteIcon)
        BuildSymbol::paint(painter, strip.noteSymbol, *strip.noteIcon, strip.noteColor);
    painter.restore();
}

} // namespace qh
