/*
 * Lays out and paints the lower strip of a finished build card from a BuildFace. layout runs the
 * Builder's sections in a fixed order (changes, checks, verification, attempt, notes, actions).
 * Each section moves one shared cursor, m_y, downward, and the Builder records texts, file chips,
 * checks and action chips into one Layout with absolute positions. paint then draws that Layout
 * without measuring anything again, while the chips are painted elsewhere. actions can also be
 * called on its own to get the same chip row from any origin.
 */
#include "Faces/BuildResultStrip.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/MarkPath.h"
#include "Faces/BuildSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace qh {

namespace {

// Every strip text goes through Brand::text with the same third argument, so only size and weight
// vary between lines.
QFont stripBrand(qreal size, FontWeight weight)
{
    return Brand::text(size, weight, false);
}

// The width is clamped to at least 1, so a room computed as zero or negative never reaches
// FaceText.
FaceText stripLine(const QString& text, const QFont& font, qreal width, bool wrap = false)
{
    return FaceText(text, font, std::max<qreal>(1, width), { 0, wrap ? 0 : 1, wrap });
}

// The name of the page in the "Open" chip's help text.
QString openPageName(const BuildFace& build)
{
    // A preview name wins over the page. Otherwise a file URL shows only the name FileChip gives
    // its local path, and any other page shows its raw string, or nothing when there is no page.
    if (build.preview)
        return *build.preview;
    const QUrl url(build.page.value_or(QString()));
    if (url.isLocalFile())
        return FileChip::name(url.toLocalFile());
    return build.page.value_or(QString());
}

} // namespace

// The plural "s" is left off only for exactly one, so 0 gives "0 files".
QString BuildResultStrip::fileCount(qsizetype files)
{
    return QStringLiteral("%1 file%2").arg(files).arg(files == 1 ? QString() : QStringLiteral("s"));
}

// Each part appears only for a count above zero, so negative counts read as none. For example,
// notes 0 and denied 3 gives "3 things it wasn't allowed to do — open to read".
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

// Chips follow the run's status in a fixed order, and the folder chip always comes last. Each chip
// is laid out at the running x, y, and x then moves 6 past its right edge.
QList<CardChip::Layout> BuildResultStrip::actions(const BuildFace& build, QPointF at, qreal width)
{
    QList<CardChip::Layout> chips;
    qreal x = at.x();
    qreal y = at.y();
    // A chip that doesn't fit beside the ones before it starts a row of its own.
    auto add = [&](const QString& title, const QString& symbol, bool prominent, CommandID command,
                   const QString& help = {}) {
        CardChip::Layout chip = CardChip::layout(title, symbol, prominent, command, QPointF(x, y), help);
        // Only a chip that isn't first in its row wraps, so a chip wider than width stays on its
        // row rather than looping. When a chip wraps it is laid out again at the new origin.
        if (x > at.x() && chip.rect.right() > at.x() + width) {
            x = at.x();
            // chips.last() always exists here, because x has moved past at.x() only after a chip
            // was appended.
            y = chips.last().rect.bottom() + actionRowGap;
            chip = CardChip::layout(title, symbol, prominent, command, QPointF(x, y), help);
        }
        chips.append(chip);
        x = chip.rect.right() + 6;
    };
    // Undo and redo need a snapshot and at least one changed file. An undone run offers Redo
    // instead of Undo.
    const bool undoable = build.hasSnapshot && !build.changes.isEmpty();
    auto undo = [&](bool help) {
        if (!undoable)
            return;
        if (build.undone)
            add(CardChip::title(CommandID::RedoBuild), QStringLiteral("arrow.uturn.forward"), false,
                CommandID::RedoBuild, help ? QStringLiteral("Put this run's changes back") : QString());
        else
            add(CardChip::title(CommandID::UndoBuild), QStringLiteral("arrow.uturn.backward"), false,
                CommandID::UndoBuild,
                help ? QStringLiteral("Put the files back the way they were before this run") : QString());
    };
    // Failed runs offer only Retry. Stopped runs offer Retry with the title's alternate form, then
    // Undo without help text. Done runs offer Keep, Show page, Open and Undo as each applies.
    // Queued and running runs get only the folder chip.
    switch (build.status) {
    case BuildRun::Status::Failed:
        add(CardChip::title(CommandID::RetryBuild), QStringLiteral("arrow.clockwise"), true,
            CommandID::RetryBuild);
        break;
    case BuildRun::Status::Stopped:
        add(CardChip::title(CommandID::RetryBuild, true), QStringLiteral("play.fill"), true,
            CommandID::RetryBuild);
        undo(false);
        break;
    case BuildRun::Status::Done:
        // Keep shows only while a variant has no kept value yet. A path variant changes both the
        // title and the help.
        if (build.variant && !build.variant->kept.has_value()) {
            const bool path = build.variant->isPath();
            add(CardChip::title(CommandID::KeepThisWay, path), QStringLiteral("checkmark"), true,
                CommandID::KeepThisWay,
                path ? QStringLiteral("Bring this path's changes into your folder")
                     : QStringLiteral("Put this way's changes in your folder, and set the other ways aside"));
        }
        if (build.page && build.pageHidden)
            add(CardChip::title(CommandID::ToggleBuildPreview), QStringLiteral("eye"), false,
                CommandID::ToggleBuildPreview, QStringLiteral("Show the page on the card"));
        if (build.preview || build.page)
            add(CardChip::title(CommandID::OpenBuildResult), QStringLiteral("arrow.up.right"), true,
                CommandID::OpenBuildResult,
                QStringLiteral("Open ") + openPageName(build) + QStringLiteral(" in your browser"));
        undo(true);
        break;
    case BuildRun::Status::Queued:
    case BuildRun::Status::Running:
        break;
    }
    add(CardChip::title(CommandID::ShowBuildFolder), QStringLiteral("folder"), false,
        CommandID::ShowBuildFolder, QStringLiteral("Show the folder in the file manager"));
    return chips;
}

