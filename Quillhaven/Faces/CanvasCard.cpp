/*
 * Draws one canvas card and answers the pointer for it. Its inputs (face data, render state,
 * theme) feed layouts that are built lazily and cached: a full FaceLayout, one measured without a
 * trailing row, and a compact face. setInputs and setFieldHeight drop those caches when what they
 * depend on changes. Painting runs paint → motionTransform/motionOpacity → paintSheet, which draws
 * the paper behind, the face, the paper over, the sheen and the dimming wash; paintSettled reuses
 * paintSheet with every motion value at its end. Pointer calls run controlAt →
 * helpText/cursor/press, and the hover and press state they keep feeds faceState and CardMotion's
 * tilt and hover. appear starts the entrance, and typing can begin only once the motion has
 * revealed the title.
 */
#include "Faces/CanvasCard.h"

#include "Design/Paint/MarkPath.h"
#include "Faces/BridgeRing.h"
#include "Faces/CardShape.h"
#include "Faces/DoorPressStyle.h"
#include "Faces/PendingDot.h"
#include "Session/CommandCatalogue.h"

#include <QLinearGradient>
#include <QPainter>

namespace qh {

namespace {

using ControlKind = FaceControl::Kind;

} // namespace

bool CanvasCard::Inputs::sameAs(const Inputs& other) const
{
    return data == other.data && center == other.center && height == other.height && state == other.state
        && fresh == other.fresh && theme.id == other.theme.id && theme.isDark == other.theme.isDark
        && dealStyle == other.dealStyle;
}

CanvasCard::CanvasCard(Inputs inputs, SessionClock& clock, std::function<void()> changed)
    : m_inputs(std::move(inputs))
    , m_clock(clock)
    , m_changed(std::move(changed))
{
    // The motion's callback does two things: it retries startTyping, which returns early until the
    // title is revealed, so this is how typing begins after the entrance; and it asks the canvas
    // to repaint.
    m_motion = std::make_unique<CardMotion>(m_clock, [this] {
        startTyping();
        if (m_changed)
            m_changed();
    });
}

void CanvasCard::setInputs(Inputs inputs)
{
    // True only when the card goes from not kept to kept, so a card that is already kept does not
    // lift again on every new set of inputs.
    const bool keptNow = inputs.data.kept && !m_inputs.data.kept;
    // Only face data, theme id or darkness, and render state force a new layout. A change of
    // centre, stored height, arrival or deal style keeps the cached layouts, and so do new colours
    // under the same theme id.
    const bool relayout = !(inputs.data == m_inputs.data) || inputs.theme.id != m_inputs.theme.id
        || inputs.theme.isDark != m_inputs.theme.isDark || !(inputs.state == m_inputs.state);
    // Taken before the move, because m_inputs is overwritten on the next line.
    const QString oldTitle = m_inputs.data.title;
    m_inputs = std::move(inputs);
    // All three caches are dropped together; layout() and height() rebuild them on their next
    // call.
    if (relayout) {
        m_layout.reset();
        m_measuredLayout.reset();
        m_compact.reset();
    }
    // A running typewriter is handed the new title rather than restarted; no typewriter is created
    // here.
    if (m_typewriter && oldTitle != m_inputs.data.title)
        m_typewriter->textChanged(m_inputs.data.title);
    if (keptNow)
        m_motion->settleLift(m_reduceMotion);
}

void CanvasCard::setFieldHeight(double height)
{
    // Only m_layout depends on the field height: the measured layout is built without a trailing
    // row, and the compact face never sees it. So only m_layout is dropped.
    if (height == m_inputs.state.fieldHeight)
        return;
    m_inputs.state.fieldHeight = height;
    m_layout.reset();
}

DeckTheme CanvasCard::cardTheme() const
{
    return FaceLayout::cardTheme(m_inputs.data, m_inputs.theme);
}

// The order of the checks sets precedence. A finished source card always offers dealing. A root
// card depends only on its own flags. Otherwise an open own-door field beats the pending line,
// which beats turn-over. For example, a busy, answering user card with no doors gets "Answering";
// the same card with one door, focused and not streaming, gets turn-over.
FaceTrailing CanvasCard::trailingRow(const FaceData& data, const CardRenderState& state, double fieldHeight)
{
    if (data.origin == CardOrigin::Source && !data.streaming)
        return FaceTrailing::quietAction(state.sourceDealt ? QStringLiteral("Deal more from this source")
                                                           : QStringLiteral("Deal from this source"));
    if (data.origin == CardOrigin::Root) {
        if (!state.showAnotherDirection)
            return FaceTrailing::none();
        if (state.rootEmpty)
            return FaceTrailing::quietAction(QStringLiteral("Deal opening cards"));
        return FaceTrailing::quietAction(state.anotherPending ? QStringLiteral("Dealing another\u2026")
                                                              : QStringLiteral("Deal another direction"));
    }
    if (state.addingDoor)
        return FaceTrailing::field(fieldHeight);
    // The pending line shows only while the card has no doors yet; a busy card with doors falls
    // through to the later checks.
    if (state.busy && data.doors.isEmpty())
        return FaceTrailing::pendingLine(data.origin == CardOrigin::User && state.answering
                ? QStringLiteral("Answering")
                : QStringLiteral("Finding doors"));
    if (state.focused && !data.streaming)
        return FaceTrailing::turnOver();
    return FaceTrailing::none();
}

DoorState CanvasCard::doorState(const Door& door, const CardRenderState& state)
{
    // Pending is tested first, so a door listed as both pending and failed shows as pending.
    if (state.pendingDoors.contains(door.id))
        return DoorState::Pending;
    if (state.failedDoors.contains(door.id))
        return DoorState::Failed;
    return door.isExplored() ? DoorState::Explored : DoorState::Idle;
}

// For example, a user card with title "A", body "B" and status "S" reads "A. B. S. Written by
// you."; a card of any other origin reads "A. B. S.". With an empty body and no status, a non-user
// card reads just "A".
QString CanvasCard::accessibilityText(const FaceData& data)
{
    const bool user = data.origin == CardOrigin::User;
    QString text = data.title;
    if (!data.body.isEmpty())
        text += QStringLiteral(". ") + data.body;
    const QString status = data.accessibilityStatus();
    if (!status.isEmpty())
        text += QStringLiteral(". ") + status + (user ? QString() : QStringLiteral("."));
    if (user)
        text += QStringLiteral(". Written by you.");
    return text;
}

const FaceLayout& CanvasCard::layout() const
{
    // Built from the card theme and the trailing row for the current state and field height; it is
    // kept until setInputs or setFieldHeight resets it.
    if (!m_layout)
        m_layout = FaceLayout(m_inputs.data, cardTheme(),
            trailingRow(m_inputs.data, m_inputs.state, m_inputs.state.fieldHeight),
            m_inputs.state.addingDoor);
    return *m_layout;
}

double CanvasCard::height() const
{
    const FaceData& data = m_inputs.data;
    // Below full detail the compact face is built once; the bool selects Summary over Title. A
    // missing stored height counts as 0, so the card is never shorter than the face's natural
    // height. For example, a stored 120 with a natural 140 gives 140.
    if (m_inputs.state.lod != LOD::Full) {
        if (!m_compact)
            m_compact = CompactFace(data, cardTheme(), m_inputs.state.lod == LOD::Summary);
        return std::max(m_inputs.height.value_or(0), m_compact->naturalHeight());
    }
    // The measurer lays the starting card out with its action row and every other card
    // without a row; a row beyond that makes the card grow.
    const FaceLayout& drawn = layout();
    const FaceTrailing& trailing = drawn.parts().trailing;
    // The root card's quiet action row is already part of the stored height, so it adds nothing
    // here.
    const bool measuredRow
        = data.origin == CardOrigin::Root && trailing.kind == FaceTrailing::Kind::QuietAction;
    double extra = 0;
    if (!trailing.isNone() && !measuredRow) {
        if (!m_measuredLayout)
            m_measuredLayout = FaceLayout(data, cardTheme());
        // The growth is the drawn layout minus the same layout without a row, clamped at 0. For
        // example, drawn 260 and measured 220 with a stored 230 give 270.
        extra = std::max(0.0, drawn.height() - m_measuredLayout->height());
    }
    // With no stored height, the drawn layout (which already includes its row) is rounded up, and
    // no extra is added.
    if (!m_inputs.height)
        return std::ceil(drawn.height());
    return *m_inputs.height + extra;
}

double CanvasCard::markScale() const
{
    // Marks are drawn larger as the detail gets coarser; the return after the switch covers any
    // value the cases do not list.
    switch (m_inputs.state.lod) {
    case LOD::Full:
        return 1.0;
    case LOD::Summary:
        return 1.7;
    case LOD::Title:
        return 2.2;
    }
    return 1.0;
}

bool CanvasCard::liveEffects() const
{
    return m_inputs.state.lod == LOD::Full && !m_inputs.state.dimmed && !m_inputs.data.streaming
        && !m_reduceMotion;
}

CardPaper CanvasCard::paper() const
{
    const CardRenderState& state = m_inputs.state;
    const FaceData& data = m_inputs.data;
    CardPaper paper;
    paper.data = data;
    paper.theme = cardTheme();
    // A kept card's fold of 15 wins over the hover fold. The hover fold shows only at full detail
    // on a card that is not streaming. 15 is also the corner that the sheen clip and the dimming
    // wash cut.
    if (data.kept)
        paper.fold = 15;
    else if (state.lod == LOD::Full && m_hover && !data.streaming)
        paper.fold = 6;
    // For example, a lift of 0.5 on a card that is both focused and gathered gives 0.5 + 0.35 + 1
    // = 1.85.
    paper.elevation = m_motion->lift(m_motion->now()) + (state.focused ? 0.35 : 0) + (state.gathered ? 1 : 0);
    paper.focused = state.focused || state.gathered;
    // The selected look is dropped while the card is focused, since focus already marks it.
    paper.selected = state.selected && !state.focused;
    paper.markScale = markScale();
    paper.hovering = m_hover && liveEffects();
    return paper;
}

void CanvasCard::appear()
{
    // The motion receives a snapshot of the inputs at this moment; later input changes do not
    // alter an entrance already running.
    CardMotion::Card card;
    card.id = m_inputs.data.id;
    card.streaming = m_inputs.data.streaming;
    card.root = m_inputs.data.origin == CardOrigin::Root;
    card.fresh = m_inputs.fresh;
    card.center = m_inputs.center;
    card.dealStyle = m_inputs.dealStyle;
    card.reduceMotion = m_reduceMotion;
    m_motion->enter(card);
    // Called here in case the entrance reveals the title at once; otherwise the motion's callback
    // retries later.
    startTyping();
}

void CanvasCard::startTyping()
{
    const std::optional<CardEntrance>& fresh = m_inputs.fresh;
    // Typing needs all of these: the effective deal style, which CardMotion::style derives from
    // the chosen style and the reduce-motion setting, must be Type; the arrival must be fresh and
    // not streamed; and the card must be root or user-written.
    const bool types = CardMotion::style(m_inputs.dealStyle, m_reduceMotion) == DealStyle::Type && fresh
        && !fresh->streamed
        && (m_inputs.data.origin == CardOrigin::Root || m_inputs.data.origin == CardOrigin::User);
    // Once created, the typewriter is never replaced, so the title types at most once per card,
    // and repeated calls from the motion callback stop here.
    if (!types || m_typewriter || !m_motion->reveal().title)
        return;
    m_typewriter = std::make_unique<Typewriter>(m_clock, Typewriter::titlePerCharacter, [this] {
        if (m_changed)
            m_changed();
    });
    m_typewriter->start(m_inputs.data.title, m_reduceMotion);
}

FacePaintState CanvasCard::faceState() const
{
    // Every part is sampled at one instant, so reveal, rows, hover and press agree within a frame.
    const double now = m_motion->now();
    const CardRenderState& state = m_inputs.state;
    FacePaintState face;
    face.title = m_motion->title(now);
    face.body = m_motion->body(now);
    face.doors = m_motion->doors(now);
    // Door rows are filled only while the motion moves. The loop runs doors.size() + 1 times,
    // giving one entry more than there are doors.
    if (m_motion->moving(now)) {
        for (int i = 0; i <= m_inputs.data.doors.size(); ++i)
            face.doorRows.append(m_motion->doorRow(i, now));
    }
    // The typed count is set only while typing runs; once the typewriter completes, the painter
    // receives no count.
    if (m_typewriter && !m_typewriter->complete())
        face.typed = m_typewriter->count();
    face.interactive = !state.dimmed;
    for (const Door& door : m_inputs.data.doors)
        face.doorStates.append(doorState(door, state));
    if (state.focused)
        face.highlightedDoor = state.doorCursor;
    face.thinkHarder = state.thinkHarder;
    face.hovered = m_hovered;
    face.unhovered = m_unhovered;
    // Before any hover change (m_hoverChangedAt is still -1) the amount is full. After a change it
    // eases in over 0.12 s, the same window that needsDirectPaint keeps the card live for.
    face.hoverAmount
        = m_hoverChangedAt < 0 ? 1 : Tween::progress(Tween::Motion::easeOut(0.12), now - m_hoverChangedAt);
    face.pressed = m_pressed;
    face.pressAmount = m_press.value(now);
    face.pulse = PendingDot::opacity(now, m_reduceMotion);
    return face;
}

QTransform CanvasCard::motionTransform() const
{
    const double now = m_motion->now();
    const CardRenderState& state = m_inputs.state;
    const QPointF c = frame().center();
    // For example, a gathered card with a lift of 1 scales by 1 + 0.02 + 0.025 = 1.045 about its
    // centre.
    const double scale = 1 + (state.gathered ? 0.02 : 0) + 0.025 * m_motion->lift(now);
    QTransform s;
    s.translate(c.x(), c.y());
    s.scale(scale, scale);
    s.translate(-c.x(), -c.y());
    QTransform gather = QTransform::fromTranslate(state.gatherOffset.width(), state.gatherOffset.height());
    QTransform entrance = m_motion->pose(now).transform(c);
    QTransform tilt;
    // Tilt turns about the card's centre: the y angle about the X axis and the x angle about the Y
    // axis. It shows only while live effects are allowed.
    if (liveEffects()) {
        const QPointF angles = m_motion->tilt(now);
        tilt.translate(c.x(), c.y());
        tilt.rotate(angles.y(), Qt::XAxis);
        tilt.rotate(angles.x(), Qt::YAxis);
        tilt.translate(-c.x(), -c.y());
    }
    // The hover lift moves the card up by at most 2 units, scaled by the motion's hover amount.
    const QTransform lift = QTransform::fromTranslate(0, liveEffects() ? -2 * m_motion->hover(now) : 0);
    // QTransform multiplies left to right in the order the transforms apply, so a point is scaled
    // about the centre, then gathered, posed by the entrance, tilted and lifted.
    return s * gather * entrance * tilt * lift;
}

double CanvasCard::motionOpacity() const
{
    return m_motion->pose(m_motion->now()).opacity;
}

void CanvasCard::paintSheen(QPainter& painter) const
{
    const double glint = m_motion->glint(m_motion->now());
    // The glint stops drawing at 1.25. Between 0 and 1 the band crosses the card; for example, on
    // a card 200 wide the band's centre runs from centre.x − 110 at 0 to centre.x + 200 at 1.
    if (glint >= 1.25)
        return;
    const QRectF card = frame();
    const bool dark = cardTheme().isDark;
    painter.save();
    painter.setClipPath(
        CardShape { cardTheme().radius, m_inputs.data.kept ? 15.0 : 0.0 }.path(card), Qt::IntersectClip);
    // Dark cards add light, reaching about 25 alpha at the band's centre; light cards soft-light
    // it, reaching about 127.
    painter.setCompositionMode(dark ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SoftLight);
    painter.translate(card.center() + QPointF(glint * (card.width() + 110) - 110, -0.3 * card.height()));
    painter.rotate(16);
    const QRectF band(-55, -0.8 * card.height(), 110, 1.6 * card.height());
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0, QColor(255, 255, 255, 0));
    gradient.setColorAt(0.5, QColor(255, 255, 255, int(255 * (dark ? 0.1 : 0.5))));
    gradient.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(band, gradient);
    painter.restore();
}

