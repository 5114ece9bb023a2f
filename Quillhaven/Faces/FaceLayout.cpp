/*
 * Lays out every part of a card face top to bottom from its FaceData and theme, and answers which
 * control lies under a point. The constructor runs a Cursor down the text column: each lay step
 * reads the cursor, records its rectangles and text in Parts, and moves the cursor's y below what
 * it placed. The finished Parts sit behind a shared pointer, so copies of a layout share them.
 * controlAt and doorAnchors read those stored rectangles afterwards. The static row builders can
 * also be used on their own.
 */
#include "Faces/FaceLayout.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/Chrome.h"
#include "Design/Paint/DoorGlyph.h"
#include "Faces/FaceSymbol.h"
#include "Faces/PendingDot.h"
#include "Markdown/MarkdownBlocks.h"

#include <QFontMetricsF>
#include <QHash>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

constexpr qreal doorRowPadding = 6.5; // above and below a door row's label
constexpr qreal rowSpacing = 8; // between a row's label, spacer and glyph
constexpr qreal minimumSpacer = 6;
constexpr qreal titleLineSpacing = 1;
constexpr qreal bodyLineSpacing = 3.5;

// A font's metrics are asked under a lock that every thread of the program shares, and a
// face asks its body font's for each card: kept a thread, by the body font's description.
struct BodyMetrics {
    qreal pitch = 0; // of the ruled lines, in the body's size and weight
    qreal firstRule = 0;
    qreal height = 0; // of the body font itself
};

const BodyMetrics& bodyMetrics(const FontSpec& bodyFont)
{
    // The cache is per thread, so a lookup needs no lock, and it is keyed by the full font
    // description.
    thread_local QHash<FontSpec, BodyMetrics> kept;
    auto found = kept.constFind(bodyFont);
    if (found != kept.constEnd())
        return *found;
    const QFontMetricsF rules(Brand::text(bodyFont.size, bodyFont.weight, false));
    BodyMetrics metrics;
    // For example, ascent 12, descent 3 and leading 0 give a pitch of ceil(15) + 3.5 = 18.5 and a
    // first rule at 16.
    metrics.pitch = std::ceil(rules.ascent() + rules.descent() + rules.leading()) + 3.5;
    metrics.firstRule = rules.ascent() + 4;
    metrics.height = QFontMetricsF(bodyFont.font()).height();
    // The cache is emptied once it holds 256 descriptions, which bounds its size when many fonts
    // pass through.
    if (kept.size() >= 256)
        kept.clear();
    return *kept.insert(bodyFont, metrics);
}

