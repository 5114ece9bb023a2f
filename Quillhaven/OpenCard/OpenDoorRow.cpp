/*
 * Runs one door row on an open card's front. It paints the door's number and the face's own door
 * row, shows "Look it up" and "Think harder" while the pointer rests on it, and turns clicks and
 * menu picks into calls on the session's deals. Hover, the session's Alt flag and its pending
 * deals all lead to followHover, which sets which actions show, starts or stops the pending pulse,
 * places the actions and repaints. A choice runs the close callback first and only then asks the
 * deals to walk the door, using copies taken beforehand.
 */
#include "OpenCard/OpenDoorRow.h"

#include "App/ModelPreset.h"
#include "Composer/TextAction.h"
#include "Design/Paint/DoorGlyph.h"
#include "Faces/FaceLayout.h"
#include "Faces/FacePainter.h"
#include "OpenCard/PendingPulse.h"
#include "OpenCard/PressSpring.h"
#include "Session/DealingSettings.h"
#include "Session/DealingState.h"
#include "Session/DeckDealing.h"
#include "Session/OpenDeck.h"
#include "Session/SessionViewState.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {
// The number's column: the door row is laid out 10 further in, so its hover fill starts after the
// number.
constexpr qreal doorNumberWidth = 22; // the number and the gap before the door
// Room kept at the right edge for the door's glyph; the hover actions line up leftward from just
// inside it.
constexpr qreal doorGlyphWidth = 22;
} // namespace

OpenDoorRow::OpenDoorRow(int index, const Door& door, const Card& card, const DeckTheme& theme,
    OpenDeck& session, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_index(index)
    , m_door(door)
    , m_cardID(card.id)
    , m_branch(card.branch)
    , m_theme(theme)
    , m_session(&session)
    , m_close(std::move(close))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(door.label);
    setAccessibleDescription(door.isExplored() ? QStringLiteral("Go to the card this door led to")
                                               : QStringLiteral("Deal a card through this door"));
    setToolTip(QStringLiteral("Ctrl-click: deal it grounded in a web search. Alt-click: think harder."));
    // The row's height is that of the door row laid out at its width, so layouts must ask
    // heightForWidth rather than take a fixed hint.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_lookUp = new TextAction(QStringLiteral("Look it up"), theme, false, this);
    m_lookUp->setToolTip(QStringLiteral("Deal this one grounded in a web search. Shortcut: Ctrl-click."));
    connect(m_lookUp, &QAbstractButton::clicked, this, [this] { choose(false, true); });
    m_thinkHarder = new TextAction(QStringLiteral("Think harder"), theme, false, this);
    connect(m_thinkHarder, &QAbstractButton::clicked, this, [this] { choose(true, false); });
    // The pulse reads Reduce Motion once, here; the press spring asks each time and reads false
    // once the session is gone.
    m_pulse = new PendingPulse(this, session.reduceMotion());
    m_press = new PressSpring(this, [this] { return m_session && m_session->reduceMotion(); });
    // Holding Alt or a change in pending deals changes what shows, so both re-run followHover.
    connect(&session.view(), &SessionViewState::optionHeldChanged, this, [this] { followHover(); });
    connect(&session.dealing(), &DealingState::pendingChanged, this, [this] { followHover(); });
    followHover();
}

bool OpenDoorRow::showsHoverActions(bool hovered, const Door& door, bool optionHeld)
{
    // An explored door only leads to its card, so it offers no deal actions; while Alt is held
    // they hide too.
    return hovered && !door.isExplored() && !optionHeld;
}

DoorState OpenDoorRow::stateOf(const Door& door, const QUuid& cardID, const OpenDeck& session)
{
    if (door.isExplored())
        return DoorState::Explored;
    // Only door slots for this very card and door count; other kinds of pending slot are skipped.
    for (const PendingSlot& slot : session.dealing().pending()) {
        const auto* through = std::get_if<PendingSlot::Door>(&slot.kind);
        if (through && through->cardID == cardID && through->doorID == door.id)
            return DoorState::Pending; // a failed deal waiting for a retry reads as pending too
    }
    return DoorState::Idle;
}

void OpenDoorRow::choose(bool deep, bool web)
{
    // Copies taken before m_close runs, so the deal below reads none of this row's members; the
    // guarded pointer is null if the session has gone.
    OpenDeckPointer session = m_session;
    const QUuid door = m_door.id;
    const QUuid card = m_cardID;
    if (m_close)
        m_close();
    if (session)
        session->deals().choose(door, card, deep, web);
}

FaceLayout::DoorRow OpenDoorRow::rowFor(int width) const
{
    // The face's own door row, its hover fill starting after the number.
    const qreal column = std::max<qreal>(1, width - doorNumberWidth - 20);
    return FaceLayout::doorRow(m_door, m_theme, column, QPointF(doorNumberWidth + 10, 0));
}