void CanvasCard::paintSheet(QPainter& painter, const FacePaintState& face, bool shadows) const
{
    const QRectF card = frame();
    const CardPaper sheet = paper();
    painter.save();
    if (shadows)
        sheet.paintShadows(painter, card);
    sheet.paintBehind(painter, card);
    // The painter's opacity is saved, so faceOpacity fades only the face; the paper over it and
    // the wash are drawn at the outer opacity.
    const double opacity = painter.opacity();
    painter.setOpacity(opacity * sheet.faceOpacity());
    if (m_inputs.state.lod == LOD::Full) {
        FacePainter::paint(painter, layout(), face);
    } else {
        // The compact face is created lazily inside height(), so this call must come first, or
        // m_compact could still be empty.
        height(); // lays the compact face out
        m_compact->paint(painter, card.height());
    }
    painter.setOpacity(opacity);
    sheet.paintOver(painter, card);
    if (shadows)
        paintSheen(painter);
    // The wash uses the same shape as the paper, including a kept card's folded corner, so it does
    // not spill past the fold.
    if (m_inputs.state.dimmed) {
        const DeckTheme theme = cardTheme();
        painter.fillPath(CardShape { theme.radius, m_inputs.data.kept ? 15.0 : 0.0 }.path(card),
            MarkPath::faded(theme.card, theme.isDark ? 0.2 : 0.18));
    }
    painter.restore();
}

