/*
 * Paints a centred stack of items, built from the folder's dev-server state and plan: a glyph,
 * wrapped lines and maybe a start button. items() builds the list, laidOut() measures it at the
 * widget's width, and paintEvent, startButton and texts all rebuild it, so painting, hit-testing
 * and tests agree. follow() wires the panel to the server and plan signals for one folder;
 * refresh() pulls both. The setters repaint only on a real change, via changed(), which also runs
 * or stops the spinner. A press and release on the button emits startRequested, which follow's own
 * connection turns into a server start.
 */
#include "Pages/ServerNeeded.h"

#include "Design/Brand/Brand.h"
#include "Design/Theme/InstalledFaces.h"
#include "Pages/PaneTip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qh {

namespace {
namespace needed {

// padding is both the inset of the clip and the least gap above the stack; spacing separates
// consecutive items.
constexpr qreal padding = 12;
constexpr qreal spacing = 7;
constexpr qreal glyphSide = 16;
// The start button's label: a play mark, then its title.
constexpr qreal buttonPadX = 11;
constexpr qreal buttonPadY = 5;
constexpr qreal playSide = 8.5;
constexpr qreal playGap = 5;

// Opacity runs 0 to 1; every shade in the panel is black at some alpha over the white fill.
QColor black(qreal opacity)
{
    QColor colour(Qt::black);
    colour.setAlphaF(float(opacity));
    return colour;
}

QFont mono(qreal size)
{
    return InstalledFaces::shared().systemFont(size, FontWeight::Regular, FontDesign::Monospaced, false);
}

void paintWarning(QPainter& painter, const QRectF& box, const QColor& colour)
{
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top() + 1);
    triangle.lineTo(box.right() - 0.5, box.bottom() - 1);
    triangle.lineTo(box.left() + 0.5, box.bottom() - 1);
    triangle.closeSubpath();
    painter.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(triangle);
    const qreal x = box.center().x();
    painter.drawLine(QPointF(x, box.top() + 6), QPointF(x, box.bottom() - 5.5));
    painter.drawPoint(QPointF(x, box.bottom() - 3.3));
}

void paintPlug(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal x = box.center().x();
    const QRectF body(x - 4.5, box.top() + 4.5, 9, 6.5);
    painter.drawRoundedRect(body, 2, 2);
    painter.drawLine(QPointF(x - 2, box.top() + 1), QPointF(x - 2, body.top()));
    painter.drawLine(QPointF(x + 2, box.top() + 1), QPointF(x + 2, body.top()));
    painter.drawLine(QPointF(x, body.bottom()), QPointF(x, box.bottom() - 0.5));
}

// `turn` is the animation's 0–360 value. It is negated because Qt angles run counter-clockwise, so
// the 270° arc turns clockwise as the value grows.
void paintSpinner(QPainter& painter, const QRectF& box, qreal turn, const QColor& colour)
{
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = box.adjusted(2, 2, -2, -2);
    painter.drawArc(ring, int(-turn * 16), 270 * 16);
}

QRectF buttonRect(const QFont& font, const QString& title, qreal width, qreal top)
{
    const QFontMetricsF metrics(font);
    const qreal w = buttonPadX * 2 + playSide + playGap + metrics.horizontalAdvance(title);
    const qreal h = metrics.height() + buttonPadY * 2;
    return QRectF((width - w) / 2, top, w, h);
}

} // namespace needed
} // namespace

