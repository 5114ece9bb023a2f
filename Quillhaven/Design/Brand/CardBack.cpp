#include "Design/Brand/CardBack.h"

#include "Design/Brand/Brand.h"
#include "Design/Brand/LogoMark.h"
#include "Design/Motion/MotionLoop.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace qh {

namespace {

constexpr double shadowBlur = 10;
constexpr QPointF shadowOffset { 0, 4 };
constexpr double columnSpacing = 12;
constexpr QSizeF medallion { 66, 58 }; // the 30-point logo padded 18 across and 14 down
constexpr double medallionLogoSide = 30;
constexpr double ringGap = 4;
constexpr double restingOpacity = 0.72;
constexpr double breathSeconds = 1.1; // one way; the pulse reverses each time

QRectF insetBy(const QRectF& r, double by)
{
    return r.adjusted(by, by, -by, -by);
}

// An inner radius that follows the card's corner but never vanishes.
double innerRadius(double radius, double less)
{
    return std::max(radius - less, 1.0);
}

// Two families of 45° diagonals 9 points apart along the top edge, crossing into a
// diamond lattice over the whole surface.
QPainterPath hatch(const QRectF& surface)
{
    QPainterPath path;
    const double w = surface.width();
    const double h = surface.height();
    const QPointF o = surface.topLeft();
    for (double x = -h; x < w; x += 9) {
        path.moveTo(o + QPointF(x, 0));
        path.lineTo(o + QPointF(x + h, h));
        path.moveTo(o + QPointF(x + h, 0));
        path.lineTo(o + QPointF(x, h));
    }
    return path;
}

// Strokes the hatch once, so its crossings are not inked twice. Qt strokes a see-through
// pen over a self-crossing path by filling the outline of the whole stroke, which takes
// a tenth of a second for this lattice; so the lattice is stroked solid into a layer on
// the device's pixel grid, its coverage tinted with the faint ink, and the layer laid on.
void paintHatch(
    QPainter& painter, const QRectF& surface, const QPainterPath& clip, const QColor& ink, double opacity)
{
    const QTransform device = painter.deviceTransform();
    // Only the part on the device: a painter zoomed far in would otherwise ask for a vast layer.
    const qreal ratio = painter.device()->devicePixelRatio();
    const QRect onDevice(QPoint(), (QSizeF(painter.window().size()) * ratio).toSize());
    const QRect pixels = device.mapRect(surface).toAlignedRect() & onDevice;
    if (pixels.isEmpty())
        return;
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter inLayer(&layer);
        inLayer.setRenderHint(QPainter::Antialiasing);
        inLayer.setTransform(device * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        inLayer.setClipPath(clip);
        inLayer.strokePath(hatch(surface), MarkPath::pen(Qt::black, 0.6));
        // Tint the coverage: painter opacity would be rounded too coarsely at a few percent.
        inLayer.resetTransform();
        inLayer.setClipping(false);
        inLayer.setCompositionMode(QPainter::CompositionMode_SourceIn);
        inLayer.fillRect(layer.rect(), MarkPath::faded(ink, opacity));
    }
    // Without a world transform the painter still scales by the device's pixel ratio.
    layer.setDevicePixelRatio(ratio);
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(pixels.topLeft()) / ratio, layer);
    painter.restore();
}

// A line or lines of text, centred, on a capsule of the back's paper.
struct Capsule {
    QString text;
    QFont font;
    QSizeF padding;
    double wrapWidth; // the width lines are broken at
    QSizeF size;

    Capsule(QString text, QFont font, QSizeF padding, double maxWidth)
        : text(std::move(text))
        , font(std::move(font))
        , padding(padding)
        , wrapWidth(std::max(maxWidth - 2 * padding.width(), 1.0))
    {
        const QRectF bounds = QFontMetricsF(this->font)
                                  .boundingRect(QRectF(0, 0, wrapWidth, 1e6),
                                      Qt::AlignHCenter | Qt::TextWordWrap, this->text);
        size = QSizeF(bounds.width() + 2 * padding.width(), bounds.height() + 2 * padding.height());
    }

    void paint(QPainter& painter, QPointF topLeft, const DeckTheme& theme) const
    {
        const QRectF frame(topLeft, size);
        painter.fillPath(SmoothRect::path(frame, size.height() / 2), theme.card);
        painter.setFont(font);
        painter.setPen(theme.muted);
        const QRectF lines(frame.center().x() - wrapWidth / 2, frame.top() + padding.height(), wrapWidth,
            size.height() - 2 * padding.height());
        painter.drawText(lines, Qt::AlignHCenter | Qt::TextWordWrap, text);
    }
};