void CanvasCard::paintSettled(QPainter& painter) const
{
    FacePaintState face = faceState();
    // Every value is forced to its settled end (full reveal, no rows, no typing, no press, no
    // pulse) so the cached image never holds a moment of motion. The hover fields stay as
    // faceState gave them.
    face.title = face.body = face.doors = 1;
    face.doorRows.clear();
    face.typed.reset();
    face.pressed = {};
    face.pulse = 0; // pending dots pulse over the image
    paintSheet(painter, face, false);
}

void CanvasCard::paint(QPainter& painter) const
{
    const double ring = m_motion->bridgeRing(m_motion->now());
    painter.save();
    // The bridge ring is drawn before the motion transform, so it stays in the card's
    // untransformed frame. It is drawn only while its progress lies strictly between 0 and 1.
    if (ring > 0 && ring < 1)
        BridgeRing { ring, cardTheme().ink }.paint(painter, frame());
    // The motion transform is combined with the canvas's transform rather than replacing it,
    // keeping the card's origin at the card's top-left.
    painter.setTransform(motionTransform(), true);
    painter.setOpacity(painter.opacity() * motionOpacity());
    paintSheet(painter, faceState(), true);
    painter.restore();
}

bool CanvasCard::needsDirectPaint() const
{
    const double now = m_motion->now();
    if (m_motion->moving(now) || m_press.value(now) != 0 || m_press.moving(now))
        return true;
    if (m_typewriter && !m_typewriter->complete())
        return true;
    // The 0.12 s window matches the hover ease in faceState, so the fading wash finishes before
    // the cached image takes over.
    return m_hoverChangedAt >= 0 && now - m_hoverChangedAt < 0.12;
}