QFont tracked(QFont font, qreal tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// Only the given overrides replace the spec's size, weight or italic; the rest keep the spec's
// values.
QFont specFont(
    FontSpec spec, std::optional<qreal> size, std::optional<FontWeight> weight, std::optional<bool> italic)
{
    if (size)
        spec.size = *size;
    if (weight)
        spec.weight = *weight;
    if (italic)
        spec.italic = *italic;
    return spec.font();
}

qreal textAdvance(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The widest thing a door row shows after its label, so that a label wraps the same in
// every state: the door glyph moved out when lit, "Retry" and "Think harder".
qreal glyphReserve(const DeckTheme&)
{
    // The value is computed once, the first time it is needed, and reused for every theme, since
    // the theme argument is not read.
    static const qreal reserve = std::max(
        { DoorGlyph::size.width() + 1.5, textAdvance(FaceLayout::retryFont(), QStringLiteral("Retry")),
            textAdvance(FaceLayout::thinkHarderFont(), QStringLiteral("Think harder")) });
    return reserve;
}

} // namespace

// An empty layout: its Parts hold defaults, so controlAt finds nothing and doorAnchors is empty.
FaceLayout::FaceLayout()
    : d(std::make_shared<Parts>())
{
}

// Where a face is being laid out: its data and theme, the text column, and the top of
// what comes next, growing as each part is placed.
struct FaceLayout::Cursor {
    const FaceData& data;
    const DeckTheme& theme;
    qreal column = 0;
    // The free space is taken off the width of the kicker and title, and the strip is narrowed by
    // trailingFree, so none of them run under the corner controls.
    qreal free = 0; // kept clear beside the strip, kicker and title
    bool header = false; // the branch colour heads the card
    qreal y = 0;
};

FaceLayout::FaceLayout(
    const FaceData& data, const DeckTheme& theme, const FaceTrailing& trailing, bool addingDoor)
{
    // Everything is built into a fresh Parts and only moved into d at the end.
    auto p = std::make_shared<Parts>();
    p->data = data;
    p->theme = theme;
    p->trailing = trailing;
    p->addingDoor = addingDoor;
    p->width = data.width;
    p->root = data.origin == CardOrigin::Root;
    // The column is the card width less an inset on each side, and never below 1. The first part
    // starts at y 23 on banded cards and at 21 otherwise.
    Cursor c { data, theme, std::max<qreal>(data.width - 2 * inset, 1),
        p->root ? rootTrailingFree : trailingFree, theme.edge == BranchEdge::Header,
        theme.edge == BranchEdge::Band ? 23.0 : 21.0 };
    Parts& parts = *p;
    // Root cards have no status strip.
    if (!parts.root)
        layStrip(parts, c);
    if (data.build)
        layBuildKicker(parts, c);
    else if (data.kicker && !data.kicker->isEmpty())
        layKicker(parts, c);
    layTitle(parts, c);
    // A working build shows its live parts in place of its body.
    const bool liveBuild = data.build && !data.build->finished();
    if (liveBuild)
        layLiveBuild(parts, c);
    else if (!data.body.isEmpty())
        layBody(parts, c);
    if (data.expanded && data.more)
        layMore(parts, c);
    // The toggle needs something to show or hide, and is left off while the card is still
    // streaming.
    if ((data.hasMore || data.expanded || data.more) && !data.streaming)
        layToggle(parts, c);
    if (data.source && !data.source->isEmpty())
        laySourceLine(parts, c);
    if (!data.webSources.isEmpty())
        laySources(parts, c);
    if (data.build && data.build->finished()) {
        if (data.build->showsPage())
            layPage(parts, c, false);
        layResult(parts, c);
    }
    if (data.isEnding())
        layFooter(parts, c);
    // The door block is laid out when there are doors, a trailing row, or a finished build that
    // offers its own door; the trailing row always comes after the doors and divider.
    if (!data.doors.isEmpty() || !trailing.isNone() || (showsOwnDoor(data) && data.build)) {
        layDoors(parts, c, addingDoor);
        if (!trailing.isNone())
            layTrailing(parts, c, trailing);
    }
    // Cards with doors or a trailing row get 9 points of bottom margin; all others get 19.
    c.y += (!data.doors.isEmpty() || !trailing.isNone()) ? 9 : 19;
    p->height = c.y;
    d = std::move(p);
}

// The status strip: the mark (kept, decided, set aside, a ground rule), the scope and
// "Review".
void FaceLayout::layStrip(Parts& p, Cursor& c)
{
    // The strip spans the column less trailingFree, whatever the card's free space, and is always
    // 16 high, plus 6 of gap below.
    p.strip = statusStrip(c.data, c.column - trailingFree, QPointF(inset, c.y));
    c.y += 16 + 6;
}

FaceLayout::Strip FaceLayout::statusStrip(const FaceData& data, qreal width, QPointF at)
{
    Strip strip;
    strip.rect = QRectF(at, QSizeF(width, 16));
    const QFont font = stripFont();
    const qreal middle = strip.rect.center().y();
    qreal available = strip.rect.width();
    // The review marker is placed first, at the right end, so the mark and scope share whatever
    // width remains.
    if (data.stale) {
        strip.reviewText = FaceText(QStringLiteral("Review"), font, 1e6, { 0, 1, false });
        const qreal symbol = FaceSymbol::side(10);
        const qreal reviewWidth = symbol + 3 + strip.reviewText.naturalWidth();
        strip.review
            = QRectF(strip.rect.right() - reviewWidth, strip.rect.top(), reviewWidth, strip.rect.height());
        available -= reviewWidth + 6;
    }
    QString mark;
    if (data.groundRule)
        mark = QStringLiteral("Ground rule");
    else if (data.setAside)
        mark = QStringLiteral("Set aside");
    else if (data.decided)
        mark = QStringLiteral("Decided");
    else if (data.kept)
        mark = QStringLiteral("Kept");
    qreal x = strip.rect.left();
    if (!mark.isEmpty()) {
        const qreal wanted = textAdvance(font, mark);
        // The mark gets its natural width plus 1, capped at the space left and never under 1. For
        // example, a 200-wide strip with a 50-wide review marker leaves 144 for the mark.
        strip.mark
            = FaceText(mark, font, std::min(wanted + 1, std::max<qreal>(available, 1)), { 0, 1, false });
        // Only the ground rule and decided marks are drawn in copper.
        strip.markCopper = data.groundRule || data.decided;
        strip.markAt = QPointF(x, middle - strip.mark->height() / 2);
        x += strip.mark->naturalWidth() + 6;
        available -= strip.mark->naturalWidth() + 6;
    }
    if (data.scopeLabel) {
        if (strip.mark) {
            strip.separator = FaceText(QStringLiteral("\u00B7"), font, 1e6, { 0, 1, false });
            strip.separatorAt = QPointF(x, middle - strip.separator.height() / 2);
            x += strip.separator.naturalWidth() + 6;
            available -= strip.separator.naturalWidth() + 6;
        }
        // The scope is dropped when 4 points or less remain, and otherwise it gets exactly what is
        // left.
        if (available > 4) {
            strip.scope = FaceText(*data.scopeLabel, font, available, { 0, 1, false });
            strip.scopeAt = QPointF(x, middle - strip.scope->height() / 2);
        }
    }
    return strip;
}

void FaceLayout::layKicker(Parts& p, Cursor& c)
{
    Kicker kicker;
    const QFont font = tracked(c.theme.kicker.font(), 1.6);
    // The text width leaves room for the 6.5-wide arch, a 7-point gap and the free corner; the
    // upper-cased kicker is tracked by 1.6.
    kicker.text = FaceText(c.data.kicker->toUpper(), font, c.column - c.free - 6.5 - 7, { 0, 1, false });
    // The row is at least as tall as the 9-high arch, and the arch and text are each centred in
    // it.
    const qreal height = std::max<qreal>(9, kicker.text.height());
    kicker.arch = QRectF(inset, c.y + (height - 9) / 2, 6.5, 9);
    kicker.textAt = QPointF(inset + 6.5 + 7, c.y + (height - kicker.text.height()) / 2);
    p.kicker = kicker;
    c.y += height + 7;
}

void FaceLayout::layBuildKicker(Parts& p, Cursor& c)
{
    const FaceData& data = c.data;
    // Without a branch colour the kicker uses copper, light or deep by the theme; otherwise it
    // uses the branch's text colour.
    const QColor ink = data.branch < 0 ? (c.theme.isDark ? Brand::copperHi : Brand::copperDeep)
                                       : c.theme.branchText(data.branch);
    p.buildKicker = BuildKicker::layout(*data.build, c.theme, ink, c.column - c.free, QPointF(inset, c.y));
    c.y += p.buildKicker->rect.height() + 7;
}

// The live steps, the waiting banner, the page and the running footer.
void FaceLayout::layLiveBuild(Parts& p, Cursor& c)
{
    const BuildFace& build = *c.data.build;
    p.liveSteps = LiveSteps::layout(build, c.theme, c.column, QPointF(inset, c.y));
    c.y = p.liveSteps->rect.bottom();
    if (build.question) {
        p.waiting = WaitingForYou::layout(*build.question, c.theme, c.column, QPointF(inset, c.y));
        c.y = p.waiting->rect.bottom();
        // Chips are appended in the order they are laid out, and controlAt reports a chip by its
        // position in this list.
        p.buildChips.append(p.waiting->show);
    }
    if (build.showsPage())
        layPage(p, c, true);
    p.runningFooter = RunningFooter::layout(build, c.theme, c.column, QPointF(inset, c.y));
    c.y = p.runningFooter->rect.bottom();
    p.buildChips.append(p.runningFooter->chips);
    // The plan's help area is padded by 4 points above and below, which makes it easier to hover.
    if (!p.runningFooter->plan.help.isEmpty())
        p.buildHelp.append({ p.runningFooter->plan.rect.adjusted(0, -4, 0, 4), p.runningFooter->plan.help });
}

void FaceLayout::layPage(Parts& p, Cursor& c, bool running)
{
    const BuildFace& build = *c.data.build;
    c.y += 10;
    PageArea page;
    page.rect = QRectF(inset, c.y, c.column, pageHeight);
    QString name = build.preview.value_or(QString());
    const QUrl url(build.page.value_or(QString()));
    // Without a preview name, the label falls back to the file name of a local page, or else to
    // the page's host.
    if (name.isEmpty())
        name = url.isLocalFile() ? FileChip::name(url.toLocalFile()) : url.host();
    // A running build's page is labelled LIVE and a finished build with a version is labelled
    // THEN; otherwise there is no prefix.
    const QString prefix = running ? QStringLiteral("LIVE \u00B7 ")
        : build.version            ? QStringLiteral("THEN \u00B7 ")
                                   : QString();
    page.label = FaceText(prefix + name.toUpper(), tracked(Brand::text(9.5, FontWeight::Bold, false), 1.1),
        c.column - 24, { 0, 1, false });
    page.labelAt = QPointF(inset + 12, c.y + 10);
    p.page = page;
    c.y += pageHeight;
}

void FaceLayout::layResult(Parts& p, Cursor& c)
{
    p.resultStrip = BuildResultStrip::layout(*c.data.build, c.theme, c.column, QPointF(inset, c.y));
    c.y = p.resultStrip->rect.bottom();
    p.buildChips.append(p.resultStrip->chips);
    const BuildResultStrip::Layout& strip = *p.resultStrip;
    for (const FileChip::Layout& file : strip.files)
        p.buildHelp.append({ file.rect, file.path });
    for (const BuildResultStrip::Check& check : strip.checks)
        p.buildHelp.append({ check.icon.united(QRectF(check.line.at,
                                 QSizeF(check.line.text.naturalWidth(), check.line.text.height()))),
            check.line.help });
    for (const BuildResultStrip::Text& text : strip.texts)
        if (!text.help.isEmpty())
            p.buildHelp.append(
                { QRectF(text.at, QSizeF(text.text.naturalWidth(), text.text.height())), text.help });
}

void FaceLayout::layTitle(Parts& p, Cursor& c)
{
    Title& title = p.title;
    title.text = FaceText(
        c.data.title, titleFont(c.data, c.theme).font(), c.column - c.free, { titleLineSpacing, 0, true });
    title.at = QPointF(inset, c.y);
    // When the branch colour heads the card, the title area grows 9 points, and the body gap below
    // matches it.
    const qreal below = c.header ? 9 : 0;
    title.area = QRectF(inset, c.y, c.column, title.text.height() + below);
    c.y += title.text.height() + below;
}

void FaceLayout::layBody(Parts& p, Cursor& c)
{
    const DeckTheme& theme = c.theme;
    c.y += c.header ? 9 : 8;
    Body body;
    body.rulePitch = rulePitch(theme.bodyFont);
    body.firstRule = firstRule(theme.bodyFont);
    qreal spacing = bodyLineSpacing;
    // With ruled lines the line spacing becomes the gap between the font's height and the rule
    // pitch, so each text line advances exactly one rule.
    if (theme.ruledLines)
        spacing = body.rulePitch - bodyMetrics(theme.bodyFont).height;
    body.markdown
        = MarkdownLayout(MarkdownBlocks(c.data.body), theme, theme.bodyFont.size, c.column, spacing);
    body.at = QPointF(inset, c.y);
    c.y += body.markdown.height();
    p.body = body;
}

// The rest of the answer, shown widened beside a bar.
void FaceLayout::layMore(Parts& p, Cursor& c)
{
    c.y += 10;
    More more;
    // The elaboration is set half a point smaller and 11 points narrower, leaving room for the
    // 2-wide bar at its left.
    more.markdown = MarkdownLayout(
        MarkdownBlocks(*c.data.more), c.theme, c.theme.bodyFont.size - 0.5, c.column - 11, bodyLineSpacing);
    more.at = QPointF(inset + 11, c.y);
    more.bar = QRectF(inset, c.y, 2, more.markdown.height());
    c.y += more.markdown.height();
    p.more = more;
}

// The whole-card toggle.
void FaceLayout::layToggle(Parts& p, Cursor& c)
{
    c.y += 6;
    Toggle toggle;
    toggle.label = toggleLabel(c.data);
    toggle.text = FaceText(toggle.label, specFont(c.theme.bodyFont, 11.5, FontWeight::Semibold, std::nullopt),
        c.column, { 0, 1, false });
    const qreal height = toggle.text.height();
    toggle.textAt = QPointF(inset, c.y);
    const qreal symbol = FaceSymbol::side(8);
    // The chevron sits 4 points after the label text and is centred on it, and the clickable rect
    // runs from the label's start to the chevron's right edge.
    toggle.chevron
        = QRectF(inset + toggle.text.naturalWidth() + 4, c.y + (height - symbol) / 2, symbol, symbol);
    toggle.rect = QRectF(inset, c.y, toggle.chevron.right() - inset, height);
    c.y += height;
    p.toggle = toggle;
}

void FaceLayout::laySourceLine(Parts& p, Cursor& c)
{
    c.y += 9;
    SourceLine line;
    line.text = FaceText(*c.data.source, specFont(c.theme.bodyFont, 11.5, std::nullopt, true), c.column - 18);
    line.textAt = QPointF(inset + 18, c.y);
    // The 12-wide dash sits 3 points above the first baseline, ahead of the text, which is
    // indented 18.
    line.rule = QRectF(inset, c.y + line.text.firstAscent() - 3, 12, 1);
    line.rect = QRectF(inset, c.y, c.column, line.text.height());
    c.y += line.text.height();
    p.sourceLine = line;
}

// The strip of web sources.
void FaceLayout::laySources(Parts& p, Cursor& c)
{
    c.y += 10;
    p.sources = Sources { SourceStrip(c.data.webSources, c.theme, c.column, c.data.siteIcons),
        QPointF(inset, c.y) };
    c.y += p.sources->strip.height();
}

// The footer of a branch that ends here.
void FaceLayout::layFooter(Parts& p, Cursor& c)
{
    c.y += 14;
    p.footer = endingFooter(c.theme, c.column, QPointF(inset, c.y));
    c.y = p.footer->button.bottom();
}

FaceLayout::Footer FaceLayout::endingFooter(const DeckTheme& theme, qreal column, QPointF at)
{
    const qreal x = at.x();
    qreal y = at.y();
    Footer footer;
    footer.caption = FaceText(QStringLiteral("THIS BRANCH ENDS HERE"),
        tracked(Brand::text(9.5, FontWeight::Semibold, false), 1.2), column - 26, { 0, 1, false });
    // The caption height is kept at least 1 so that the dash still has a place when the caption is
    // empty.
    const qreal captionHeight = std::max<qreal>(1, footer.caption.height());
    footer.dash = QRectF(x, y + captionHeight / 2 - 0.5, 18, 1);
    footer.captionAt = QPointF(x + 26, y);
    y += captionHeight + 6;
    footer.back = FaceText(QStringLiteral("Back to the last fork"),
        specFont(theme.door, std::nullopt, FontWeight::Regular, std::nullopt), column - 11, { 0, 1, false });
    const qreal content = std::max<qreal>(9, footer.back.height());
    footer.chevron = QRectF(x, y + 5 + (content - 9) / 2, 5, 9);
    footer.backAt = QPointF(x + 11, y + 5 + (content - footer.back.height()) / 2);
    // The back button extends 10 points left of the column and pads 10 around its text; its bottom
    // is where the footer ends.
    footer.button = QRectF(x - 10, y, 10 + 11 + footer.back.naturalWidth() + 10, content + 10);
    return footer;
}

// The divider, a row per door and the door of the person's own.
void FaceLayout::layDoors(Parts& p, Cursor& c, bool addingDoor)
{
    c.y += 14;
    // The divider is a 1-high line across the column, placed 14 below what came before, and the
    // first door row starts 6 below its top.
    p.divider = QRectF(inset, c.y, c.column, 1);
    c.y += 1 + 5;
    for (const Door& door : c.data.doors) {
        p.doors.append(doorRow(door, c.theme, c.column, QPointF(inset, c.y)));
        c.y = p.doors.last().rect.bottom();
    }
    // The own-door row is left off while the person is adding a door, since the field then takes
    // its place in the trailing row.
    if (showsOwnDoor(c.data) && !addingDoor) {
        c.y += 3;
        const QString label = c.data.build ? QStringLiteral("Tell it what\u2019s next\u2026")
                                           : QStringLiteral("Your own door\u2026");
        p.ownDoor = ownDoorRow(label, c.theme, c.column, QPointF(inset, c.y));
        c.y = p.ownDoor->rect.bottom();
    }
}

namespace {

// A door label leaves room for the spacer and the widest trailing glyph.
qreal doorLabelWidth(const DeckTheme& theme, qreal column)
{
    // For example, a 260 column with a 30 reserve leaves 260 − 8 − 6 − 8 − 30 = 208 for the label,
    // the same in every door state.
    return column - rowSpacing - minimumSpacer - rowSpacing - glyphReserve(theme);
}

} // namespace

FaceLayout::Trailing FaceLayout::turnOverRow(qreal column, QPointF at)
{
    Trailing row;
    row.row.kind = FaceTrailing::Kind::TurnOver;
    const qreal x = at.x();
    const qreal y = at.y();
    row.text = FaceText(
        QStringLiteral("Turn over"), Brand::text(11.5, FontWeight::Regular, false), 1e6, { 0, 1, false });
    const qreal symbol = FaceSymbol::side(9.5);
    const qreal content = std::max(symbol, row.text.height());
    // The button is right-aligned in the column, so only its own width, not the whole row, answers
    // the pointer.
    const qreal buttonWidth = 8 + row.text.naturalWidth() + 5 + symbol + 8;
    row.rect = QRectF(x, y, column, content + 13);
    row.hit = QRectF(x + column - buttonWidth, y, buttonWidth, content + 13);
    row.textAt = QPointF(row.hit.left() + 8, y + 6.5 + (content - row.text.height()) / 2);
    row.mark = QRectF(row.hit.right() - 8 - symbol, y + 6.5 + (content - symbol) / 2, symbol, symbol);
    return row;
}

FaceLayout::DoorRow FaceLayout::doorRow(const Door& door, const DeckTheme& theme, qreal column, QPointF at)
{
    DoorRow row;
    row.label = FaceText(door.label, doorFont(theme, door.byUser), doorLabelWidth(theme, column));
    row.labelAt = QPointF(at.x(), at.y() + doorRowPadding);
    row.baseline = row.labelAt.y() + row.label.firstAscent();
    // The row rect reaches 10 points past the column on each side, so hovering and hit-testing
    // cover the row's margins as well.
    row.rect = QRectF(at.x() - 10, at.y(), column + 20, doorRowPadding * 2 + row.label.height());
    row.glyphRight = at.x() + column;
    return row;
}

FaceLayout::OwnDoor FaceLayout::ownDoorRow(
    const QString& label, const DeckTheme& theme, qreal column, QPointF at)
{
    OwnDoor own;
    own.label = FaceText(
        label, specFont(theme.door, std::nullopt, FontWeight::Medium, true), doorLabelWidth(theme, column));
    own.labelAt = QPointF(at.x(), at.y() + doorRowPadding);
    own.rect = QRectF(at.x() - 10, at.y(), column + 20, doorRowPadding * 2 + own.label.height());
    // The 8×11 arch is right-aligned, and its bottom sits 0 points above the first baseline of the
    // label.
    own.arch = QRectF(at.x() + column - 8, own.labelAt.y() + own.label.firstAscent() - 11, 8, 11);
    return own;
}

// The row after the doors: a quiet action, a pending line, "Turn over" or a field.
void FaceLayout::layTrailing(Parts& p, Cursor& c, const FaceTrailing& trailing)
{
    const DeckTheme& theme = c.theme;
    const qreal column = c.column;
    qreal& y = c.y;
    Trailing row;
    row.row = trailing;
    switch (trailing.kind) {
    case FaceTrailing::Kind::None:
        break;
    // Only the quiet action and turn over set a hit rect; pending lines and fields leave it unset,
    // so controlAt never treats them as controls.
    case FaceTrailing::Kind::QuietAction: {
        row.text
            = FaceText(trailing.label, specFont(theme.door, std::nullopt, FontWeight::Regular, std::nullopt),
                column - 17, { 0, 1, false });
        const qreal content = std::max<qreal>(9, row.text.height());
        row.rect = QRectF(inset - 10, y, column + 20, content + doorRowPadding * 2);
        row.hit = row.rect;
        row.mark = QRectF(inset, y + doorRowPadding + (content - 9) / 2, 9, 9);
        row.textAt = QPointF(inset + 17, y + doorRowPadding + (content - row.text.height()) / 2);
        break;
    }
    case FaceTrailing::Kind::PendingLine: {
        row.text = FaceText(trailing.label, theme.door.font(), column - 13, { 0, 1, false });
        const qreal content = std::max<qreal>(5, row.text.height());
        row.rect = QRectF(inset, y, column, content + 14);
        row.mark = QRectF(inset, y + 7 + (content - 5) / 2, 5, 5);
        row.textAt = QPointF(inset + 13, y + 7 + (content - row.text.height()) / 2);
        break;
    }
    case FaceTrailing::Kind::TurnOver:
        row = turnOverRow(column, QPointF(inset, y));
        row.row = trailing;
        break;
    case FaceTrailing::Kind::Field:
        // The field's height comes from the caller, and the field starts 3 points below the doors.
        row.rect = QRectF(inset - 10, y + 3, column + 20, trailing.fieldHeight);
        break;
    }
    y = row.rect.bottom();
    p.trailingRow = row;
}

QRectF FaceLayout::DoorRow::dot() const
{
    // The pending dot sits 3.5 points left of the label, with its bottom 2 points above the first
    // baseline.
    return { labelAt.x() - PendingDot::size - 3.5, baseline - PendingDot::size - 2, PendingDot::size,
        PendingDot::size };
}

FaceControl FaceLayout::controlAt(QPointF point) const
{
    using Kind = FaceControl::Kind;
    // Controls are tested in a fixed order and the first hit wins: build chips, doors, own door,
    // trailing row, toggle, back button, review marker, source line, then help spots.
    for (int i = 0; i < d->buildChips.size(); ++i) {
        if (d->buildChips.at(i).rect.contains(point))
            return { Kind::BuildChip, i };
    }
    for (int i = 0; i < d->doors.size(); ++i) {
        if (d->doors.at(i).rect.contains(point))
            return { Kind::Door, i };
    }
    if (d->ownDoor && d->ownDoor->rect.contains(point))
        return { Kind::OwnDoor, -1 };
    if (d->trailingRow && !d->trailingRow->hit.isEmpty() && d->trailingRow->hit.contains(point))
        return { Kind::Trailing, -1 };
    if (d->toggle && d->toggle->rect.contains(point))
        return { Kind::Toggle, -1 };
    if (d->footer && d->footer->button.contains(point))
        return { Kind::Back, -1 };
    if (d->strip && d->strip->review && d->strip->review->contains(point))
        return { Kind::Review, -1 };
    if (d->sourceLine && d->sourceLine->rect.contains(point))
        return { Kind::SourceLine, -1 };
    for (int i = 0; i < d->buildHelp.size(); ++i) {
        if (d->buildHelp.at(i).rect.contains(point))
            return { Kind::BuildHelp, i };
    }
    return {};
}

QList<double> FaceLayout::doorAnchors() const
{
    QList<double> anchors;
    // Each anchor is the vertical middle of a door row, in the card's own coordinates, listed in
    // door order.
    for (const DoorRow& row : d->doors)
        anchors.append(row.rect.center().y());
    return anchors;
}

FontSpec FaceLayout::titleFont(const FaceData& data, const DeckTheme& theme)
{
    FontSpec spec = theme.title;
    // A root title shrinks as it grows longer. For example, with a theme title size of 22, 50
    // graphemes give 25, 80 give 21 and 120 give 18. Past 140 graphemes, the body font at 15.5
    // replaces the title font, and past 320 it drops to 14.5.
    if (data.origin == CardOrigin::Root) {
        const int n = FaceText::graphemeCount(data.title);
        if (n <= 60) {
            spec.size += 3;
        } else if (n <= 100) {
            spec.size -= 1;
        } else if (n <= 140) {
            spec.size = std::max<qreal>(spec.size - 4, 16);
        } else if (n <= 320) {
            spec = theme.bodyFont;
            spec.size = 15.5;
            spec.weight = FontWeight::Semibold;
        } else {
            spec = theme.bodyFont;
            spec.size = 14.5;
            spec.weight = FontWeight::Medium;
        }
    }
    // Bridge and realization titles are 1.5 points larger and bold, or black on the print theme;
    // this applies on top of any root sizing.
    if (data.origin == CardOrigin::Bridge || data.kind == CardKind::Realization) {
        spec.size += 1.5;
        spec.weight = theme.id == ThemeID::Print ? FontWeight::Black : FontWeight::Bold;
    }
    if (data.origin == CardOrigin::User)
        spec.italic = true;
    return spec;
}

DeckTheme FaceLayout::cardTheme(const FaceData& data, const DeckTheme& theme)
{
    return data.origin == CardOrigin::Root ? theme.rootStyle() : theme;
}

bool FaceLayout::showsOwnDoor(const FaceData& data)
{
    // A build offers its own door only once finished and with fewer than six doors. Other cards
    // need one to five doors and must be neither root, source nor still streaming.
    if (data.build)
        return data.build->finished() && data.doors.size() < 6;
    return data.origin != CardOrigin::Root && data.origin != CardOrigin::Source && !data.streaming
        && data.doors.size() >= 1 && data.doors.size() <= 5;
}

QString FaceLayout::toggleLabel(const FaceData& data)
{
    if (data.expanded)
        return QStringLiteral("Show less");
    // Expanded cards always offer Show less; the answer wording is used only for a user card that
    // has an elaboration.
    if (data.origin == CardOrigin::User && data.more)
        return QStringLiteral("Show the answer");
    return QStringLiteral("Show all");
}

// The pitch and first rule come from the same per-thread cache that layBody uses, so painting the
// rules agrees with the text spacing.
qreal FaceLayout::rulePitch(const FontSpec& bodyFont)
{
    return bodyMetrics(bodyFont).pitch;
}

qreal FaceLayout::firstRule(const FontSpec& bodyFont)
{
    return bodyMetrics(bodyFont).firstRule;
}

QFont FaceLayout::stripFont()
{
    return Brand::text(10, FontWeight::Semibold, false);
}

QFont FaceLayout::doorFont(const DeckTheme& theme, bool byUser)
{
    FontSpec spec = theme.door;
    if (byUser)
        spec.italic = true;
    return spec.font();
}

QFont FaceLayout::retryFont()
{
    return Chrome::small();
}

QFont FaceLayout::thinkHarderFont()
{
    return Brand::text(10.5, FontWeight::Semibold, false);
}

} // namespace qh