double OpenDoorRow::pressed() const
{
    return m_press->amount();
}

int OpenDoorRow::heightForWidth(int width) const
{
    return int(std::ceil(rowFor(width).rect.height()));
}

QSize OpenDoorRow::sizeHint() const
{
    // A row narrower than 400, or not yet sized, hints the height it would take at 400.
    return { 400, heightForWidth(std::max(width(), 400)) };
}

void OpenDoorRow::followHover()
{
    const bool optionHeld = m_session && m_session->view().optionHeld();
    const bool show = showsHoverActions(m_hover, m_door, optionHeld);
    // Without a session the default settings stand in, and the tooltip below is left as it was.
    const DealingSettings settings = m_session ? m_session->dealingSettings() : DealingSettings();
    const bool web = settings.webAvailable;
    m_lookUp->setVisible(show && web);
    m_thinkHarder->setVisible(show);
    if (m_session)
        m_thinkHarder->setToolTip(QStringLiteral("Deal this one with %1. Shortcut: Alt-click.")
                                      .arg(ModelPreset::nameFor(settings.deepModel))
                                      .toHtmlEscaped());
    m_pulse->setRunning(m_session && stateOf(m_door, m_cardID, *m_session) == DoorState::Pending);
    // Visibility may have changed, so the actions are placed again; the handler never reads its
    // event, so null is fine.
    resizeEvent(nullptr);
    update();
}

bool OpenDoorRow::showsThinkHarderMark(bool hovered, DoorState state, bool optionHeld)
{
    // The mark shows only on a door that can still be dealt, idle or pending.
    return hovered && optionHeld && (state == DoorState::Idle || state == DoorState::Pending);
}

void OpenDoorRow::resizeEvent(QResizeEvent*)
{
    // Actions are placed right to left, Think harder nearest the glyph: at width 400 with Think
    // harder 90 wide, x starts at 370, it stands at 280, and Look it up ends at 270; each is
    // centred vertically.
    qreal x = width() - doorGlyphWidth - 8;
    for (TextAction* action : { m_thinkHarder, m_lookUp }) {
        if (!action->isVisible())
            continue;
        const QSize size = action->sizeHint();
        x -= size.width();
        action->setGeometry(QRect(QPoint(int(x), (height() - size.height()) / 2), size));
        x -= 10;
    }
}

void OpenDoorRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const FaceLayout::DoorRow row = rowFor(width());
    QFont number = QFont(QStringLiteral("monospace"));
    number.setPointSizeF(11);
    number.setWeight(QFont::Medium);
    QColor muted = m_theme.muted;
    muted.setAlphaF(0.7f);
    painter.setFont(number);
    painter.setPen(muted);
    painter.drawText(QPointF(0, row.baseline), QString::number(m_index + 1)); // on the door's first baseline

    FacePainter::DoorLook look;
    // Without a session pending deals can't be read, so the door reads only explored or idle.
    look.state = m_session ? stateOf(m_door, m_cardID, *m_session)
                           : (m_door.isExplored() ? DoorState::Explored : DoorState::Idle);
    look.lit = m_hover;
    look.wash = m_hover ? 1 : 0;
    look.press = m_press->amount();
    look.thinkHarder = m_session && m_session->view().optionHeld();
    look.pulse = m_pulse->opacity();
    FacePainter::paintDoorRow(
        painter, row, m_theme, m_theme.branch(int(m_branch)), m_theme.branchText(int(m_branch)), look);
}

void OpenDoorRow::enterEvent(QEnterEvent*)
{
    m_hover = true;
    followHover();
}

void OpenDoorRow::leaveEvent(QEvent*)
{
    m_hover = false;
    followHover();
}

void OpenDoorRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_press->press(true);
}

void OpenDoorRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_press->press(false);
    // A release outside the row cancels the click.
    if (!rect().contains(event->position().toPoint()))
        return;
    // The keys held now, not those of the click.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    // Alt asks for the deep model, Ctrl for a web-grounded deal; both may hold at once.
    choose(held.testFlag(Qt::AltModifier), held.testFlag(Qt::ControlModifier));
}

void OpenDoorRow::contextMenuEvent(QContextMenuEvent* event)
{
    // Explored doors offer no menu, and neither does a row whose session has gone.
    if (m_door.isExplored() || !m_session)
        return;
    QMenu menu;
    OpenDeckPointer session = m_session;
    const QUuid door = m_door.id;
    const QUuid card = m_cardID;
    // The action captures copies and the guarded pointer, not this row.
    menu.addAction(QStringLiteral("Remove Door"), [session, door, card] {
        if (session)
            session->deals().removeDoor(door, card);
    });
    menu.exec(event->globalPos());
}

} // namespace qh
