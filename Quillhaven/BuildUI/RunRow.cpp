#include "BuildUI/RunRow.h"

#include "BuildUI/RunTick.h"
#include "Controls/SoftButton.h"
#include "Design/Brand/Brand.h"
#include "Faces/RunningFooter.h"
#include "Faces/WorkingDot.h"
#include "Session/CommandCatalogue.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QScreen>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

// The detail line's characters, laid out once: fifty clocks redraw their digits every
// second, and each digit laid out anew each time would be most of the work.
struct SteadyGlyphs {
    QFont font;
    qreal ascent = 0;
    qreal digit = 0; // the widest digit: every digit's cell
    QHash<QChar, std::pair<QStaticText, qreal>> glyphs; // with its advance

    explicit SteadyGlyphs(const QFont& shown)
        : font(shown)
    {
        const QFontMetricsF metrics(font);
        ascent = metrics.ascent();
        for (char c = '0'; c <= '9'; ++c)
            digit = std::max(digit, metrics.horizontalAdvance(QChar::fromLatin1(c)));
    }
    const std::pair<QStaticText, qreal>& of(QChar c)
    {
        auto found = glyphs.find(c);
        if (found == glyphs.end()) {
            QStaticText text { QString(c) };
            text.setTextFormat(Qt::PlainText);
            text.setPerformanceHint(QStaticText::AggressiveCaching);
            text.prepare(QTransform(), font);
            found = glyphs.insert(c, { text, QFontMetricsF(font).horizontalAdvance(c) });
        }
        return *found;
    }
};

SteadyGlyphs& steadyGlyphs(const QFont& font)
{
    // Kept to the end, never destroyed after the font database it draws with.
    static SteadyGlyphs* glyphs = new SteadyGlyphs(font);
    return *glyphs;
}

// Digits drawn in cells of one width, so the clock doesn't shift as it counts; `at` is on
// the baseline. Its width.
qreal drawSteadyDigits(QPainter& painter, const QFont& font, QPointF at, const QString& text, bool draw)
{
    SteadyGlyphs& glyphs = steadyGlyphs(font);
    qreal x = at.x();
    for (const QChar c : text) {
        const auto& [glyph, advance] = glyphs.of(c);
        const qreal cell = c.isDigit() ? glyphs.digit : advance;
        if (draw)
            painter.drawStaticText(QPointF(x + (cell - advance) / 2, at.y() - glyphs.ascent), glyph);
        x += cell;
    }
    return x - at.x();
}

qreal steadyWidth(const QFont& font, const QString& text)
{
    QPainter none;
    return drawSteadyDigits(none, font, QPointF(), text, false);
}

} // namespace

RunRow::RunRow(const LiveBuild& build, const DeckTheme& theme, RunTick& tick, Actions actions,
    std::function<void()> done, QWidget* parent)
    : QWidget(parent)
    , m_build(build)
    , m_theme(theme)
    , m_tick(tick)
    , m_actions(std::move(actions))
    , m_done(std::move(done))
    , m_show(new SoftButton(SoftButton::Kind::Quiet, QStringLiteral("Show"), theme, this))
    , m_stop(new SoftButton(SoftButton::Kind::Quiet, QString(), theme, this))
{
    m_stop->setSymbol(QStringLiteral("stop.fill"));
    const QString stop = CommandCatalogue::of(CommandID::StopBuild).title(CommandPlace::Face);
    m_stop->setToolTip(stop);
    m_stop->setAccessibleName(stop);
    connect(m_show, &QAbstractButton::clicked, this, [this] {
        // Going to the card may take this row away with the deck it belongs to.
        const auto show = m_actions.show;
        const auto done = m_done;
        const QUuid deck = m_build.projectID;
        const QUuid card = m_build.id;
        if (done)
            done();
        if (show)
            show(deck, card);
    });
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        if (m_actions.stop)
            m_actions.stop(m_build.id);
    });
    setAccessibleName(m_build.label);
    followClock();
}

void RunRow::setBuild(const LiveBuild& build)
{
    const bool same = build.label == m_build.label && build.deckName == m_build.deckName
        && build.run.status == m_build.run.status && build.run.startedAt == m_build.run.startedAt;
    m_build = build;
    if (same)
        return;
    setAccessibleName(m_build.label);
    m_clockLeft = -1;
    followClock();
    update();
}

void RunRow::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    m_show->setTheme(theme);
    m_stop->setTheme(theme);
    update();
}

QString RunRow::detail() const
{
    return detail(m_build, m_tick.now());
}

QString RunRow::detail(const LiveBuild& build, const QDateTime& now)
{
    if (build.run.status != BuildRun::Status::Running)
        return QStringLiteral("· waiting");
    return QStringLiteral("· ") + RunningFooter::clockText(build.run.startedAt, now);
}

QFont RunRow::labelFont()
{
    static const QFont font = Brand::text(12.5, FontWeight::Semibold, false);
    return font;
}

QFont RunRow::detailFont()
{
    static const QFont font = Brand::text(11, FontWeight::Regular, false);
    return font;
}

void RunRow::followClock()
{
    // Only a running build shows time, so only it follows the second hand.
    if (running() == m_clockShown)
        return;
    m_clockShown = running();
    if (m_clockShown) {
        m_tick.join(this, [this] { update(detailRect()); });
        // The dot's ring pulses on the shared beat; each beat repaints only the dot, and
        // only while some of it can be seen.
        m_pulsing = !m_tick.reduceMotion();
        m_tick.joinPulse(
            this, [this] { return dotInView(); }, [this] { update(dotRect()); });
    } else {
        m_tick.leave(this);
        m_tick.leavePulse(this);
        m_pulsing = false;
    }
}