ServerNeeded::ServerNeeded(QWidget* parent)
    : QWidget(parent)
{
    // Tracking is needed for the hover look and cursor, which mouseMoveEvent sets without a button
    // held.
    setMouseTracking(true);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(900);
    m_spin.setLoopCount(-1);
    // The spin runs 0 to 360 over 900 ms and loops forever (−1); each step only repaints, and
    // changed() alone starts or stops it.
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ServerNeeded::follow(DevServers& servers, DevServerPlans& plans, const QString& folder, const QUrl& page)
{
    // Earlier links go first, the startRequested one included, so a repeated follow neither
    // answers the old folder nor starts a server twice per press.
    for (const QMetaObject::Connection& link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_servers = &servers;
    m_plans = &plans;
    m_folder = folder;
    m_page = page;
    setLabel(page.port() < 0 ? page.host() : page.host() + QLatin1Char(':') + QString::number(page.port()));
    const QString key = DevServers::key(folder);
    // The servers' signal carries a key that is compared directly, while the plans' signal carries
    // a folder that is keyed first.
    m_links.append(connect(&servers, &DevServers::stateChanged, this, [this, key](const QString& changed) {
        if (changed == key)
            refresh();
    }));
    m_links.append(connect(&plans, &DevServerPlans::changed, this, [this, key](const QString& changed) {
        if (DevServers::key(changed) == key)
            refresh();
    }));
    // The plan is read at press time, so the start uses the plan current then. Nothing happens
    // without a plan or once either object is destroyed, which the QPointer members turn null.
    m_links.append(connect(this, &ServerNeeded::startRequested, this, [this] {
        if (!m_servers || !m_plans)
            return;
        if (const auto plan = m_plans->plan(m_folder).plan)
            m_servers->start(m_folder, *plan, m_page);
    }));
    // The panel matches the folder at once, without waiting for a first signal.
    refresh();
}

void ServerNeeded::refresh()
{
    // Before any follow, or after either source was destroyed, the panel keeps what it last
    // showed.
    if (!m_servers || !m_plans)
        return;
    const DevServerPlans::Entry plan = m_plans->plan(m_folder);
    setState(m_servers->state(m_folder));
    // startedBefore is only asked when there is a plan to ask about; without one it is false.
    setPlan(plan, plan.plan && m_servers->startedBefore(m_folder, *plan.plan));
}

void ServerNeeded::setState(const DevServers::State& state)
{
    // The equality guards keep refreshes that change nothing from repainting or touching the
    // spinner.
    if (m_state == state)
        return;
    m_state = state;
    changed();
}

void ServerNeeded::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    changed();
}

void ServerNeeded::setPlan(const DevServerPlans::Entry& plan, bool startedBefore)
{
    // Only `known`, the plan and startedBefore are compared; a change in any other field of Entry
    // doesn't repaint.
    if (m_plan.known == plan.known && m_plan.plan == plan.plan && m_startedBefore == startedBefore)
        return;
    m_plan = plan;
    m_startedBefore = startedBefore;
    changed();
}

void ServerNeeded::changed()
{
    // A running spinner isn't restarted, so unrelated changes while starting don't snap its turn
    // back to 0.
    const bool starting = m_state.kind == DevServers::State::Kind::Starting;
    if (starting && m_spin.state() != QAbstractAnimation::Running)
        m_spin.start();
    else if (!starting)
        m_spin.stop();
    update();
}

// Starting shows the spinner, the headline and the latest line, and nothing of the plan. Otherwise
// a warning or plug glyph and headline come first. An unknown plan ends there, and no plan adds
// the terminal hint. A plan adds the button and command, plus the script line until its first
// start.
QList<ServerNeeded::Item> ServerNeeded::items() const
{
    using Kind = DevServers::State::Kind;
    const QFont title = Brand::text(11.5, FontWeight::Semibold, false);
    QList<Item> list;
    // `lines` caps how many lines laidOut lets the text take.
    const auto text = [&list](const QString& words, const QFont& font, const QColor& colour, int lines) {
        list.append(Item { Item::Kind::Text, words, font, colour, lines, 0 });
    };
    if (m_state.kind == Kind::Starting) {
        list.append(Item { Item::Kind::Spinner, {}, {}, {}, 1, 0 });
        text(QStringLiteral("Starting the dev server…"), title, needed::black(0.65), 2);
        if (!m_state.text.isEmpty())
            text(m_state.text, needed::mono(9.5), needed::black(0.45), 2);
        return list;
    }
    if (m_state.kind == Kind::Failed) {
        list.append(Item { Item::Kind::Warning, {}, {}, {}, 1, 0 });
        text(m_state.unanswered ? QStringLiteral("The dev server didn't answer")
                                : QStringLiteral("The dev server stopped"),
            title, needed::black(0.65), 2);
        // The failure's text is appended even when empty; only texts() drops empty lines.
        text(m_state.text, needed::mono(9.5), needed::black(0.5), 3);
    } else {
        list.append(Item { Item::Kind::Plug, {}, {}, {}, 1, 0 });
        text(QStringLiteral("Nothing is running at %1").arg(m_label), title, needed::black(0.65), 2);
    }
    if (!m_plan.known)
        return list;
    if (!m_plan.plan) {
        text(QStringLiteral("Start it in a terminal, then reload."),
            Brand::text(10.5, FontWeight::Regular, false), needed::black(0.5), 2);
        return list;
    }
    list.append(
        Item { Item::Kind::Button, QStringLiteral("Start the dev server"), title, Brand::cream, 1, 0 });
    text(m_plan.plan->command(), needed::mono(9.5), needed::black(0.4), 2);
    // What an agent wrote runs at the first start: the script is shown word for word.
    if (!m_startedBefore)
        text(QStringLiteral("package.json \"%1\": %2").arg(m_plan.plan->script, m_plan.plan->text),
            needed::mono(9.5), needed::black(0.4), 4);
    return list;
}

QList<ServerNeeded::Item> ServerNeeded::laidOut(qreal width) const
{
    QList<Item> list = items();
    // Inner width is kept at least 1 so a zero or narrow widget still measures its text.
    const qreal inner = std::max<qreal>(1, width - needed::padding * 2);
    for (Item& item : list) {
        switch (item.kind) {
        case Item::Kind::Spinner:
        case Item::Kind::Warning:
        case Item::Kind::Plug:
            item.height = needed::glyphSide;
            break;
        case Item::Kind::Button:
            item.height = needed::buttonRect(item.font, item.text, width, 0).height();
            break;
        case Item::Kind::Text: {
            const QFontMetricsF metrics(item.font);
            // TextWrapAnywhere lets a long command or script break inside a word instead of
            // running past the width.
            const QRectF bounds = metrics.boundingRect(QRectF(0, 0, inner, 1e6),
                Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere, item.text);
            // The height is capped at maxLines line spacings: at 14 px spacing a two-line item
            // gets 28 even if its text wraps to five lines, and it is painted into a rect that
            // high.
            item.height = std::min(bounds.height(), metrics.lineSpacing() * item.maxLines);
            break;
        }
        }
    }
    return list;
}

QStringList ServerNeeded::texts() const
{
    // Glyph items carry no text and are skipped; the button's title is kept.
    QStringList lines;
    for (const Item& item : items()) {
        if (!item.text.isEmpty())
            lines.append(item.text);
    }
    return lines;
}

QRectF ServerNeeded::startButton() const
{
    const QList<Item> list = laidOut(width());
    // Starting at −spacing leaves spacing only between items. Heights 16, 28 and 25 give total 83,
    // so a 240-high widget starts at (240 − 83) / 2 = 78.5, never above the padding.
    qreal total = -needed::spacing;
    for (const Item& item : list)
        total += item.height + needed::spacing;
    qreal y = std::max(needed::padding, (height() - total) / 2);
    for (const Item& item : list) {
        // This walk must stay in step with paintEvent's, or presses would miss the button as
        // painted.
        if (item.kind == Item::Kind::Button)
            return needed::buttonRect(item.font, item.text, width(), y);
        y += item.height + needed::spacing;
    }
    // Without a button the empty rect contains no point, so presses, hover and the tip all fall
    // through.
    return {};
}

void ServerNeeded::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    const QList<Item> list = laidOut(width());
    qreal total = -needed::spacing;
    for (const Item& item : list)
        total += item.height + needed::spacing;
    qreal y = std::max(needed::padding, (height() - total) / 2);
    const qreal inner = width() - needed::padding * 2;
    painter.save();
    // The clip keeps a stack taller than the widget out of the padding; the top padding still
    // shows because y never starts above it.
    painter.setClipRect(QRectF(needed::padding, needed::padding, inner, height() - needed::padding * 2));
    for (const Item& item : list) {
        // A glyph rect is made for every item but only glyph kinds draw in it.
        const QRectF glyph((width() - needed::glyphSide) / 2, y, needed::glyphSide, needed::glyphSide);
        switch (item.kind) {
        case Item::Kind::Spinner:
            needed::paintSpinner(painter, glyph, m_spin.currentValue().toReal(), needed::black(0.5));
            break;
        case Item::Kind::Warning:
            needed::paintWarning(painter, glyph, needed::black(0.65));
            break;
        case Item::Kind::Plug:
            needed::paintPlug(painter, glyph, needed::black(0.65));
            break;
        case Item::Kind::Button: {
            const QRectF button = needed::buttonRect(item.font, item.text, width(), y);
            painter.setPen(Qt::NoPen);
            // Pressed beats hover, which beats plain copper; a radius of half the height makes the
            // button a pill.
            painter.setBrush(m_pressed ? Brand::copperDeep : m_hover ? Brand::copperHi : Brand::copper);
            painter.drawRoundedRect(button, button.height() / 2, button.height() / 2);
            const QRectF play(button.left() + needed::buttonPadX, button.center().y() - needed::playSide / 2,
                needed::playSide, needed::playSide);
            QPainterPath mark;
            // The play mark is a filled triangle inset 1 from its square's left edge, and the
            // title starts playGap past it.
            mark.moveTo(play.left() + 1, play.top());
            mark.lineTo(play.right(), play.center().y());
            mark.lineTo(play.left() + 1, play.bottom());
            mark.closeSubpath();
            painter.setBrush(Brand::cream);
            painter.drawPath(mark);
            painter.setPen(Brand::cream);
            painter.setFont(item.font);
            painter.drawText(QRectF(play.right() + needed::playGap, button.top(),
                                 button.right() - play.right(), button.height()),
                Qt::AlignLeft | Qt::AlignVCenter, item.text);
            break;
        }
        case Item::Kind::Text:
            painter.setPen(item.color);
            painter.setFont(item.font);
            painter.drawText(QRectF(needed::padding, y, inner, item.height),
                Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, item.text);
            break;
        }
        y += item.height + needed::spacing;
    }
    painter.restore();
}