FaceControl CanvasCard::controlAt(QPointF point) const
{
    const FaceData& data = m_inputs.data;
    const QRectF card = frame();
    if (!card.contains(point) || m_inputs.state.lod != LOD::Full)
        return {};
    // The keep corner is a 26 by 26 square at the top right, checked before the layout so it wins
    // over any control there. Root and streaming cards have none.
    if (data.origin != CardOrigin::Root && !data.streaming
        && QRectF(card.right() - 26, 0, 26, 26).contains(point))
        return { ControlKind::KeepCorner, -1 };
    return layout().controlAt(point);
}

QString CanvasCard::helpText(FaceControl control) const
{
    const FaceData& data = m_inputs.data;
    switch (control.kind) {
    case ControlKind::KeepCorner:
        return CommandCatalogue::of(CommandID::Keep).title(CommandPlace::Menu, data.kept);
    case ControlKind::OwnDoor:
        return data.build ? QStringLiteral("Tell the agent what to do next  (+)")
                          : QStringLiteral("Ask your own question from this card  (+)");
    case ControlKind::Toggle:
        return data.expanded ? QStringLiteral("Fold the card back  (E)")
                             : QStringLiteral("Show the whole card here on the canvas  (E)");
    case ControlKind::Review:
        return QStringLiteral("This card used thinking that has changed. Review it before continuing.");
    case ControlKind::SourceLine:
        return QStringLiteral("Where this comes from in the material you supplied.");
    case ControlKind::BuildChip: {
        const QList<CardChip::Layout>& chips = layout().parts().buildChips;
        // An index outside the layout's chips or help spots gives an empty help text rather than
        // an error.
        return control.index >= 0 && control.index < chips.size() ? chips.at(control.index).help : QString();
    }
    case ControlKind::BuildHelp: {
        const QList<FaceLayout::HelpSpot>& spots = layout().parts().buildHelp;
        return control.index >= 0 && control.index < spots.size() ? spots.at(control.index).help : QString();
    }
    default:
        return {};
    }
}