QRect RunRow::dotRect() const
{
    // The ring grows past the mark's frame, to 1.15 of it.
    const qreal reach = m_look.mark * 1.15 / 2 + 1;
    const QPointF centre(m_look.mark / 2, height() / 2.0);
    return QRectF(centre - QPointF(reach, reach), centre + QPointF(reach, reach)).toAlignedRect();
}

bool RunRow::dotInView() const
{
    if (!isVisible())
        return false;
    // The dot clipped by each widget around it (a scrolled list shows only some rows),
    // then by the screen (a list taller than the screen too).
    QRect seen = dotRect();
    for (const QWidget* around = this; around; around = around->parentWidget()) {
        seen &= around->rect();
        if (seen.isEmpty())
            return false;
        if (around->isWindow()) {
            const QScreen* shown = around->screen();
            return !shown
                || shown->geometry().intersects(QRect(around->mapToGlobal(seen.topLeft()), seen.size()));
        }
        seen.translate(around->pos());
    }
    return true;
}

QRect RunRow::detailRect() const
{
    const QFontMetricsF label(labelFont());
    const qreal textHeight = label.height() + 1 + QFontMetricsF(detailFont()).height();
    const qreal top = (height() - textHeight) / 2 + label.height();
    // The deck's name stays: only the time after it changes, as wide as it was or is now.
    if (m_clockLeft < 0)
        return QRectF(QPointF(textLeft(), top), QPointF(textRight(), height())).toAlignedRect();
    const qreal now = steadyWidth(detailFont(), detail());
    const qreal right = std::min(textRight(), m_clockLeft + std::max(now, m_clockWidth) + 1);
    return QRectF(QPointF(m_clockLeft, top), QPointF(right, top + QFontMetricsF(detailFont()).height() + 1))
        .toAlignedRect()
        .adjusted(-1, 0, 1, 0);
}

QSize RunRow::sizeHint() const
{
    const qreal lines = QFontMetricsF(labelFont()).height() + 1 + QFontMetricsF(detailFont()).height();
    const int buttons = std::max(m_show->sizeHint().height(), m_stop->sizeHint().height());
    return QSize(300, int(std::ceil(std::max<qreal>(lines, buttons))));
}

QSize RunRow::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return QSize(
        int(textLeft()) + 60 + m_show->sizeHint().width() + m_stop->sizeHint().width(), hint.height());
}

qreal RunRow::textRight() const
{
    return m_show->x() - 6;
}

void RunRow::resizeEvent(QResizeEvent*)
{
    m_clockLeft = -1;
    placeButtons();
}

void RunRow::placeButtons()
{
    const QSize stop = m_stop->sizeHint();
    const QSize show = m_show->sizeHint();
    const int right = width();
    m_stop->setGeometry(right - stop.width(), (height() - stop.height()) / 2, stop.width(), stop.height());
    m_show->setGeometry(m_stop->x() - m_look.spacing - show.width(), (height() - show.height()) / 2,
        show.width(), show.height());
}

void RunRow::paintDot(QPainter& painter) const
{
    const QRectF mark(0, (height() - m_look.mark) / 2, m_look.mark, m_look.mark);
    const bool still = !m_pulsing || m_tick.crowded();
    WorkingDot::paint(painter, mark, Brand::copper, WorkingDot::ring(m_tick.pulseSeconds(), still));
}

void RunRow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A beat of the pulse repaints the dot alone: nothing else stands in its column.
    if (running() && event->rect().right() <= dotRect().right()) {
        paintDot(painter);
        return;
    }
    const QFontMetricsF label(labelFont());
    const QFontMetricsF small(detailFont());
    const qreal textHeight = label.height() + 1 + small.height();
    const qreal top = (height() - textHeight) / 2;
    const QRectF mark(0, (height() - m_look.mark) / 2, m_look.mark, m_look.mark);
    const qreal left = textLeft();
    const qreal room = std::max<qreal>(0, textRight() - left);
    const qreal baseline = top + label.height() + 1 + small.ascent();
    painter.setFont(detailFont());
    painter.setPen(m_theme.muted);
    const QString after = detail();
    // A second's repaint covers only the time: the rest of the row stands.
    if (m_clockLeft >= 0 && event->rect().left() >= int(m_clockLeft) - 1
        && event->rect().top() >= int(top + label.height())) {
        const qreal afterWidth = steadyWidth(detailFont(), after);
        if (m_clockLeft + afterWidth <= textRight()) {
            m_clockWidth = afterWidth;
            drawSteadyDigits(painter, detailFont(), QPointF(m_clockLeft, baseline), after, true);
            return;
        }
        // A longer time than the deck's name left room for: the line is shortened anew.
        m_clockLeft = -1;
        update();
        return;
    }
    if (running()) {
        paintDot(painter);
    } else {
        const QRectF ring(
            mark.center() - QPointF(m_look.ring / 2, m_look.ring / 2), QSizeF(m_look.ring, m_look.ring));
        painter.setPen(QPen(m_theme.muted, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.setFont(labelFont());
    painter.setPen(m_theme.ink);
    painter.drawText(
        QPointF(left, top + label.ascent()), label.elidedText(m_build.label, Qt::ElideRight, room));

    painter.setFont(detailFont());
    painter.setPen(m_theme.muted);
    const qreal afterWidth = steadyWidth(detailFont(), after);
    m_clockWidth = afterWidth;
    const QString deck
        = small.elidedText(m_build.deckName, Qt::ElideRight, std::max<qreal>(0, room - afterWidth - 4));
    painter.drawText(QPointF(left, baseline), deck);
    const qreal deckWidth = small.horizontalAdvance(deck);
    m_clockLeft = left + deckWidth + (deck.isEmpty() ? 0 : 4);
    drawSteadyDigits(painter, detailFont(), QPointF(m_clockLeft, baseline), after, true);
}

} // namespace qh
