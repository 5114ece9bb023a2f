/*
 * Builds the header row from a Shown snapshot: follow makes or deletes each button to match it,
 * sets the toggles' lit state and help, places the buttons from the right and repaints. Painting
 * draws the status mark, then elides the heading into the room left of the leftmost button, so the
 * buttons have to be placed first. While the working dot animates, a timer repaints just the mark
 * about 30 times a second. It stops itself when the animation ends and on hide, and painting the
 * mark starts it again.
 */
#include "Pages/PaneHeader.h"

#include "AgentTools/StepText.h"
#include "Design/Brand/Brand.h"
#include "Faces/WorkingDot.h"
#include "Pages/PaneButton.h"
#include "Pages/PaneSymbol.h"
#include "Pages/PaneTip.h"
#include "Support/SessionClock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace qh {

namespace {

// The working dot's ring moves at about 30 frames a second.
constexpr int headerTickMs = 33;

QFont headerFont(qreal scale)
{
    QFont font = Brand::text(9.5 * scale, FontWeight::Bold, false);
    // Letter spacing grows with the scale, so the capital heading keeps its look at any size.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1 * scale);
    return font;
}

} // namespace

PaneHeader::PaneHeader(SessionClock* clock, std::function<bool()> reduceMotion, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_reduceMotion(std::move(reduceMotion))
    , m_started(clock ? clock->now() : QDateTime())
    , m_tick(new QTimer(this))
{
    setMouseTracking(true);
    m_tick->setInterval(headerTickMs);
    // Each tick checks animating() first, so the timer stops itself once the run stops working,
    // motion is reduced or the header hides.
    connect(m_tick, &QTimer::timeout, this, [this] {
        if (!animating()) {
            m_tick->stop();
            return;
        }
        // Only the status mark moves.
        const qreal s = m_scale;
        // Only the mark's 12 px square (scaled) is repainted, grown by a pixel on each side to
        // cover antialiased edges.
        update(QRectF(inset(), topPadding * s, 12 * s, row * s).toAlignedRect().adjusted(-1, -1, 1, 1));
    });
}

PaneHeader::~PaneHeader() = default;

QString PaneHeader::label(const QUrl& address)
{
    if (address.isLocalFile())
        return StepText::name(address.toLocalFile());
    QString name = address.host().isEmpty() ? address.toString() : address.host();
    if (address.port() != -1)
        name += u':' + QString::number(address.port());
    return name;
}

QString PaneHeader::heading(const QString& label, bool running, bool versionShown)
{
    // Running wins over a shown version; heading("index.html", false, true) gives "THEN ·
    // INDEX.HTML".
    const QString prefix = running ? QStringLiteral("LIVE \u00B7 ")
        : versionShown             ? QStringLiteral("THEN \u00B7 ")
                                   : QString();
    return prefix + label.toUpper();
}

void PaneHeader::follow(const Shown& shown)
{
    m_shown = shown;
    // Buttons are made or deleted first, so the checks below see only the ones the new Shown
    // wants.
    makeButtons();
    if (m_scope) {
        m_scope->setOn(shown.pointing);
        // The scope and version buttons get their help here, which is why makeButtons passes none
        // for them.
        m_scope->setHelp(shown.pointing
                ? QStringLiteral("Stop pointing")
                : QStringLiteral("Point at something on the page and say what to change"));
    }
    if (m_version) {
        // The version button is lit while the earlier version shows rather than the page as it is
        // now.
        m_version->setOn(!shown.showsNow);
        m_version->setHelp(shown.showsNow ? QStringLiteral("Show the page as this run left it")
                                          : QStringLiteral("Show the page as it is now"));
    }
    placeButtons();
    update();
}

void PaneHeader::setScale(qreal scale)
{
    m_scale = scale;
    for (PaneButton* button : { m_version, m_scope, m_reload, m_expand, m_hide })
        if (button)
            button->setScale(scale);
    placeButtons();
    update();
}

void PaneHeader::makeButtons()
{
    // Deletes an unwanted button and clears its pointer. A missing button is made at the current
    // scale, its click forwarded as the given signal, and shown, since a child added after its
    // parent shows stays hidden. Every kept button takes the theme.
    const auto make = [this](PaneButton*& button, bool wanted, const QString& symbol, const QString& help,
                          void (PaneHeader::*pressed)()) {
        if (!wanted) {
            delete button;
            button = nullptr;
            return;
        }
        if (!button) {
            button = new PaneButton(symbol, help, m_shown.theme, this);
            button->setScale(m_scale);
            connect(button, &QAbstractButton::clicked, this, pressed);
            button->show();
        }
        button->setTheme(m_shown.theme);
    };
    const bool interactive = m_shown.interactive;
    make(m_version, m_shown.versionToggle, QStringLiteral("clock.arrow.circlepath"), {},
        &PaneHeader::versionToggled);
    make(m_scope, interactive, QStringLiteral("scope"), {}, &PaneHeader::scopePressed);
    make(m_reload, interactive, QStringLiteral("arrow.clockwise"), QStringLiteral("Reload the page"),
        &PaneHeader::reloadPressed);
    make(m_expand, interactive && m_shown.expandable, QStringLiteral("arrow.up.left.and.arrow.down.right"),
        QStringLiteral("Open the card to see it larger"), &PaneHeader::expandPressed);
    make(m_hide, interactive, QStringLiteral("xmark"), QStringLiteral("Hide the preview"),
        &PaneHeader::hidePressed);
}

void PaneHeader::placeButtons()
{
    const qreal s = m_scale;
    qreal right = width() - inset();
    const qreal top = topPadding * s;
    // Buttons are placed right to left, hide outermost and version innermost, 5 px apart at scale
    // 1: at width 300 with no inset, hide sits at 282 and expand at 259.
    for (PaneButton* button : { m_hide, m_expand, m_reload, m_scope, m_version }) {
        if (!button)
            continue;
        const QSize size = button->sizeHint();
        right -= size.width();
        // Positions round to whole pixels.
        button->setGeometry(QRect(QPoint(int(std::round(right)), int(std::round(top))), size));
        right -= 5 * s;
    }
}

bool PaneHeader::animating() const
{
    // Without a reduce-motion callback the dot never moves.
    return m_shown.mark == Mark::Working && m_reduceMotion && !m_reduceMotion() && isVisible();
}

qreal PaneHeader::inset() const
{
    return m_shown.inset ? 12 * m_scale : 0;
}

QRectF PaneHeader::rowRect() const
{
    return QRectF(inset(), topPadding * m_scale, width() - 2 * inset(), row * m_scale);
}

void PaneHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void PaneHeader::hideEvent(QHideEvent* event)
{
    // Hiding stops the timer at once; paintMark starts it again when a paint finds the dot working
    // and the header visible.
    m_tick->stop();
    QWidget::hideEvent(event);
}

void PaneHeader::paintEvent(QPaintEvent*)
{
    // The status mark, the name, and room for the buttons.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal s = m_scale;
    const QRectF header = rowRect();
    const qreal x = header.left() + paintMark(painter, header) + 5 * s;
    qreal buttonsLeft = header.right();
    // The heading stops 4 px (scaled) short of the leftmost button; with no buttons it runs to the
    // row's right end.
    for (PaneButton* button : { m_version, m_scope, m_reload, m_expand, m_hide })
        if (button)
            buttonsLeft = std::min(buttonsLeft, qreal(button->geometry().left()));
    const QFont font = headerFont(s);
    painter.setFont(font);
    painter.setPen(m_shown.theme.muted);
    const QRectF name(x, header.top(), std::max(0.0, buttonsLeft - 4 * s - x), header.height());
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(font).elidedText(m_shown.heading, Qt::ElideMiddle, name.width()));
}