Qt::CursorShape CanvasCard::cursor(FaceControl control) const
{
    if (control.kind == ControlKind::KeepCorner)
        return Qt::PointingHandCursor;
    // The cursor asks press with no modifiers, so a control that would do nothing now, for example
    // on a dimmed card, shows the open hand.
    if (control.acts() && press(control, Qt::NoModifier))
        return Qt::PointingHandCursor;
    return Qt::OpenHandCursor;
}

void CanvasCard::hoverMoved(QPointF point)
{
    const double now = m_motion->now();
    // The first move after entering starts the hover and stamps its time; later moves leave it
    // alone.
    if (!m_hover) {
        m_hover = true;
        m_motion->setHover(true, now);
        m_hoverChangedAt = now;
    }
    const FaceControl control = controlAt(point);
    // When the control under the pointer changes, the old one is kept as unhovered so its wash can
    // fade, and the hover time restarts.
    if (!(control == m_hovered)) {
        m_unhovered = m_hovered;
        m_hovered = control;
        m_hoverChangedAt = now;
        if (m_changed)
            m_changed();
    }
    if (liveEffects()) {
        // The pointer position, as a fraction of the card, maps to angles. For example, on a card
        // 200 wide with no stored height (300 is assumed), a point at x 200, y 0 gives (0.5 × 3.2,
        // −0.5 × −2.4) = (1.6, 1.2). The width floor of 1 keeps the division finite.
        const double w = m_inputs.data.width >= 1 ? m_inputs.data.width : 1;
        const double h = m_inputs.height ? std::max(*m_inputs.height, 1.0) : 300;
        m_motion->setTilt(QPointF((point.x() / w - 0.5) * 3.2, (point.y() / h - 0.5) * -2.4), now,
            Tween::Motion::spring(0.35, 0.8));
    } else if (m_motion->tilt(now) != QPointF()) {
        m_motion->setTilt(QPointF(), now, Tween::Motion::instant());
    }
}

