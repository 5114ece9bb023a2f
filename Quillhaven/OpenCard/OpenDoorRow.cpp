#include "OpenCard/OpenDoorRow.h"

#include "App/ModelPreset.h"
#include "Composer/TextAction.h"
#include "Design/DoorGlyph.h"
#include "Faces/FaceLayout.h"
#include "Faces/PendingDot.h"
#include "OpenCard/PendingPulse.h"
#include "Session/ProjectSession.h"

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
constexpr qreal doorNumberWidth = 22;
constexpr qreal doorRowPadY = 9;
constexpr qreal doorGlyphWidth = 22;
} // namespace

OpenDoorRow::OpenDoorRow(int index, const Door& door, const Card& card, const DeckTheme& theme,
    ProjectSession& session, std::function<void()> close, QWidget* parent)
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
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_lookUp = new TextAction(QStringLiteral("Look it up"), theme, false, this);
    m_lookUp->setToolTip(QStringLiteral("Deal this one grounded in a web search. Shortcut: Ctrl-click."));
    connect(m_lookUp, &QAbstractButton::clicked, this, [this] { choose(false, true); });
    m_thinkHarder = new TextAction(QStringLiteral("Think harder"), theme, false, this);
    connect(m_thinkHarder, &QAbstractButton::clicked, this, [this] { choose(true, false); });
    m_pulse = new PendingPulse(this, session.reduceMotion());
    connect(&session.view(), &SessionViewState::optionHeldChanged, this, [this] { followHover(); });
    connect(&session.dealing(), &DealingState::pendingChanged, this, [this] { followHover(); });
    followHover();
}

bool OpenDoorRow::showsHoverActions(bool hovered, const Door& door, bool optionHeld)
{
    return hovered && !door.isExplored() && !optionHeld;
}

DoorState OpenDoorRow::stateOf(const Door& door, const QUuid& cardID, const ProjectSession& session)
{
    if (door.isExplored())
        return DoorState::Explored;
    for (const PendingSlot& slot : session.dealing().pending()) {
        const auto* through = std::get_if<PendingSlot::Door>(&slot.kind);
        if (through && through->cardID == cardID && through->doorID == door.id)
            return DoorState::Pending; // a failed deal waiting for a retry reads as pending too
    }
    return DoorState::Idle;
}

void OpenDoorRow::choose(bool deep, bool web)
{
    QPointer<ProjectSession> session = m_session;
    const QUuid door = m_door.id;
    const QUuid card = m_cardID;
    if (m_close)
        m_close();
    if (session)
        session->choose(door, card, deep, web);
}

QRectF OpenDoorRow::labelRect(int width) const
{
    const qreal right = width - doorGlyphWidth - 8;
    return QRectF(doorNumberWidth, doorRowPadY, std::max<qreal>(1, right - doorNumberWidth), 0);
}

int OpenDoorRow::heightForWidth(int width) const
{
    const QFontMetricsF metrics(m_theme.door.font());
    const QRectF box = labelRect(width);
    const QRectF text = metrics.boundingRect(
        QRectF(0, 0, box.width(), 1e6), Qt::TextWordWrap | Qt::AlignLeft, m_door.label);
    return int(std::ceil(text.height() + 2 * doorRowPadY));
}

QSize OpenDoorRow::sizeHint() const
{
    return { 400, heightForWidth(std::max(width(), 400)) };
}

void OpenDoorRow::followHover()
{
    const bool optionHeld = m_session && m_session->view().optionHeld();
    const bool show = showsHoverActions(m_hover, m_door, optionHeld);
    const DealingSettings settings = m_session ? m_session->host().dealingSettings() : DealingSettings();
    const bool web = settings.webAvailable;
    m_lookUp->setVisible(show && web);
    m_thinkHarder->setVisible(show);
    if (m_session)
        m_thinkHarder->setToolTip(QStringLiteral("Deal this one with %1. Shortcut: Alt-click.")
                                      .arg(ModelPreset::nameFor(settings.deepModel))
                                      .toHtmlEscaped());
    m_pulse->setRunning(m_session && stateOf(m_door, m_cardID, *m_session) == DoorState::Pending);
    resizeEvent(nullptr);
    update();
}

bool OpenDoorRow::showsThinkHarderMark(bool hovered, DoorState state, bool optionHeld)
{
    return hovered && optionHeld && (state == DoorState::Idle || state == DoorState::Pending);
}

void OpenDoorRow::resizeEvent(QResizeEvent*)
{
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
    if (m_hover)
        painter.fillRect(rect(), m_theme.hover);
    QFont number = QFont(QStringLiteral("monospace"));
    number.setPointSizeF(11);
    number.setWeight(QFont::Medium);
    QColor muted = m_theme.muted;
    muted.setAlphaF(0.7f);
    painter.setFont(number);
    painter.setPen(muted);
    painter.drawText(QRectF(0, doorRowPadY, doorNumberWidth - 4, height() - 2 * doorRowPadY),
        Qt::AlignLeft | Qt::AlignTop, QString::number(m_index + 1));
    const DoorState state = m_session ? stateOf(m_door, m_cardID, *m_session)
                                      : (m_door.isExplored() ? DoorState::Explored : DoorState::Idle);
    QFont font = m_theme.door.font();
    font.setItalic(m_door.byUser);
    painter.setFont(font);
    QColor ink = m_door.isExplored() ? m_theme.muted : m_theme.ink;
    painter.setPen(ink);
    QRectF box = labelRect(width());
    box.setHeight(height() - 2 * doorRowPadY);
    painter.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_door.label);
    const QColor branch = m_theme.branch(int(m_branch));
    if (state == DoorState::Pending) {
        const qreal dot = PendingDot::size;
        PendingDot::paint(painter, QRectF(doorNumberWidth - dot - 4, height() / 2.0 - dot / 2, dot, dot),
            branch, m_pulse->opacity());
    }
    const bool optionHeld = m_session && m_session->view().optionHeld();
    if (showsThinkHarderMark(m_hover, state, optionHeld)) {
        // Alt is down: the next click deals deep, and the row says so where its glyph was.
        const QFont font = FaceLayout::thinkHarderFont();
        painter.setFont(font);
        painter.setPen(m_theme.branchText(int(m_branch)));
        painter.drawText(QRectF(0, 0, width() - 8, height()), Qt::AlignRight | Qt::AlignVCenter,
            QStringLiteral("Think harder"));
        return;
    }
    DoorGlyph glyph;
    glyph.explored = state == DoorState::Explored;
    glyph.color = glyph.explored ? m_theme.muted : branch;
    const QSizeF size = DoorGlyph::size;
    glyph.paint(painter, QRectF(QPointF(width() - doorGlyphWidth + 4, (height() - size.height()) / 2), size));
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

void OpenDoorRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The keys held now, not those of the click.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    choose(held.testFlag(Qt::AltModifier), held.testFlag(Qt::ControlModifier));
}

void OpenDoorRow::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_door.isExplored() || !m_session)
        return;
    QMenu menu;
    QPointer<ProjectSession> session = m_session;
    const QUuid door = m_door.id;
    const QUuid card = m_cardID;
    menu.addAction(QStringLiteral("Remove Door"), [session, door, card] {
        if (session)
            session->removeDoor(door, card);
    });
    menu.exec(event->globalPos());
}

} // namespace qh