// The strip as it is laid out, top to bottom, section by section.
class BuildResultStrip::Builder {
public:
    // The cursor starts 11 points below the strip's top. The strip's rect starts at zero height
    // and takes its bottom in finish.
    Builder(const BuildFace& build, const DeckTheme& theme, qreal width, QPointF at)
        : m_build(build)
        , m_theme(theme)
        , m_width(width)
        , m_x(at.x())
        , m_y(at.y() + 11)
    {
        m_strip.rect = QRectF(at, QSizeF(width, 0));
    }

    // This moves the layout out, so finish is called once, after every section.
    Layout finish()
    {
        m_strip.rect.setBottom(m_y);
        return std::move(m_strip);
    }

    // Each section, when the face shows it.
    void changes();
    void checks();
    void verification();
    void attempt();
    void notes();
    void actionsRow();

private:
    // 9 points between sections.
    void nextSection()
    {
        // The first section shown sits right at the cursor. Each later one is pushed down 9,
        // whichever sections were skipped.
        if (!m_first)
            m_y += 9;
        m_first = false;
    }
    const Text& addText(const QString& text, const QFont& font, qreal left, qreal top, const QColor& color,
        const QString& help = {}, qreal room = 0, bool wrap = false)
    {
        // A positive room is used as given. Otherwise the text gets what is left from left to the
        // strip's right edge. For example, with m_x 20, width 300 and left 40, the text gets 280.
        m_strip.texts.append(Text { stripLine(text, font, room > 0 ? room : m_width - (left - m_x), wrap),
            QPointF(left, top), color, help });
        // The returned reference points into m_strip.texts, so callers use it before the next
        // addText appends.
        return m_strip.texts.last();
    }
    // The file count, the lines added and removed, and the "UNDONE" mark; gives its height.
    qreal changeHeader();
    // Up to four file chips and "+N more", flowing onto further rows.
    void fileChips();

    const BuildFace& m_build;
    const DeckTheme& m_theme;
    const qreal m_width;
    const qreal m_x;
    qreal m_y;
    bool m_first = true;
    Layout m_strip;
};

void BuildResultStrip::Builder::changes()
{
    // A run that isn't Done and changed nothing shows no changes section at all.
    if (m_build.status != BuildRun::Status::Done && m_build.changes.isEmpty())
        return;
    nextSection();
    // A Done run with no changes says "No files changed" only when a snapshot exists. Without one
    // it says tracking was off, with the limits in its help.
    if (m_build.changes.isEmpty()) {
        const Text& line = m_build.hasSnapshot
            ? addText(QStringLiteral("No files changed"), stripBrand(11.5, FontWeight::Medium), m_x, m_y,
                m_theme.muted)
            : addText(QStringLiteral("Changes weren't tracked for this folder"),
                stripBrand(11.5, FontWeight::Medium), m_x, m_y, m_theme.muted,
                QStringLiteral("Undo and the list of changes need git, and a folder under 20,000 files "
                               "and 600 MB."));
        m_y += line.text.height();
        return;
    }
    // The header's height plus 6 separates it from the file chips below.
    m_y += changeHeader() + 6;
    fileChips();
}