void CanvasCard::hoverLeft()
{
    const double now = m_motion->now();
    m_hover = false;
    m_unhovered = m_hovered;
    m_hovered = {};
    m_hoverChangedAt = now;
    m_motion->setHover(false, now);
    // The tilt springs back when live effects are on and snaps back otherwise; this method does
    // not call m_changed itself.
    m_motion->setTilt(
        QPointF(), now, liveEffects() ? Tween::Motion::spring(0.5, 0.7) : Tween::Motion::instant());
}

void CanvasCard::pressStarted(FaceControl control)
{
    // The pressed control stays set after pressEnded, so the spring back draws on the same
    // control.
    m_pressed = control;
    m_press.animateTo(
        1, m_motion->now(), Tween::Motion::spring(DoorPressStyle::response, DoorPressStyle::dampingFraction));
    if (m_changed)
        m_changed();
}

void CanvasCard::pressEnded()
{
    m_press.animateTo(
        0, m_motion->now(), Tween::Motion::spring(DoorPressStyle::response, DoorPressStyle::dampingFraction));
    if (m_changed)
        m_changed();
}

std::optional<CardCommand> CanvasCard::press(FaceControl control, Qt::KeyboardModifiers modifiers) const
{
    const FaceData& data = m_inputs.data;
    const CardRenderState& state = m_inputs.state;
    // Most controls act only at full detail on a card that is not dimmed. Toggle needs only a card
    // that is not dimmed, and the keep corner acts whenever it is reported.
    const bool interactive = !state.dimmed && state.lod == LOD::Full;
    CardCommand command;
    // Every command carries this card's id.
    command.input.cards = { data.id };
    switch (control.kind) {
    case ControlKind::None:
    case ControlKind::Review:
    case ControlKind::SourceLine:
    case ControlKind::BuildHelp:
        return std::nullopt;
    case ControlKind::KeepCorner:
        command.command = CommandID::Keep;
        return command;
    case ControlKind::BuildChip: {
        const QList<CardChip::Layout>& chips = layout().parts().buildChips;
        if (!interactive || control.index < 0 || control.index >= chips.size())
            return std::nullopt;
        command.command = chips.at(control.index).command;
        return command;
    }
    case ControlKind::Door:
        if (!interactive || data.streaming || control.index < 0 || control.index >= data.doors.size())
            return std::nullopt;
        command.command = CommandID::ChooseDoor;
        command.input.door = data.doors.at(control.index).id;
        // Alt asks for a deep walk and Control for a web one; both can be set at once.
        command.input.deep = modifiers.testFlag(Qt::AltModifier);
        command.input.web = modifiers.testFlag(Qt::ControlModifier);
        return command;
    case ControlKind::OwnDoor:
        if (!interactive)
            return std::nullopt;
        command.command = CommandID::OwnDoorFromTable;
        return command;
    case ControlKind::Toggle:
        if (state.dimmed)
            return std::nullopt;
        command.command = CommandID::ShowWhole;
        return command;
    case ControlKind::Back:
        if (!interactive)
            return std::nullopt;
        command.command = CommandID::BackToFork;
        return command;
    case ControlKind::Trailing: {
        if (!interactive)
            return std::nullopt;
        // The row is read from the layout, so the command matches the row drawn. A quiet action is
        // chosen by origin, then by whether the root is empty.
        const FaceTrailing row = layout().parts().trailing;
        if (row.kind == FaceTrailing::Kind::TurnOver) {
            command.command = CommandID::TurnOver;
            return command;
        }
        if (row.kind != FaceTrailing::Kind::QuietAction)
            return std::nullopt;
        if (data.origin == CardOrigin::Source)
            command.command = CommandID::DealFromSource;
        else if (state.rootEmpty)
            command.command = CommandID::DealOpening;
        else
            command.command = CommandID::DealAnotherDirection;
        return command;
    }
    }
    // Reached only for a kind the switch does not list.
    return std::nullopt;
}

