/*
 * Draws and drives the switch row: the label at the leading edge, the track at the trailing end,
 * and a knob whose spring value sets both its place and the track's colours. Every change of
 * checked state reaches follow() through toggled(). nextCheckState() raises m_flipping around the
 * base flip, so follow() springs the knob for a click and jumps it for a state set from outside.
 * Focus events feed the keyboard-focus tracker, which decides whether the track gets its copper
 * rim.
 */
#include "Controls/SoftToggle.h"

#include "Controls/AccessibleFactory.h"
#include "Controls/CreamKnob.h"
#include "Controls/PaperLayers.h"
#include "Controls/SoftToggleAccessible.h"
#include "Design/Brand/Brand.h"
#include "Design/Paint/PaintLayer.h"
#include "Design/Paint/SmoothRect.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

// The knob's shadow falls 1.2 down with a blur of 1.6; the row keeps room for it.
constexpr qreal knobShadowRoom = 2;

} // namespace

SoftToggle::SoftToggle(const QString& label, const DeckTheme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_theme(theme)
    , m_knob(this, flipSpring())
{
    // Registers SoftToggleAccessible as the accessible interface for SoftToggle widgets.
    AccessibleFactory::install<SoftToggle, SoftToggleAccessible>();
    setCheckable(true);
    // Tab focus only: a click does not take the keyboard focus, so the rim shows only when the row
    // is reached by keyboard.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // toggled() comes from inside setChecked(), for a click too (which skips
    // checkStateSet()).
    connect(this, &QAbstractButton::toggled, this, &SoftToggle::follow);
}

QFont SoftToggle::labelFont()
{
    return Brand::text(13, FontWeight::Medium, false);
}

void SoftToggle::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    updateGeometry();
    update();
}

void SoftToggle::setTheme(const DeckTheme& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    update();
}

QSize SoftToggle::sizeHint() const
{
    // Width is the 38-point switch plus, with a label, its rounded-up advance and the 10-point
    // gap: a label 41.3 wide gives 38 + 42 + 10 = 90. Height is the larger of 22 + 2 × 2 for the
    // knob's shadow and the text height.
    const QFontMetricsF metrics(labelFont());
    qreal width = switchSize.width();
    if (!m_label.isEmpty())
        width += std::ceil(metrics.horizontalAdvance(m_label)) + spacing;
    const qreal height = std::max(switchSize.height() + 2 * knobShadowRoom, std::ceil(metrics.height()));
    return { int(std::ceil(width)), int(std::ceil(height)) };
}

QRectF SoftToggle::switchRect() const
{
    // Right-aligned and centred on the height: in a 90 × 26 row the track is (52, 2, 38, 22).
    return QRectF(width() - switchSize.width(), (height() - switchSize.height()) / 2, switchSize.width(),
        switchSize.height());
}

void SoftToggle::nextCheckState()
{
    // The base class flips the state inside this call and toggled() fires synchronously, so
    // follow() runs while the flag is still up; setChecked() from outside never passes here.
    m_flipping = true;
    QAbstractButton::nextCheckState();
    m_flipping = false;
}

void SoftToggle::follow(bool on)
{
    if (m_flipping)
        m_knob.animateTo(on ? 1 : 0);
    else
        m_knob.jumpTo(on ? 1 : 0);
}

void SoftToggle::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The pointing-hand cursor only while the row can be clicked.
        if (isEnabled())
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
    QAbstractButton::changeEvent(event);
}

void SoftToggle::focusInEvent(QFocusEvent* event)
{
    // The tracker reads the focus event so that on() later tells whether to draw the rim; update()
    // repaints the track with or without it.
    m_keyboardFocus.follow(*event);
    update();
    QAbstractButton::focusInEvent(event);
}

void SoftToggle::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus.follow(*event);
    update();
    QAbstractButton::focusOutEvent(event);
}

void SoftToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintLayer::drawControl(painter, *this, [this](QPainter& p) { paintRow(p); });
}

void SoftToggle::paintRow(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = switchRect();
    if (!m_label.isEmpty()) {
        painter.setFont(labelFont());
        painter.setPen(m_theme.ink);
        // The label fills the row up to the gap before the track, on one line, vertically centred.
        const QRectF text(0, 0, track.left() - spacing, height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    }
    paintTrack(painter, track);
    // The knob is 22 − 2 × 2 = 18 square and travels 38 − 22 = 16: at 0 its left edge sits 2 into
    // the track, at 1 it sits 18 in, keeping the 2-point inset at the far end. A spring overshoot
    // to 1.05 carries it 0.8 further.
    const qreal side = track.height() - 2 * knobInset;
    const qreal travel = track.width() - track.height();
    CreamKnob { 0.12, 0.22, 1.6 }.paint(painter,
        QRectF(track.left() + knobInset + travel * m_knob.value(), track.top() + knobInset, side, side));
}

void SoftToggle::paintTrack(QPainter& painter, const QRectF& track) const
{
    // Colours follow the knob, held within the two ends while it overshoots.
    const qreal on = std::clamp(m_knob.value(), 0.0, 1.0);
    const QPainterPath shape = SmoothRect::path(track, track.height() / 2);
    const QColor offFill
        = m_theme.isDark ? QColor::fromRgbF(0, 0, 0, 0.32f) : PaperLayers::faded(m_theme.shadow, 0.11);
    // The off fill fades out as the copper gradient fades in; at on = 0.5 each is drawn at half
    // strength, and a fill is skipped at the end where its weight is zero.
    if (on < 1)
        painter.fillPath(shape, PaperLayers::faded(offFill, 1 - on));
    if (on > 0)
        painter.fillPath(shape,
            PaperLayers::topDown(
                track, PaperLayers::faded(Brand::copperHi, on), PaperLayers::faded(Brand::copper, on)));
    const qreal offShade = m_theme.isDark ? 0.5 : 0.18;
    // The inner shadow eases from the off strength to 0.22: on dark paper at on = 0.5 it is 0.5 +
    // (0.22 − 0.5) × 0.5 = 0.36.
    const qreal shade = offShade + (0.22 - offShade) * on;
    PaperLayers::innerShadow(painter, shape, QColor::fromRgbF(0, 0, 0, float(shade)), 1.5, { 0, 1 });
    // Past halfway the rim turns to the deeper copper so that it stands out against the copper
    // track.
    if (m_keyboardFocus.on())
        PaperLayers::rim(
            painter, track, track.height() / 2, 1.2, on > 0.5 ? Brand::copperDeep : Brand::copper);
}

} // namespace qh