qreal PaneHeader::paintMark(QPainter& painter, const QRectF& header)
{
    const qreal s = m_scale;
    const DeckTheme& theme = m_shown.theme;
    const qreal x = header.left();
    switch (m_shown.mark) {
    case Mark::Server:
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.gain());
        // The server dot has radius 3, centred 3 px in, so it takes 6 px.
        painter.drawEllipse(QPointF(x + 3 * s, header.center().y()), 3 * s, 3 * s);
        return 6 * s;
    case Mark::Working: {
        const qreal seconds = m_clock ? double(m_started.msecsTo(m_clock->now())) / 1000.0 : 0.0;
        const qreal frame = WorkingDot::size * 0.7 * s;
        painter.save();
        // WorkingDot is drawn at its own size under a 0.7 × scale transform, centred 4.5 px in,
        // the middle of the 9 px the mark reserves.
        painter.translate(x + 4.5 * s - frame / 2, header.center().y() - frame / 2);
        painter.scale(0.7 * s, 0.7 * s);
        const bool moving = animating();
        WorkingDot::paint(painter, QRectF(0, 0, WorkingDot::size, WorkingDot::size), Brand::copper,
            WorkingDot::ring(seconds, !moving));
        painter.restore();
        // Painting restarts the timer that a tick or a hide may have stopped.
        if (moving && !m_tick->isActive())
            m_tick->start();
        return 9 * s;
    }
    case Mark::Then:
    case Mark::Now:
        break;
    }
    const QString symbol
        = m_shown.mark == Mark::Then ? QStringLiteral("clock.arrow.circlepath") : QStringLiteral("eye");
    PaneSymbol::paint(
        painter, symbol, QRectF(x, header.top(), 9 * s * 1.05, header.height()), 9 * s, theme.muted, 1.4);
    return 9 * s * 1.05;
}

bool PaneHeader::event(QEvent* event)
{
    return PaneTip::answer(*this, event, [this](QPointF at) {
        const qreal s = m_scale;
        // While an earlier version shows, the whole header row, buttons included, explains it,
        // ahead of the server tip.
        if (at.y() < (topPadding + row) * s && m_shown.versionShown)
            return QStringLiteral("The page as this run left it. Later runs have changed it since.");
        // The server tip answers only over the dot's 8 px strip.
        if (m_shown.mark == Mark::Server && QRectF(inset(), topPadding * s, 8 * s, row * s).contains(at))
            return QStringLiteral("Quillhaven is running this project's dev server");
        return QString();
    }) || QWidget::event(event);
}

} // namespace qh
