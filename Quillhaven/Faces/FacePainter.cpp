/*
 * Paints a card face from a FaceLayout. The layout supplies every rectangle and every broken text,
 * and a FacePaintState supplies only colours, opacities, offsets and press transforms. paint works
 * down the face: strip, kickers and title, then the body section, then footer, divider and door
 * section, each faded and lifted by its own reveal amount. Hover, keyboard highlight and press all
 * pass through wash, lit and pressOf, and each of these gives nothing when the state is not
 * interactive. Every helper saves and restores the painter, so no pen, transform or hint leaks
 * into the next part.
 */
#include "Faces/FacePainter.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/ArchShape.h"
#include "Design/Paint/DoorGlyph.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"
#include "Faces/ArrowGlyph.h"
#include "Faces/BuildKicker.h"
#include "Faces/BuildResultStrip.h"
#include "Faces/CardChip.h"
#include "Faces/DoorPressStyle.h"
#include "Faces/FaceSymbol.h"
#include "Faces/LiveSteps.h"
#include "Faces/PendingDot.h"
#include "Faces/QuietAction.h"
#include "Faces/RunningFooter.h"
#include "Faces/TurnOverButton.h"
#include "Faces/WaitingForYou.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <numbers>

namespace qh {

namespace {

using ControlKind = FaceControl::Kind;

// Only the pressed control gets the press amount, and only while the face takes input. Every other
// control gets 0 and is drawn unpressed.
double pressOf(const FacePaintState& state, FaceControl control)
{
    return state.pressed == control && state.interactive ? state.pressAmount : 0;
}

// Rules start firstRule below the body's top and repeat every rulePitch while y stays under the
// body's height plus 2, so one rule may fall just under the last line. For example, with firstRule
// 18, pitch 24 and height 60, rules fall at 18 and 42, and the loop stops at 66. Each rule runs 20
// points past the text column on both sides.
void paintRules(QPainter& painter, const FaceLayout::Body& body, const QColor& color, qreal width)
{
    QPainterPath path;
    const qreal height = body.markdown.height();
    for (qreal y = body.firstRule; y < height + 2; y += body.rulePitch) {
        path.moveTo(body.at.x() - 20, body.at.y() + y);
        path.lineTo(body.at.x() + width + 20, body.at.y() + y);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(MarkPath::pen(color, 0.6));
    painter.drawPath(path);
    painter.restore();
}

// Builds door i's look from the shared state: its door state, whether hover or keyboard lights it,
// the hover wash, the press, and the marker that shows only for the keyboard highlight.
void paintFaceDoorRow(QPainter& painter, const FaceLayout& layout, const FacePaintState& state, int i,
    const QColor& branch, const QColor& branchInk)
{
    FacePainter::DoorLook look;
    look.state = FacePainter::stateOf(layout, state, i);
    look.lit = FacePainter::lit(state, i);
    look.wash = FacePainter::wash(state, { ControlKind::Door, i }, look.lit);
    look.press = pressOf(state, { ControlKind::Door, i });
    look.marker = state.highlightedDoor == i && state.interactive;
    look.thinkHarder = state.thinkHarder;
    look.pulse = state.pulse;
    FacePainter::paintDoorRow(painter, layout.parts().doors.at(i), layout.theme(), branch, branchInk, look);
}

void paintFaceOwnDoor(QPainter& painter, const FaceLayout& layout, const FacePaintState& state,
    const QColor& branch, const QColor& branchInk)
{
    // The own door is lit by hover alone, because the keyboard highlight is an index into the door
    // rows. Its control index is -1, since a face has at most one.
    const bool lit = state.interactive && state.hovered.kind == ControlKind::OwnDoor;
    FacePainter::paintOwnDoor(painter, *layout.parts().ownDoor, layout.theme(), branch, branchInk, lit,
        FacePainter::wash(state, { ControlKind::OwnDoor, -1 }, lit),
        pressOf(state, { ControlKind::OwnDoor, -1 }));
}

void paintTrailing(QPainter& painter, const FaceLayout& layout, const FacePaintState& state)
{
    const FaceLayout::Trailing& row = *layout.parts().trailingRow;
    const DeckTheme& theme = layout.theme();
    const bool hovered = state.interactive && state.hovered.kind == ControlKind::Trailing;
    const double press = pressOf(state, { ControlKind::Trailing, -1 });
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // None and Field draw nothing in this painter. The other kinds each draw the row's mark and
    // text through their own painter.
    switch (row.row.kind) {
    case FaceTrailing::Kind::None:
    case FaceTrailing::Kind::Field:
        break;
    case FaceTrailing::Kind::QuietAction:
        QuietAction::paint(painter, row, theme, hovered, press);
        break;
    case FaceTrailing::Kind::PendingLine:
        PendingDot::paint(painter, row.mark, theme.muted, state.pulse);
        row.text.paint(painter, row.textAt, theme.muted);
        break;
    case FaceTrailing::Kind::TurnOver:
        TurnOverButton::paint(painter, row, theme, hovered, press);
        break;
    }
    painter.restore();
}

// A build card's live parts, page and result strip with their chips.
void paintBuild(
    QPainter& painter, const FaceLayout& layout, const FacePaintState& state, const QColor& branch)
{
    const FaceLayout::Parts& parts = layout.parts();
    const DeckTheme& theme = parts.theme;
    if (parts.liveSteps)
        LiveSteps::paint(painter, *parts.liveSteps, theme, branch);
    if (parts.waiting)
        WaitingForYou::paint(painter, *parts.waiting, theme, branch);
    // The page area is a rounded fill of the ink at 6% on dark themes and 4% on light ones, with a
    // 1-point rim at 12% and the page's name in muted ink.
    if (parts.page) {
        const FaceLayout::PageArea& page = *parts.page;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(
            SmoothRect::path(page.rect, 10), MarkPath::faded(theme.ink, theme.isDark ? 0.06 : 0.04));
        painter.setPen(QPen(MarkPath::faded(theme.ink, 0.12), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(SmoothRect::rimPath(page.rect, 10, 1));
        page.label.paint(painter, page.labelAt, theme.muted);
        painter.restore();
    }
    if (parts.runningFooter)
        RunningFooter::paint(painter, *parts.runningFooter, theme, branch);
    if (parts.resultStrip)
        BuildResultStrip::paint(painter, *parts.resultStrip, theme, branch);
    // A chip's control index is its place in buildChips, the same index hit testing uses. Each
    // chip's press transform is wrapped in its own save so that it never reaches the next chip.
    for (int i = 0; i < parts.buildChips.size(); ++i) {
        const FaceControl control { ControlKind::BuildChip, i };
        const bool hovered = state.interactive && state.hovered == control;
        painter.save();
        DoorPressStyle::transform(painter, parts.buildChips.at(i).rect, pressOf(state, control));
        CardChip::paint(painter, parts.buildChips.at(i), theme, hovered);
        painter.restore();
    }
}

void paintFaceFooter(QPainter& painter, const FaceLayout& layout, const FacePaintState& state)
{
    // Hover and interactivity go in separately: paintFooter fills the button only when both hold,
    // while the back label's ink follows hover alone.
    FacePainter::paintFooter(painter, *layout.parts().footer, layout.theme(),
        state.hovered.kind == ControlKind::Back, state.interactive,
        pressOf(state, { ControlKind::Back, -1 }));
}

} // namespace

// A door takes its state from doorStates while that list reaches its index. Past the list's end it
// falls back to the data, Explored or Idle, so a shorter list still covers every door. For
// example, with 2 states and 4 doors, doors 2 and 3 are read from the data.
DoorState FacePainter::stateOf(const FaceLayout& layout, const FacePaintState& state, int door)
{
    if (door < state.doorStates.size())
        return state.doorStates.at(door);
    return layout.data().doors.at(door).isExplored() ? DoorState::Explored : DoorState::Idle;
}

// Works out the hover fill. The hovered control fades in by hoverAmount when it is lit. A lit
// control that is not hovered is the keyboard highlight and gets a full 1. The control the pointer
// just left fades out as 1 - hoverAmount, so with hoverAmount at 0.3 it still shows 0.7.
double FacePainter::wash(const FacePaintState& state, FaceControl control, bool lit)
{
    if (!state.interactive)
        return 0;
    if (state.hovered == control)
        return lit ? state.hoverAmount : 0;
    if (lit) // highlighted by the keyboard
        return 1;
    return state.unhovered == control ? 1 - state.hoverAmount : 0;
}

// A door is lit by the pointer resting on it or by the keyboard highlight, but never while the
// face is not interactive.
bool FacePainter::lit(const FacePaintState& state, int door)
{
    return state.interactive
        && (state.hovered == FaceControl { ControlKind::Door, door } || state.highlightedDoor == door);
}

// A card with a negative branch has no branch colour and uses the ink at 70% instead.
QColor FacePainter::branchColor(const FaceData& data, const DeckTheme& theme)
{
    if (data.branch < 0)
        return MarkPath::faded(theme.ink, 0.7);
    return theme.branch(data.branch);
}

// Branchless cards set their kicker in copper, the light copper on dark themes and the deep one on
// light themes.
QColor FacePainter::kickerInk(const FaceData& data, const DeckTheme& theme)
{
    if (data.branch < 0)
        return theme.isDark ? Brand::copperHi : Brand::copperDeep;
    return theme.branchText(data.branch);
}

// Only the Play theme colours a branched card's title by its branch.
QColor FacePainter::titleColor(const FaceData& data, const DeckTheme& theme)
{
    if (theme.id == ThemeID::Play && data.branch >= 0)
        return branchColor(data, theme);
    return theme.ink;
}

// Draws in a fixed order: press transform, wash, keyboard marker, pending dot, label, glyph, then
// darken. The transform comes first so that the whole row shrinks together, and the darkening
// comes last so that it covers everything drawn.
void FacePainter::paintDoorRow(QPainter& painter, const FaceLayout::DoorRow& row, const DeckTheme& theme,
    const QColor& branch, const QColor& branchInk, const DoorLook& look)
{
    const DoorState doorState = look.state;
    const bool lit = look.lit;
    painter.save();
    DoorPressStyle::transform(painter, row.rect, look.press);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.wash > 0)
        painter.fillPath(SmoothRect::path(row.rect, 6), MarkPath::faded(theme.hover, look.wash));
    if (look.marker) {
        // The keyboard marker is a bar 2.5 by 14 points, centred vertically, set 2 points in from
        // the row's left edge.
        const QRectF marker(row.rect.left() + 2, row.rect.center().y() - 7, 2.5, 14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(branch);
        painter.drawRoundedRect(marker, 1.25, 1.25);
    }
    if (doorState == DoorState::Pending) {
        PendingDot::paint(painter, row.dot(), branch, look.pulse);
    }
    // Explored doors drop their label to muted ink, and the rest use the ink at 92%.
    row.label.paint(painter, row.labelAt,
        doorState == DoorState::Explored ? theme.muted : MarkPath::faded(theme.ink, 0.92));
    // The glyph, on the label's first baseline at the trailing edge.
    if (doorState == DoorState::Failed) {
        // A failed door shows "Retry" in place of the glyph. The word is measured in the retry
        // font so that its right edge meets glyphRight on the first baseline.
        const QFont font = FaceLayout::retryFont();
        painter.setFont(font);
        painter.setPen(theme.muted);
        const qreal width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Retry"));
        painter.drawText(QPointF(row.glyphRight - width, row.baseline), QStringLiteral("Retry"));
    } else if (doorState == DoorState::Explored) {
        const QRectF glyph(row.glyphRight - DoorGlyph::size.width(), row.baseline - DoorGlyph::size.height(),
            DoorGlyph::size.width(), DoorGlyph::size.height());
        DoorGlyph { true, 0, MarkPath::faded(branch, 0.7) }.paint(painter, glyph);
    } else if (look.thinkHarder && lit) {
        const QFont font = FaceLayout::thinkHarderFont();
        painter.setFont(font);
        painter.setPen(branchInk);
        const qreal width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Think harder"));
        painter.drawText(QPointF(row.glyphRight - width, row.baseline), QStringLiteral("Think harder"));
    } else {
        // At rest the glyph sits 1.5 points in from the trailing edge. Lit, it slides those 1.5
        // points right to reach the edge and is drawn in the branch colour.
        const qreal shift = lit ? 1.5 : 0;
        const QRectF glyph(row.glyphRight - DoorGlyph::size.width() - 1.5 + shift,
            row.baseline - DoorGlyph::size.height(), DoorGlyph::size.width(), DoorGlyph::size.height());
        DoorGlyph { false, lit ? 1.0 : 0.0, lit ? branch : MarkPath::faded(theme.muted, 0.7) }.paint(
            painter, glyph);
    }
    DoorPressStyle::darken(painter, row.rect, look.press);
    painter.restore();
}

void FacePainter::paintOwnDoor(QPainter& painter, const FaceLayout::OwnDoor& own, const DeckTheme& theme,
    const QColor& branch, const QColor& branchInk, bool lit, double wash, double press)
{
    painter.save();
    DoorPressStyle::transform(painter, own.rect, press);
    painter.setRenderHint(QPainter::Antialiasing);
    // The hover fill is the branch colour at only 7% at full wash, so it stays fainter than a door
    // row's theme hover.
    if (wash > 0)
        painter.fillPath(SmoothRect::path(own.rect, 6), MarkPath::faded(branch, 0.07 * wash));
    QPen border = MarkPath::pen(MarkPath::faded(branch, lit ? 0.5 : 0.28), 1);
    border.setDashPattern({ 3, 2.5 });
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(SmoothRect::rimPath(own.rect, 6, 1));
    own.label.paint(painter, own.labelAt, lit ? branchInk : MarkPath::faded(theme.body, 0.75));
    QPen arch = MarkPath::pen(lit ? branch : MarkPath::faded(branch, 0.75), 1.2, Qt::FlatCap, Qt::RoundJoin);
    // Dash patterns count in pen widths, so dividing by the 1.2 width gives 2-point dashes and
    // 1.6-point gaps. The border's 1-point pen needs no division.
    arch.setDashPattern({ 2 / 1.2, 1.6 / 1.2 });
    painter.setPen(arch);
    painter.drawPath(ArchShape::path(own.arch));
    FaceSymbol::paint(painter, FaceSymbol::Plus, own.arch.translated(0, 1.5), 6, branch, 1.6);
    DoorPressStyle::darken(painter, own.rect, press);
    painter.restore();
}

void FacePainter::paintFooter(QPainter& painter, const FaceLayout::Footer& footer, const DeckTheme& theme,
    bool hovered, bool interactive, double press)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The dash and caption are drawn before the press transform. A press therefore moves only the
    // button, its chevron and the back label.
    painter.fillRect(footer.dash, MarkPath::faded(theme.muted, 0.5));
    footer.caption.paint(painter, footer.captionAt, theme.muted);
    DoorPressStyle::transform(painter, footer.button, press);
    if (hovered && interactive)
        painter.fillPath(SmoothRect::path(footer.button, 6), theme.hover);
    // The chevron turned half a turn, so that it points back.
    QTransform turn;
    // Rotates about the chevron's own centre so that the turned glyph stays inside its rectangle.
    turn.translate(footer.chevron.center().x(), footer.chevron.center().y());
    turn.rotate(180);
    turn.translate(-footer.chevron.center().x(), -footer.chevron.center().y());
    painter.setPen(MarkPath::pen(theme.muted, 1.4, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(turn.map(ArrowGlyph { ArrowGlyph::Kind::Chevron }.path(footer.chevron)));
    footer.back.paint(painter, footer.backAt, hovered ? theme.ink : theme.muted);
    painter.restore();
}

void FacePainter::paint(QPainter& painter, const FaceLayout& layout, const FacePaintState& state)
{
    const FaceLayout::Parts& parts = layout.parts();
    const FaceData& data = parts.data;
    const DeckTheme& theme = parts.theme;
    const QColor branch = branchColor(data, theme);
    const QColor branchInk = theme.branchText(data.branch);
    const qreal column = parts.width - 2 * FaceLayout::inset;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The caller's opacity is kept so that each reveal multiplies it rather than replacing it, and
    // faded(1) puts it back.
    const qreal opacity = painter.opacity();
    auto faded = [&](double amount) { painter.setOpacity(opacity * amount); };

    if (parts.strip)
        paintStrip(painter, *parts.strip, theme);
    if (parts.buildKicker)
        BuildKicker::paint(painter, *parts.buildKicker);
    if (parts.kicker) {
        const QColor ink = kickerInk(data, theme);
        painter.fillPath(ArchShape::path(parts.kicker->arch), ink);
        parts.kicker->text.paint(painter, parts.kicker->textAt, ink);
    }

    // Title, rising 4 points into place as it is revealed.
    if (state.title > 0) {
        faded(state.title);
        // With the title at 0.5 revealed, it sits 2 points low and at half opacity. At 1 it rests
        // at its laid-out point.
        const QPointF at = parts.title.at + QPointF(0, 4 * (1 - state.title));
        parts.title.text.paint(painter, at, titleColor(data, theme), state.typed.value_or(-1));
        faded(1);
    }
    // The header rule does not wait for the title's reveal. It runs 20 points past the title area
    // on each side, 1.5 points tall, along the area's bottom, and is left off the root card.
    if (theme.edge == BranchEdge::Header && !parts.root) {
        const QRectF area = parts.title.area;
        painter.fillRect(QRectF(area.left() - 20, area.bottom() - 1.5, area.width() + 40, 1.5),
            MarkPath::faded(branch, 0.65));
    }

    // Everything from the body down to the sources, by the body's reveal.
    if (state.body > 0) {
        faded(state.body);
        painter.save();
        // One translate lifts the whole body section by up to 4 points. Every part below, the
        // build parts included, therefore rises together.
        painter.translate(0, 4 * (1 - state.body));
        if (parts.body) {
            if (theme.ruledLines)
                paintRules(painter, *parts.body, *theme.ruledLines, column);
            parts.body->markdown.paint(painter, parts.body->at);
        }
        if (parts.more) {
            painter.fillRect(parts.more->bar, MarkPath::faded(branch, 0.5));
            parts.more->markdown.paint(painter, parts.more->at);
        }
        if (parts.toggle) {
            const FaceLayout::Toggle& toggle = *parts.toggle;
            toggle.text.paint(painter, toggle.textAt, branch);
            if (state.interactive && state.hovered.kind == ControlKind::Toggle) {
                const qreal underline = toggle.textAt.y() + toggle.text.firstAscent() + 1.5;
                painter.fillRect(
                    QRectF(toggle.textAt.x(), underline, toggle.text.naturalWidth(), 0.8), branch);
            }
            FaceSymbol::paint(painter, data.expanded ? FaceSymbol::ChevronUp : FaceSymbol::ChevronDown,
                toggle.chevron, 8, branch, 1.5);
        }
        if (parts.sourceLine) {
            painter.fillRect(parts.sourceLine->rule, MarkPath::faded(theme.muted, 0.6));
            parts.sourceLine->text.paint(painter, parts.sourceLine->textAt, theme.muted);
        }
        if (parts.sources)
            parts.sources->strip.paint(painter, parts.sources->at);
        paintBuild(painter, layout, state, branch);
        painter.restore();
        faded(1);
    }

    // The footer and the door section, by the doors' reveal.
    if (parts.footer && state.doors > 0) {
        faded(state.doors);
        paintFaceFooter(painter, layout, state);
        faded(1);
    }
    // While the card is streaming, the divider shows at full opacity even before the doors are
    // revealed.
    if (parts.divider && (state.doors > 0 || data.streaming)) {
        faded(data.streaming ? 1 : state.doors);
        painter.fillRect(*parts.divider, theme.rule);
        faded(1);
    }
    if (state.doors > 0) {
        // A row's reveal comes from doorRows at its position, or from state.doors past that list's
        // end. The own door takes the position after the last door.
        auto row = [&](int position) {
            return position < state.doorRows.size() ? state.doorRows.at(position) : state.doors;
        };
        // Door rows are drawn without hover, press or marker while the card streams. The own door
        // and trailing row still get the unchanged state.
        FacePaintState rows = state;
        if (data.streaming)
            rows.interactive = false;
        for (int i = 0; i < parts.doors.size(); ++i) {
            if (row(i) <= 0)
                continue;
            faded(row(i));
            painter.save();
            // Each row rises 5 points as it is revealed, inside its own save so the offsets do not
            // add up from row to row.
            painter.translate(0, 5 * (1 - row(i)));
            paintFaceDoorRow(painter, layout, rows, i, branch, branchInk);
            painter.restore();
        }
        if (parts.ownDoor && row(int(parts.doors.size())) > 0) {
            faded(row(int(parts.doors.size())));
            paintFaceOwnDoor(painter, layout, state, branch, branchInk);
        }
        // The trailing row takes the door section's reveal, not a reveal of its own.
        faded(state.doors);
        if (parts.trailingRow)
            paintTrailing(painter, layout, state);
        faded(1);
    }
    painter.restore();
}

void FacePainter::paintStrip(QPainter& painter, const FaceLayout::Strip& strip, const DeckTheme& theme)
{
    // The mark's position and the scope's position are dereferenced whenever the mark or scope is
    // present, so the layout has to set them together.
    const QColor copper = theme.isDark ? Brand::copperHi : Brand::copperDeep;
    if (strip.mark)
        strip.mark->paint(painter, *strip.markAt, strip.markCopper ? copper : theme.muted);
    if (strip.separatorAt)
        strip.separator.paint(painter, *strip.separatorAt, MarkPath::faded(theme.muted, 0.6));
    if (strip.scope)
        strip.scope->paint(painter, *strip.scopeAt, theme.muted);
    // The review notice puts an exclamation symbol at the rect's left and the text 3 points after
    // it, both centred on the rect's vertical middle and drawn in the theme's problem colour.
    if (strip.review) {
        const QRectF r = *strip.review;
        const qreal symbol = FaceSymbol::side(10);
        const QColor problem = theme.problem();
        FaceSymbol::paint(painter, FaceSymbol::ExclamationCircle,
            QRectF(r.left(), r.center().y() - symbol / 2, symbol, symbol), 10, problem);
        strip.reviewText.paint(
            painter, QPointF(r.left() + symbol + 3, r.center().y() - strip.reviewText.height() / 2), problem);
    }
}

} // namespace qh