void paintMedallion(QPainter& painter, const QRectF& oval, const DeckTheme& theme)
{
    QPainterPath ellipse;
    ellipse.addEllipse(oval);
    painter.fillPath(ellipse, theme.card);
    // On dark paper the mark is drawn on dark grounds, its outlines in the paper colour:
    // the theme's ink, as everywhere else the logo sits on a dark theme.
    LogoMark logo { theme.isDark ? LogoMark::Style::OnDark : LogoMark::Style::Color, theme.ink,
        theme.isDark ? theme.ink : theme.card, Brand::copper, 1 };
    logo.paint(painter, MarkPath::centredSquare(oval, medallionLogoSide));
    painter.strokePath(ellipse, MarkPath::pen(MarkPath::faded(theme.ink, 0.14), 0.8));
    QPainterPath ring;
    ring.addEllipse(insetBy(oval, -ringGap));
    painter.strokePath(ring, MarkPath::pen(MarkPath::faded(theme.ink, 0.07), 0.6));
}

} // namespace

void CardBack::paint(QPainter& painter, const QRectF& rect) const
{
    if (rect.isEmpty())
        return;
    const double radius = theme.radius;
    const QPainterPath paper = SmoothRect::path(rect, radius);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    SoftShadow::paint(
        painter, paper, MarkPath::faded(theme.shadow, theme.shadowStrength * 0.06), shadowBlur, shadowOffset);
    painter.fillPath(paper, theme.card);

    const QRectF surface = insetBy(rect, 10);
    const QPainterPath inner = SmoothRect::path(surface, innerRadius(radius, 5));
    paintHatch(painter, surface, inner, theme.ink, hatchOpacity(theme.isDark));

    painter.strokePath(SmoothRect::path(insetBy(rect, 6), innerRadius(radius, 3)),
        MarkPath::pen(MarkPath::faded(theme.ink, 0.14), 0.8));
    painter.strokePath(inner, MarkPath::pen(MarkPath::faded(theme.ink, 0.08), 0.6));

    // The centre column: medallion, label, note, 12 points apart, centred as a whole.
    std::optional<Capsule> labelCapsule;
    if (!label.isEmpty()) {
        FontSpec spec = theme.title;
        spec.size = 15;
        spec.weight = FontWeight::Regular;
        spec.italic = true;
        labelCapsule.emplace(label, spec.font(), QSizeF(26, 6), rect.width());
    }
    std::optional<Capsule> noteCapsule;
    if (note) {
        QFont font = Brand::text(9.5, FontWeight::Semibold, false);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        noteCapsule.emplace(note->toUpper(), font, QSizeF(10, 4), rect.width());
    }
    double height = medallion.height();
    for (const auto* capsule : { &labelCapsule, &noteCapsule }) {
        if (*capsule)
            height += columnSpacing + (*capsule)->size.height();
    }
    double y = rect.center().y() - height / 2;
    paintMedallion(painter, QRectF(QPointF(rect.center().x() - medallion.width() / 2, y), medallion), theme);
    y += medallion.height() + columnSpacing;
    for (const auto* capsule : { &labelCapsule, &noteCapsule }) {
        if (!*capsule)
            continue;
        (*capsule)->paint(painter, QPointF(rect.center().x() - (*capsule)->size.width() / 2, y), theme);
        y += (*capsule)->size.height() + columnSpacing;
    }

    painter.strokePath(paper, MarkPath::pen(theme.cardStroke, 0.8));
    painter.restore();
}

QString CardBack::accessibleName() const
{
    if (label.isEmpty())
        return QCoreApplication::translate("CardBack", "A card is on its way");
    return QCoreApplication::translate("CardBack", "Dealing: ") + label;
}

QMarginsF CardBack::shadowMargins()
{
    // The blur fades out within three standard deviations (half the blur radius each).
    const double reach = 1.5 * shadowBlur;
    return { reach, reach - shadowOffset.y(), reach, reach + shadowOffset.y() };
}

double CardBack::breathingOpacity(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return restingOpacity;
    static const QEasingCurve easeInOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    const double phase = 2 * MotionLoop::phase(seconds, 2 * breathSeconds);
    const double progress = phase <= 1 ? phase : 2 - phase;
    return restingOpacity + (1 - restingOpacity) * easeInOut.valueForProgress(progress);
}

} // namespace qh