void ServerNeeded::mousePressEvent(QMouseEvent* event)
{
    // A press counts only with the left button on the start button; other presses clear the
    // pressed look.
    m_pressed = event->button() == Qt::LeftButton && startButton().contains(event->position());
    update();
}

void ServerNeeded::mouseReleaseEvent(QMouseEvent* event)
{
    // The pressed flag is cleared on every release. The signal needs both the press and this
    // release on the button, so dragging off cancels.
    const bool pressed = std::exchange(m_pressed, false);
    update();
    if (pressed && event->button() == Qt::LeftButton && startButton().contains(event->position()))
        Q_EMIT startRequested();
}

void ServerNeeded::mouseMoveEvent(QMouseEvent* event)
{
    // The cursor and a repaint change only when hover flips, not on every move.
    const bool hover = startButton().contains(event->position());
    if (hover != m_hover) {
        m_hover = hover;
        setCursor(hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

bool ServerNeeded::event(QEvent* event)
{
    // Tooltips show the command only over the button with a plan; every other event goes on to
    // QWidget::event.
    return PaneTip::answer(*this, event, [this](QPointF at) {
        return m_plan.plan && startButton().contains(at)
            ? QStringLiteral("Runs %1 in the folder").arg(m_plan.plan->command())
            : QString();
    }) || QWidget::event(event);
}

} // namespace qh