std::optional<CardCommand> CanvasCard::removeDoor(int index) const
{
    const FaceData& data = m_inputs.data;
    // Refused for a dimmed or streaming card, an index out of range, or a door that has already
    // been walked. The detail level is not checked here.
    if (m_inputs.state.dimmed || data.streaming || index < 0 || index >= data.doors.size()
        || data.doors.at(index).isExplored())
        return std::nullopt;
    return CardCommand { CommandID::RemoveDoor, { .cards = { data.id }, .door = data.doors.at(index).id } };
}

QString CanvasCard::doorHint(DoorState state)
{
    return state == DoorState::Explored ? QStringLiteral("Go to the card this door led to")
                                        : QStringLiteral("Deal a card through this door");
}

QString CanvasCard::ownDoorLabel(bool build)
{
    return build ? QStringLiteral("Tell the agent what to do next") : QStringLiteral("Add your own door");
}

QList<CanvasCard::Dot> CanvasCard::pendingDots() const
{
    QList<Dot> dots;
    if (m_inputs.state.lod != LOD::Full)
        return dots;
    const FaceLayout::Parts& parts = layout().parts();
    const QColor branch = FacePainter::branchColor(m_inputs.data, parts.theme);
    // The layout's door index is also used to read m_inputs.data.doors, so the layout must hold no
    // more doors than the data.
    for (int i = 0; i < parts.doors.size(); ++i) {
        if (doorState(m_inputs.data.doors.at(i), m_inputs.state) == DoorState::Pending)
            dots.append({ parts.doors.at(i).dot(), branch });
    }
    // The pending line's dot is drawn in the theme's muted colour, not the branch colour the doors
    // use.
    if (parts.trailingRow && parts.trailingRow->row.kind == FaceTrailing::Kind::PendingLine)
        dots.append({ parts.trailingRow->mark, parts.theme.muted });
    return dots;
}

} // namespace qh
