#include "BuildUI/QuestionCard.h"

#include "Composer/FadeScaleEffect.h"
#include "Controls/PaperPanel.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>

namespace qh {

QuestionCard::QuestionCard(const DeckTheme& theme, int width, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_width(width)
{
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new PaperPanel(theme, radius, nullptr, this);
}

QRect QuestionCard::paperRect() const
{
    return m_panel->paperRect().translated(m_panel->pos());
}

QVBoxLayout* QuestionCard::freshColumn()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    content->setFixedWidth(m_width + 2 * padding);
    m_panel->setContent(content);
    m_content = content;
    return column;
}

void QuestionCard::setCardTheme(const DeckTheme& theme)
{
    m_theme = theme;
    m_panel->setTheme(theme);
    update();
}

void QuestionCard::placePanel()
{
    if (!m_content)
        return;
    const int contentWidth = m_width + 2 * padding;
    const int contentHeight = m_content->layout()->hasHeightForWidth()
        ? m_content->layout()->heightForWidth(contentWidth)
        : m_content->layout()->sizeHint().height();
    m_content->setFixedHeight(contentHeight);
    const QMargins shadow = PaperPanel::shadowMargins();
    const QSize size(
        contentWidth + shadow.left() + shadow.right(), contentHeight + shadow.top() + shadow.bottom());
    m_panel->setFixedSize(size);
    // The paper, not the shadows around it, sits in the middle.
    const QPoint paperCentre
        = QRect(QPoint(shadow.left(), shadow.top()), QSize(contentWidth, contentHeight)).center();
    m_panel->move(rect().center() - paperCentre);
}

void QuestionCard::setVisible(bool visible)
{
    if (visible) {
        if (!isHidden() && !isVisible()) {
            // Shown along with the window it is in: it is there at rest, with nothing to
            // watch arrive.
            QWidget::setVisible(true);
            return;
        }
        const bool wasHidden = isHidden();
        if (!wasHidden && !m_leaving)
            return;
        if (m_leaving) {
            // Asked again on the way out: it turns back, and holds the keyboard again.
            m_leaving = false;
            setAttribute(Qt::WA_TransparentForMouseEvents, false);
            setFocus(Qt::OtherFocusReason);
        }
        if (wasHidden) {
            m_presence = 0;
            applyPresence();
            QWidget::setVisible(true);
        }
        moveTo(1);
        return;
    }
    if (m_leaving)
        return;
    // Not on screen yet, or already gone: nothing to see leave.
    if (!isVisible()) {
        QWidget::setVisible(false);
        return;
    }
    m_leaving = true;
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    moveTo(0);
}

void QuestionCard::moveTo(qreal target)
{
    if (m_motion)
        m_motion->stop();
    delete m_motion;
    auto* motion = new QVariantAnimation(this);
    m_motion = motion;
    motion->setDuration(motionMs);
    motion->setEasingCurve(QEasingCurve::OutCubic);
    motion->setStartValue(m_presence);
    motion->setEndValue(target);
    connect(motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_presence = std::clamp(value.toDouble(), 0.0, 1.0);
        applyPresence();
    });
    connect(motion, &QAbstractAnimation::finished, this, [this, target] {
        m_presence = target;
        applyPresence();
        if (target == 0 && m_leaving) {
            m_leaving = false;
            setAttribute(Qt::WA_TransparentForMouseEvents, false);
            QWidget::setVisible(false);
        }
    });
    motion->start();
}

void QuestionCard::applyPresence()
{
    updateBeside();
    if (m_presence >= 1) {
        // At rest the panel paints straight, not through the effect's picture.
        if (m_fade)
            m_panel->setGraphicsEffect(nullptr);
    } else {
        if (!m_fade) {
            m_fade = new FadeScaleEffect(m_panel);
            m_panel->setGraphicsEffect(m_fade);
        }
        m_fade->setLook(m_presence, smallest + (1 - smallest) * m_presence);
    }
    update();
}

bool QuestionCard::event(QEvent* event)
{
    // The window's shortcuts wait while the question is open.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool QuestionCard::isBeside(const QWidget* widget) const
{
    const QWidget* layers = parentWidget();
    return widget && layers && widget->window() == window() && widget != layers
        && !layers->isAncestorOf(widget) && !widget->isAncestorOf(layers);
}

void QuestionCard::updateBeside()
{
    const QWidget* layers = parentWidget();
    for (QWidget* holder = layers ? layers->parentWidget() : nullptr; holder && layers;
         layers = holder, holder = holder->isWindow() ? nullptr : holder->parentWidget()) {
        for (QObject* child : holder->children())
            if (auto* beside = qobject_cast<QWidget*>(child);
                beside && beside != layers && !beside->isWindow())
                beside->update();
    }
}

bool QuestionCard::besideEvent(QWidget* beside, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        // It paints as ever, then the backdrop over it.
        static_cast<QObject*>(beside)->event(event);
        QPainter painter(beside);
        QColor dim = m_theme.canvasDeep;
        dim.setAlphaF(float(backdropOpacity * m_presence));
        painter.fillRect(beside->rect(), dim);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_leaving)
            return false;
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            cancelled();
        return true;
    default:
        // The pointer's other events, taken while the card holds the window.
        return !m_leaving;
    }
}

bool QuestionCard::eventFilter(QObject* watched, QEvent* event)
{
    // What the window shows beside the deck's layers, its menu bar, lies under the
    // backdrop too: dimmed, and a click on it is a click on the backdrop.
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && isBeside(widget))
            return besideEvent(widget, event);
        return false;
    default:
        break;
    }
    if (m_leaving)
        return false;
    // Every key meant for the window under the card is the card's, wherever the keyboard
    // focus was left (on the table, or nowhere, once a panel closed over it): the table's
    // key handling and the window's shortcuts see none. A key on one of the card's own
    // controls goes to that control and up to the card, and no further.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    QWidget* target = qobject_cast<QWidget*>(watched);
    if (!target)
        if (const auto* surface = qobject_cast<QWindow*>(watched);
            surface && surface == window()->windowHandle())
            target = window();
    if (!target || target->window() != window())
        return false;
    // A key for the window as a whole goes to the card's control that has the keyboard,
    // so Space presses the focused tile as it would anywhere else.
    if (target == window())
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            target = focused;
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    for (QWidget* each = target == this || isAncestorOf(target) ? target : this; each;
         each = each->parentWidget()) {
        key->setAccepted(true);
        static_cast<QObject*>(each)->event(key);
        if (key->isAccepted() || each == this)
            break;
    }
    return true;
}

void QuestionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor dim = m_theme.canvasDeep;
    dim.setAlphaF(float(backdropOpacity * m_presence));
    painter.fillRect(rect(), dim);
}

void QuestionCard::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && !paperRect().contains(event->position().toPoint()))
        cancelled();
}

void QuestionCard::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->modifiers() & ~Qt::KeypadModifier)
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        recommended();
    else if (event->key() == Qt::Key_Escape)
        cancelled();
}

void QuestionCard::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void QuestionCard::resizeEvent(QResizeEvent*)
{
    placePanel();
}

void QuestionCard::showEvent(QShowEvent*)
{
    placePanel();
    setFocus(Qt::OtherFocusReason);
    qApp->installEventFilter(this);
}

void QuestionCard::hideEvent(QHideEvent*)
{
    qApp->removeEventFilter(this);
    updateBeside();
}

} // namespace qh
