/*
 * Implements the segmented picker. Each Segment is a press-feedback button that measures and
 * paints its title; the picker places them, paints the groove and the raised tile, and owns the
 * selection. The chosen title uses a bolder font, so a change of selection can change segment
 * widths; layOut is therefore rerun after each change. A click captures the tile's current
 * rectangle before changing the selection, then slides a SpringAnimation from there to the new
 * segment. markerRect reads the animation while it runs and the segment's geometry otherwise.
 */
#include "Controls/SoftSegmented.h"

#include "Controls/Groove.h"
#include "Controls/RaisedTile.h"
#include "Controls/SoftPressButton.h"
#include "Design/Brand/Brand.h"
#include "Design/Motion/SpringAnimation.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qh {

namespace {

struct Size {
    qreal text, across, down; // title size, horizontal and vertical inset
};

Size sizeOf(bool compact)
{
    // The compact picker uses an 11.5-point title with insets of 9 and 5; the regular one uses
    // 12.5 with 12 and 6.
    return compact ? Size { 11.5, 9, 5 } : Size { 12.5, 12, 6 };
}

} // namespace

// One segment: its title on the inset rectangle, shrinking a little while pressed. The
// picker paints the tile behind the chosen one.
class SoftSegmented::Segment : public SoftPressButton {
public:
    Segment(SoftSegmented* picker, int index)
        : SoftPressButton(picker)
        , m_picker(picker)
        , m_index(index)
    {
        setText(picker->m_options[index].title);
        // The tile behind follows the press; it is painted by the picker.
        connect(this, &QAbstractButton::pressed, picker, qOverload<>(&QWidget::update));
    }

    bool chosen() const { return m_picker->chosenIndex() == m_index; }

    // The measurement uses the font for the segment's current state, so the chosen segment reports
    // the width of its bolder title.
    QSize sizeHint() const override
    {
        const Size s = sizeOf(m_picker->m_compact);
        const QFontMetricsF metrics(m_picker->fontFor(chosen()));
        return { int(std::ceil(metrics.horizontalAdvance(text()) + 2 * s.across)),
            int(std::ceil(metrics.height() + 2 * s.down)) };
    }

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override
    {
        const bool on = chosen();
        const QFont font = m_picker->fontFor(on);
        const QFontMetricsF metrics(font);
        const Size s = sizeOf(m_picker->m_compact);
        const QRectF text = rect.adjusted(s.across, s.down, -s.across, -s.down);
        painter.setFont(font);
        painter.setPen(on ? m_picker->m_theme.ink : m_picker->m_theme.muted);
        // The title is elided only when it overruns the text rectangle by more than one point.
        painter.drawText(
            text, Qt::AlignCenter, metrics.elidedText(this->text(), Qt::ElideRight, text.width() + 1));
    }

private:
    SoftSegmented* m_picker;
    int m_index;
};

SoftSegmented::SoftSegmented(
    const SoftOptions& options, const DeckTheme& theme, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_options(options)
    , m_theme(theme)
    , m_compact(compact)
    , m_marker(new SpringAnimation(Spring(0.3, 0.82), this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each step of the slide repaints the picker, which draws the tile at the animation's current
    // rectangle.
    connect(m_marker, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    for (int i = 0; i < m_options.size(); ++i) {
        auto* segment = new Segment(this, i);
        // Each segment's index is captured, so a click reports which option it stands for.
        connect(segment, &QAbstractButton::clicked, this, [this, i] { clicked(i); });
        m_segments.append(segment);
    }
    layOut();
}

SoftSegmented::~SoftSegmented() = default;

QFont SoftSegmented::fontFor(bool chosen) const
{
    return Brand::text(sizeOf(m_compact).text, chosen ? FontWeight::Bold : FontWeight::Semibold, false);
}

int SoftSegmented::chosenIndex() const
{
    // The first option whose value equals the selection wins when values repeat. A selection no
    // option holds gives −1, and no tile is drawn.
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options[i].value == m_selection)
            return i;
    }
    return -1;
}

QRect SoftSegmented::segmentRect(int index) const
{
    // QList::value gives a null pointer for an index out of range, such as −1, so the result is
    // then an empty rectangle.
    return m_segments.value(index) ? m_segments[index]->geometry() : QRect();
}

QRectF SoftSegmented::markerRect() const
{
    const int index = chosenIndex();
    if (index < 0)
        return {};
    // While the slide runs the tile follows the animation; otherwise it sits on its segment's
    // current geometry and follows any relayout.
    if (markerMoving())
        return m_marker->currentValue().toRectF();
    return segmentRect(index);
}

bool SoftSegmented::markerMoving() const
{
    return m_marker->state() == QAbstractAnimation::Running;
}

QSize SoftSegmented::sizeHint() const
{
    int width = 0, height = 0;
    for (const Segment* segment : m_segments) {
        const QSize hint = segment->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
    }
    // Example: segments of 50, 60 and 40 wide give 150 + 2·2 = 154, plus 2·3 inset, for a width of
    // 160.
    width += spacing * std::max<int>(0, int(m_segments.size()) - 1);
    return { width + 2 * inset, height + 2 * inset };
}

void SoftSegmented::layOut()
{
    const QSize hint = sizeHint();
    // Segments of different heights are centred vertically in the tallest one's row.
    const int rowHeight = hint.height() - 2 * inset;
    int x = inset;
    for (Segment* segment : m_segments) {
        const QSize size = segment->sizeHint();
        segment->setGeometry(x, inset + (rowHeight - size.height()) / 2, size.width(), size.height());
        x += size.width() + spacing;
    }
    // The widths may have changed with the chosen title's weight, so the parent layout is told the
    // size hint moved.
    updateGeometry();
    update();
}

void SoftSegmented::resizeEvent(QResizeEvent*)
{
    // Segments are always placed at their ideal positions from the left, whatever size the picker
    // is given.
    layOut();
}

void SoftSegmented::setSelection(const QVariant& value)
{
    if (value == m_selection)
        return;
    // Stopping any slide makes the tile jump straight to the new segment.
    m_marker->stop();
    m_selection = value;
    layOut();
}

void SoftSegmented::setTheme(const DeckTheme& theme)
{
    m_theme = theme;
    update();
    for (Segment* segment : m_segments)
        segment->update();
}

void SoftSegmented::clicked(int index)
{
    // This is taken before the selection changes, so it is where the tile is now, mid-slide
    // included.
    const QRectF from = markerRect();
    m_selection = m_options[index].value;
    layOut(); // the titles take their new weights, and so their new widths
    const QRectF to = segmentRect(index);
    // There is no slide when no tile showed before or the tile is already in place. Clicking the
    // chosen segment therefore only reports it again.
    if (!from.isEmpty() && from != to) {
        m_marker->stop();
        m_marker->setStartValue(from);
        m_marker->setEndValue(to);
        m_marker->start();
    }
    // Reported on every click, even when the value did not change.
    Q_EMIT chosen(m_options[index].value);
}

void SoftSegmented::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Groove(m_theme, 10).paint(painter, rect());
    const int index = chosenIndex();
    const QRectF marker = markerRect();
    if (index < 0 || marker.isEmpty())
        return;
    // The tile shrinks with its segment while the segment is pressed.
    if (!markerMoving())
        m_segments[index]->pressStyle().apply(painter, marker);
    RaisedTile(m_theme, 7).paint(painter, marker);
}

} // namespace qh