qreal BuildResultStrip::Builder::changeHeader()
{
    const qreal y = m_y;
    qreal left = m_x;
    // A room of 1e6 lets the count and the line totals keep their natural width, and each next
    // text starts 6 past the previous one.
    const Text& count = addText(fileCount(m_build.changes.size()), stripBrand(11.5, FontWeight::Bold), left,
        y, MarkPath::faded(m_theme.ink, 0.8), {}, 1e6);
    qreal rowHeight = count.text.height();
    left += count.text.naturalWidth() + 6;
    // The strike is 1 point tall, through the vertical middle of the count and as wide as its
    // natural text.
    if (m_build.undone)
        m_strip.strike = QRectF(m_x, y + count.text.height() / 2, count.text.naturalWidth(), 1);
    if (m_build.added() > 0) {
        const Text& added = addText(QStringLiteral("+%1").arg(m_build.added()),
            stripBrand(11.5, FontWeight::Semibold), left, y, m_theme.gain(), {}, 1e6);
        left += added.text.naturalWidth() + 6;
    }
    if (m_build.removed() > 0) {
        const Text& removed = addText(QStringLiteral("\u2212%1").arg(m_build.removed()),
            stripBrand(11.5, FontWeight::Semibold), left, y, m_theme.problem(), {}, 1e6);
        left += removed.text.naturalWidth() + 6;
    }
    // The capsule is 10 wider and 3 taller than "UNDONE", whose text sits 5 in from the capsule's
    // left edge. The capsule is centred on the row, and the row grows if the capsule is taller.
    if (m_build.undone) {
        QFont mark = stripBrand(9, FontWeight::Bold);
        mark.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
        const Text& undone = addText(QStringLiteral("UNDONE"), mark, left + 5, y, m_theme.muted, {}, 1e6);
        const qreal h = undone.text.height() + 3;
        m_strip.undoneMark = QRectF(left, y + (rowHeight - h) / 2, undone.text.naturalWidth() + 10, h);
        // The text moves to 1.5 below the capsule's top, which centres it in the 3 points of extra
        // height.
        m_strip.texts.last().at.setY(m_strip.undoneMark->top() + 1.5);
        rowHeight = std::max(rowHeight, h);
    }
    return rowHeight;
}

void BuildResultStrip::Builder::fileChips()
{
    // Chips flow left to right with 5-point gaps. lineHeight tracks the tallest item in the
    // current row, so a wrap moves down by that height plus 5.
    qreal flowX = m_x;
    qreal lineHeight = 0;
    auto place = [&](qreal w, qreal h) {
        // Only an item that isn't first in its row wraps, so a single oversized chip stays on its
        // own row.
        if (flowX > m_x && flowX + w > m_x + m_width) {
            flowX = m_x;
            m_y += lineHeight + 5;
            lineHeight = 0;
        }
        const QPointF p(flowX, m_y);
        flowX += w + 5;
        lineHeight = std::max(lineHeight, h);
        return p;
    };
    // Each chip is first laid out at the origin only to learn its size. It is then laid out again
    // at the place the flow gives it.
    for (qsizetype i = 0; i < std::min<qsizetype>(4, m_build.changes.size()); ++i) {
        const FileChip::Layout probe = FileChip::layout(m_build.changes.at(i), {});
        m_strip.files.append(
            FileChip::layout(m_build.changes.at(i), place(probe.rect.width(), probe.rect.height())));
    }
    // Files past the fourth are only counted. For example, 7 changes give 4 chips and "+3 more".
    if (m_build.changes.size() > 4) {
        const FaceText more = stripLine(QStringLiteral("+%1 more").arg(m_build.changes.size() - 4),
            stripBrand(10.5, FontWeight::Semibold), 1e6);
        // The "+N more" text is placed as if 6 taller and drawn 3 lower, so it sits centred
        // against the chips.
        const QPointF p = place(more.naturalWidth(), more.height() + 6);
        addText(more.text(), more.font(), p.x(), p.y() + 3, m_theme.muted, {}, 1e6);
    }
    // The cursor ends below the last row, whose height place never added.
    m_y += lineHeight;
}

void BuildResultStrip::Builder::checks()
{
    if (m_build.checks.isEmpty())
        return;
    nextSection();
    // At most two checks are drawn. Because the list isn't empty here, shown is 1 or 2 and the
    // division below never divides by zero.
    const qsizetype shown = m_build.checks.size() > 2 ? 2 : m_build.checks.size();
    const bool anyFailed = std::any_of(
        m_build.checks.begin(), m_build.checks.end(), [](const BuildCheck& check) { return check.failed(); });
    // From the trailing edge: the "Fix" chip, then the count of the checks not shown.
    std::optional<CardChip::Layout> fix;
    qreal trailing = m_x + m_width;
    // The Fix chip appears when any check failed, including ones not shown, but not on an undone
    // run. This first layout only measures its width.
    if (anyFailed && !m_build.undone) {
        fix = CardChip::layout(CardChip::title(CommandID::FixBuildChecks),
            QStringLiteral("wrench.adjustable"), false, CommandID::FixBuildChecks, {},
            QStringLiteral("Hand what the checks found to a new run"));
        // The room for checks shrinks from the right edge by the Fix chip plus 8, then by the "+N"
        // count.
        trailing -= fix->rect.width() + 8;
    }
    const qreal fixHeight = fix ? fix->rect.height() : 0;
    std::optional<FaceText> count;
    if (m_build.checks.size() >= 3) {
        count = stripLine(
            QStringLiteral("+%1").arg(m_build.checks.size() - 2), stripBrand(10.5, FontWeight::Regular), 1e6);
        trailing -= count->naturalWidth();
    }
    qreal left = m_x;
    qreal height = fixHeight;
    const qreal side = BuildSymbol::side(10);
    // The room is shared evenly by the shown checks, less the icon and gaps. For example, with m_x
    // 0, width 300, a 60-wide Fix chip and a 12-wide "+1", trailing is 220, so each of two checks
    // gets 108 − 12 − side points, but never less than 1.
    const qreal room = std::max<qreal>(1, (trailing - 4 - m_x) / qreal(shown) - 8 - side - 4);
    for (qsizetype i = 0; i < shown; ++i) {
        const BuildCheck& check = m_build.checks.at(i);
        Check drawn;
        drawn.passed = check.passed;
        drawn.notChecked = check.notChecked.value_or(false);
        // The colour comes from the state: passed is gain, not checked is muted, anything else is
        // problem. A check without detail gets the default help text.
        drawn.line = Text { stripLine(check.line(), stripBrand(11.5, FontWeight::Semibold), room), {},
            check.passed           ? m_theme.gain()
                : drawn.notChecked ? m_theme.muted
                                   : m_theme.problem(),
            check.detail.value_or(QStringLiteral("Checked by Quillhaven after the run")) };
        // The row's height is the tallest of the icon, any check text and the Fix chip.
        height = std::max({ height, drawn.line.text.height(), side });
        drawn.icon = QRectF(left, 0, side, side);
        drawn.line.at = QPointF(left + side + 4, 0);
        // Checks are first placed at y 0, and only their x advances. The real y comes in the pass
        // below, once the row height is known.
        left += side + 4 + drawn.line.text.naturalWidth() + 8;
        m_strip.checks.append(drawn);
    }
    // m_strip.checks holds only this row, so each icon and line is centred vertically in it.
    for (Check& check : m_strip.checks) {
        check.icon.moveTop(m_y + (height - side) / 2);
        check.line.at.setY(m_y + (height - check.line.text.height()) / 2);
    }
    if (count)
        addText(count->text(), count->font(), trailing, m_y + (height - count->height()) / 2, m_theme.muted,
            QStringLiteral("Open the card to see every check"), 1e6);
    if (fix) {
        // The Fix chip is laid out again, flush with the right edge and centred on the row, with
        // the help from its measuring layout.
        m_strip.chips.append(CardChip::layout(CardChip::title(CommandID::FixBuildChecks),
            QStringLiteral("wrench.adjustable"), false, CommandID::FixBuildChecks,
            QPointF(m_x + m_width - fix->rect.width(), m_y + (height - fixHeight) / 2), fix->help));
    }
    // The chip's lip below its rect is added only when a Fix chip is in the row.
    m_y += height + (fix ? CardChip::lip : 0);
}

void BuildResultStrip::Builder::verification()
{
    // This line shows only for a Done run whose outcome is Unverified.
    if (m_build.status != BuildRun::Status::Done || m_build.verification != VerificationOutcome::Unverified)
        return;
    nextSection();
    // With no criteria, the text says nothing confirms the result. With some, it says some
    // conditions still need a check. It wraps within the full width.
    const Text& line = addText(m_build.criteriaCount == 0
            ? QStringLiteral("No independent check confirms this result yet")
            : QStringLiteral("Some acceptance conditions still need a check"),
        stripBrand(11.5, FontWeight::Medium), m_x, m_y, m_theme.muted, {}, m_width, true);
    m_y += line.text.height();
}

void BuildResultStrip::Builder::attempt()
{
    // The attempt line shows from the second attempt on.
    if (m_build.attemptCount < 2)
        return;
    nextSection();
    const Text& line
        = addText(QStringLiteral("Attempt %1 \u00B7 earlier attempts kept").arg(m_build.attemptCount),
            stripBrand(11, FontWeight::Medium), m_x, m_y, m_theme.muted);
    m_y += line.text.height();
}

void BuildResultStrip::Builder::notes()
{
    if (m_build.notes <= 0 && m_build.denied <= 0)
        return;
    nextSection();
    // Any denied action turns the icon and line to the problem colour with a raised hand. Notes
    // alone use the muted colour with an info ring.
    m_strip.noteColor = m_build.denied > 0 ? m_theme.problem() : m_theme.muted;
    m_strip.noteSymbol = m_build.denied > 0 ? QStringLiteral("hand.raised") : QStringLiteral("info.circle");
    const qreal side = BuildSymbol::side(9.5);
    // The text starts past the icon and a 5-point gap, and its room is the width less that offset.
    const Text& line = addText(noteLine(m_build.notes, m_build.denied), stripBrand(11.5, FontWeight::Medium),
        m_x + side + 5, m_y, m_strip.noteColor, {}, m_width - side - 5);
    // The icon and the text are each centred vertically in the taller of the two.
    const qreal height = std::max(side, line.text.height());
    m_strip.noteIcon = QRectF(m_x, m_y + (height - side) / 2, side, side);
    m_strip.texts.last().at.setY(m_y + (height - line.text.height()) / 2);
    m_y += height;
}

void BuildResultStrip::Builder::actionsRow()
{
    // The actions row is always laid out, because the folder chip is always present.
    nextSection();
    const QList<CardChip::Layout> row = actions(m_build, QPointF(m_x, m_y), m_width);
    qreal bottom = m_y;
    for (const CardChip::Layout& chip : row) {
        m_strip.chips.append(chip);
        // The strip's bottom includes each chip's lip, not just its rect.
        bottom = std::max(bottom, chip.rect.bottom() + CardChip::lip);
    }
    m_y = bottom;
}

BuildResultStrip::Layout BuildResultStrip::layout(
    const BuildFace& build, const DeckTheme& theme, qreal width, QPointF at)
{
    // Each section moves the shared cursor, so this call order is the top-to-bottom order on the
    // card.
    Builder builder(build, theme, width, at);
    builder.changes();
    builder.checks();
    builder.verification();
    builder.attempt();
    builder.notes();
    builder.actionsRow();
    return builder.finish();
}

void BuildResultStrip::paint(
    QPainter& painter, const Layout& strip, const DeckTheme& theme, const QColor& accent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Text& text : strip.texts)
        text.text.paint(painter, text.at, text.color);
    // The strike is filled after the texts, so it lies over the file count.
    if (strip.strike)
        painter.fillRect(*strip.strike, theme.muted);
    if (strip.undoneMark) {
        QPainterPath capsule;
        // The rect is inset by half the 0.8 pen width, so the stroke stays inside undoneMark. A
        // radius of half the height makes the ends round.
        const QRectF r = strip.undoneMark->adjusted(0.4, 0.4, -0.4, -0.4);
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.setPen(QPen(MarkPath::faded(theme.muted, 0.6), 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule);
    }
    for (const FileChip::Layout& chip : strip.files)
        FileChip::paint(painter, chip, theme, accent);
    // A passed check gets a filled check circle, a check that wasn't made gets a dashed circle,
    // and a failed one gets a filled octagon cross. Each icon takes its line's colour.
    for (const Check& check : strip.checks) {
        BuildSymbol::paint(painter,
            check.passed           ? QStringLiteral("checkmark.circle.fill")
                : check.notChecked ? QStringLiteral("circle.dashed")
                                   : QStringLiteral("xmark.octagon.fill"),
            check.icon, check.line.color);
        check.line.text.paint(painter, check.line.at, check.line.color);
    }
    if (strip.noteIcon)
        BuildSymbol::paint(painter, strip.noteSymbol, *strip.noteIcon, strip.noteColor);
    painter.restore();
}

} // namespace qh
