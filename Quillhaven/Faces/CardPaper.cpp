/*
 * Paints a card's paper in two passes around its face. paintBehind draws the sheet (fill, sheen,
 * band, grain, and a copper glow or branch crown) and the folded stack. paintOver draws the marks:
 * count, outline, inner lines, badge, brackets and fold flap. Each pass first tries an image made
 * once, kept in process-wide caches keyed by everything that alters its pixels, and laid on whole
 * device pixels. It falls back to vectors when the painter turns or shears or the image can't be
 * made; marks are kept only with keptMarks. paintShadows draws the shadows separately, and
 * coversWhole gives the opaque areas.
 */
#include "Faces/CardPaper.h"

#include "Design/Brand/Brand.h"
#include "Design/Paint/GrainTexture.h"
#include "Design/Paint/MarkPath.h"
#include "Design/Paint/PaintLayer.h"
#include "Design/Paint/SmoothRect.h"
#include "Design/Paint/SoftShadow.h"
#include "Faces/CardShape.h"
#include "Faces/SuitBadge.h"

#include <QCache>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace qh {

namespace {

double byDarkness(const DeckTheme& theme, double dark, double light)
{
    // Picks one of two values by whether the theme is dark.
    return theme.isDark ? dark : light;
}

Suit suitOf(const FaceData& data)
{
    return Suit::of(data.kind, data.origin, data.decided, data.groundRule, data.setAside);
}

} // namespace

QColor CardPaper::branchColor() const
{
    // A card on a branch takes that branch's colour; off-branch, the root is copper and any other
    // card is faded ink.
    if (data.branch >= 0)
        return theme.branch(data.branch);
    return data.origin == CardOrigin::Root ? Brand::copper : MarkPath::faded(theme.ink, 0.75);
}

QColor CardPaper::strokeColor() const
{
    // Selected wins over focused. Plain non-root, non-rule cards use the theme's stroke; the root
    // and ground rules use a faint ink.
    if (selected)
        return MarkPath::faded(theme.ink, byDarkness(theme, 0.42, 0.5));
    if (focused)
        return MarkPath::faded(theme.ink, byDarkness(theme, 0.32, 0.26));
    if (data.origin != CardOrigin::Root && !data.groundRule)
        return theme.cardStroke;
    return MarkPath::faded(theme.ink, 0.22);
}

double CardPaper::strokeWidth() const
{
    // Widths follow the same order as the colours: 1.3, 1.1, 0.8, then 1.1 for the root and ground
    // rules.
    if (selected)
        return 1.3;
    if (focused)
        return 1.1;
    if (data.origin != CardOrigin::Root && !data.groundRule)
        return 0.8;
    return 1.1;
}

QColor CardPaper::suitColor(Suit suit) const
{
    // Bridge, set-aside and rule suits have fixed colours; every other suit takes the branch
    // colour.
    switch (suit) {
    case Suit::Bridge:
        return Brand::copper;
    case Suit::SetAside:
        return theme.muted;
    case Suit::Rule:
        return MarkPath::faded(theme.ink, 0.85);
    default:
        return branchColor();
    }
}

bool CardPaper::showsBadge() const
{
    // While streaming, every kind but Idea shows a badge, whatever its origin; otherwise every
    // card but the root does.
    if (data.streaming)
        return data.kind != CardKind::Idea;
    return data.origin != CardOrigin::Root;
}

bool CardPaper::showsBrackets() const
{
    // Brackets frame only a constraint still open, neither decided nor a ground rule.
    return data.kind == CardKind::Constraint && !data.decided && !data.groundRule;
}

QPointF CardPaper::badgeAt(const QRectF& frame) const
{
    // The badge sits 14 points in from the top and right, times the mark scale, and a fold over 1
    // pushes it further left. With scale 1 and fold 20, its right edge is 14 + 13 = 27 points from
    // the frame's right.
    const double size = SuitBadge::side * markScale;
    const double right = 14 * markScale + (fold > 1 ? 0.65 * fold : 0);
    return { frame.right() - right - size, frame.top() + 14 * markScale };
}

QList<CardPaper::Shadow> CardPaper::shadows() const
{
    const double lift = paperLift();
    // A tight contact shadow and a wide soft one, both deeper with lift. At lift 0 and shadow
    // strength 1, the first has alpha 0.07, blur 0.6 and offset 0.8; the second has alpha 0.1,
    // blur 14 and offset 12.
    QList<Shadow> list {
        { MarkPath::faded(theme.shadow, 0.04 * lift + 0.07 * theme.shadowStrength), 0.6 + lift,
            QPointF(0, 0.8 + lift) },
        { MarkPath::faded(theme.shadow, (0.1 * lift + 0.1) * theme.shadowStrength), 16 * lift + 14,
            QPointF(0, 14 * lift + 12) },
    };
    // Focus adds a branch-coloured glow, except on the root.
    if (focused && data.origin != CardOrigin::Root)
        list.append({ MarkPath::faded(branchColor(), byDarkness(theme, 0.45, 0.32)), 22, QPointF(0, 6) });
    return list;
}

void CardPaper::paintShadows(QPainter& painter, const QRectF& frame) const
{
    const QPainterPath shape = CardShape { theme.radius, fold }.path(frame);
    for (const Shadow& shadow : shadows())
        SoftShadow::paint(painter, shape, shadow.color, shadow.blur, shadow.offset);
}

namespace {

// The paper itself: fill, sheen, band, grain and the crown or glow, inside the shape.
void paintSheet(const CardPaper& paper, QPainter& painter, const QRectF& frame)
{
    const QPainterPath shape = CardShape { paper.theme.radius, paper.fold }.path(frame);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Every fill after this stays inside the rounded and folded outline, so the plain rectangles
    // below take the card's shape.
    painter.setClipPath(shape, Qt::IntersectClip);
    // User cards have their own fill.
    painter.fillPath(shape, paper.data.origin == CardOrigin::User ? paper.theme.cardUser : paper.theme.card);

    // A vertical sheen: white at the top, clear by the middle, a shadow tint at the bottom; dark
    // themes keep the white far fainter.
    QLinearGradient sheen(frame.topLeft(), frame.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, int(255 * byDarkness(paper.theme, 0.035, 0.38))));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
    sheen.setColorAt(1, MarkPath::faded(paper.theme.shadow, byDarkness(paper.theme, 0.1, 0.035)));
    painter.fillRect(frame, sheen);

    const QColor branch = paper.branchColor();
    // Band themes tint the whole sheet, but only for a card on a branch.
    if (paper.theme.edge == BranchEdge::Band && paper.data.branch >= 0)
        painter.fillRect(frame, MarkPath::faded(branch, byDarkness(paper.theme, 0.1, 0.075)));
    // The print theme has no grain.
    if (paper.theme.id != ThemeID::Print)
        GrainTexture::overlay(
            painter, frame, byDarkness(paper.theme, 0.7, 0.55) * paper.theme.grain, paper.theme.isDark);

    // The root gets a copper glow from its top-left corner; every other card gets a crown that
    // fades down from the top in its branch colour.
    if (paper.data.origin == CardOrigin::Root) {
        QRadialGradient glow(frame.topLeft(), 320);
        glow.setColorAt(0, MarkPath::faded(Brand::copperHi, 0.28));
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(frame, glow);
    } else {
        // The crown deepens by 0.08 under hover or focus. Its height is 96 points times the mark
        // scale capped at 1.6, so at most 153.6.
        const double top = byDarkness(paper.theme, 0.24, 0.2) + (paper.hovering || paper.focused ? 0.08 : 0);
        const double height = 96 * std::min(paper.markScale, 1.6);
        QLinearGradient crown(frame.topLeft(), QPointF(frame.left(), frame.top() + height));
        crown.setColorAt(0, MarkPath::faded(branch, top));
        crown.setColorAt(1, MarkPath::faded(branch, 0));
        painter.fillRect(QRectF(frame.left(), frame.top(), frame.width(), height), crown);
        const double strip = (paper.theme.edge == BranchEdge::Band ? 6 : 4) * paper.markScale;
        painter.fillRect(QRectF(frame.left(), frame.top(), frame.width(), strip),
            MarkPath::faded(branch, paper.data.branch < 0 ? 0.4 : 0.95));
        if (paper.data.deep)
            painter.fillRect(QRectF(frame.left(), frame.top() + strip + 2 * paper.markScale, frame.width(),
                                 1.2 * paper.markScale),
                MarkPath::faded(branch, 0.55));
    }
    painter.restore();
}

// The folded sheets under a collapsed card.
void paintStack(const CardPaper& paper, QPainter& painter, const QRectF& frame)
{
    // Two sheets, first 10 and then 5 points down and right; the farther one is painted first so
    // that the nearer one overlaps it.
    if (paper.data.foldedCount >= 1) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        for (int index : { 2, 1 }) {
            const QRectF sheet = frame.translated(5 * index, 5 * index);
            const QPainterPath path = SmoothRect::path(sheet, paper.theme.radius);
            SoftShadow::paint(painter, path,
                MarkPath::faded(paper.theme.shadow, 0.05 * paper.theme.shadowStrength), 2, QPointF(0, 1));
            painter.fillPath(path, paper.theme.card);
            painter.setPen(MarkPath::pen(paper.theme.cardStroke, 0.8));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }
        painter.restore();
    }
}

// What changes the pixels of both kept images of a paper, the sheet and the marks: the
// theme, the card's kind and corner, the marks' scale, the frame's size and the scale.
struct KeptPaperKey {
    int theme = 0;
    bool dark = false;
    int origin = 0;
    QRgb card = 0;
    QRgb shadow = 0;
    double radius = 0;
    double fold = 0;
    double markScale = 1;
    // The frame's size, since each image is made for one size.
    QSizeF size;
    // Device pixels per point, as plainScale finds them.
    double scale = 1;
    bool operator==(const KeptPaperKey&) const = default;

    static KeptPaperKey of(const CardPaper& paper, QSizeF size, double scale)
    {
        const DeckTheme& theme = paper.theme;
        return { int(theme.id), theme.isDark, int(paper.data.origin), theme.card.rgba(), theme.shadow.rgba(),
            theme.radius, paper.fold, paper.markScale, size, scale };
    }

    friend size_t qHash(const KeptPaperKey& key, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, key.theme, key.dark, key.origin, key.card, key.shadow, key.radius, key.fold,
            key.markScale, key.size.width(), key.size.height(), key.scale);
    }
};

// Everything that changes the pixels of a card's paper (paintSheet) at a scale.
struct PaperSheetKey {
    KeptPaperKey paper;
    QRgb cardUser = 0;
    QRgb branch = 0;
    // Kept apart from the colour: the band is painted only for a card on a branch, while
    // branchColor gives a colour either way.
    bool branched = false;
    bool deep = false;
    // Hover or focus, which deepens the crown.
    bool lit = false;
    double grain = 0;
    bool operator==(const PaperSheetKey&) const = default;

    friend size_t qHash(const PaperSheetKey& key, size_t seed = 0) noexcept
    {
        return qHashMulti(
            seed, key.paper, key.cardUser, key.branch, key.branched, key.deep, key.lit, key.grain);
    }
};

// Everything that changes the pixels of the marks over a face (paintMarks) at a scale.
struct MarksKey {
    KeptPaperKey paper;
    QRgb ink = 0;
    QRgb cardStroke = 0;
    QRgb canvas = 0;
    double shadowStrength = 0;
    QRgb stroke = 0;
    double strokeWidth = 0;
    int suit = -1; // none: no badge
    QRgb suitColor = 0;
    bool brackets = false;
    int folded = 0;
    // The folded count's capsule colour, 0 when no count is shown.
    QRgb foldedInk = 0;
    bool operator==(const MarksKey&) const = default;

    friend size_t qHash(const MarksKey& key, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, key.paper, key.ink, key.cardStroke, key.canvas, key.shadowStrength,
            key.stroke, key.strokeWidth, key.suit, key.suitColor, key.brackets, key.folded, key.foldedInk);
    }
};

// Papers made, by their size in bytes, shared by every thread: the cards of a table come
// in few sizes and looks.
struct PaperSheets {
    // Guards both caches; it is held only for lookups and inserts, never while painting.
    QMutex mutex;
    // Each cache costs its images by their bytes and holds up to 48 MiB, dropping the least
    // recently used images beyond that.
    QCache<PaperSheetKey, QImage> images { 48 * 1024 * 1024 };
    QCache<MarksKey, QImage> marks { 48 * 1024 * 1024 };

    static PaperSheets& shared()
    {
        // Made once, on first use, and kept for the program's life.
        static PaperSheets sheets;
        return sheets;
    }
};

// The painter's device pixels a point when it only scales (the same both ways) and
// moves, on a device of one pixel a pixel; none otherwise.
std::optional<double> plainScale(const QPainter& painter)
{
    const QTransform device = painter.deviceTransform();
    // Rejects any rotation, shear or projection, a non-positive scale, and unequal scales across
    // and down.
    if (device.type() > QTransform::TxScale || device.m11() <= 0
        || !qFuzzyCompare(device.m11(), device.m22()))
        return std::nullopt;
    // A missing device, or one whose pixel ratio isn't 1, gives none as well.
    if (!painter.device() || painter.device()->devicePixelRatio() != 1)
        return std::nullopt;
    // A painter scaled by 2 and moved, on an image of ratio 1, gives 2.
    return device.m11();
}

// Lays the image kept under `key` with the frame's corner on the nearest whole device
// pixel, so that where it lands doesn't depend on where the painting began. A missing
// image is painted once by `paint` for the frame's size at `scale`, with `margin` whole
// pixels around it. False when it can't be made.
template<typename Key>
bool layKept(QPainter& painter, QCache<Key, QImage>& cache, const Key& key, const QRectF& frame, double scale,
    int margin, const std::function<void(QPainter&, const QRectF&)>& paint)
{
    QMutex& mutex = PaperSheets::shared().mutex;
    QImage image;
    {
        QMutexLocker lock(&mutex);
        // The QImage is copied under the lock as a shared copy, so drawing happens after the lock
        // is released.
        if (const QImage* found = cache.object(key))
            image = *found;
    }
    if (image.isNull()) {
        // Rounded up to whole pixels, with the margin on each side: a 200 × 236 frame at scale 2
        // with margin 3 makes 406 × 478 pixels.
        const QSize pixels(int(std::ceil(frame.width() * scale)) + 2 * margin,
            int(std::ceil(frame.height() * scale)) + 2 * margin);
        image = PaintLayer::makeSmooth(pixels, [&](QPainter& made) {
            // Moved in pixels before scaling, so the margin is whole pixels; the frame is then
            // painted at the origin in points.
            made.translate(margin, margin);
            made.scale(scale, scale);
            paint(made, QRectF(QPointF(), frame.size()));
        });
        // The caller then paints in vectors.
        if (image.isNull())
            return false;
        QMutexLocker lock(&mutex);
        // The cache owns the new copy; its cost is the image's bytes, at least 1.
        cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    }
    const QTransform device = painter.deviceTransform();
    const QPointF at = device.map(frame.topLeft());
    // What the painter adds after its own transform (a widget's offset, say) stays.
    const QTransform after = painter.worldTransform().inverted() * device;
    painter.save();
    // The device transform becomes a plain move, because composing with the inverse of after
    // cancels what the painter adds. The move goes to the frame corner's device position, rounded
    // to a whole pixel, less the margin: at 10.4 with margin 3, the image's corner lands on pixel
    // 7.
    painter.setWorldTransform(
        QTransform::fromTranslate(std::floor(at.x() + 0.5) - margin, std::floor(at.y() + 0.5) - margin)
        * after.inverted());
    // Drawn at its own size, one image pixel to one device pixel.
    painter.drawImage(QPointF(), image);
    painter.restore();
    return true;
}

// The paper from an image made once for its look, size and scale; false when the painter
// turns or shears.
bool paintKeptSheet(const CardPaper& paper, QPainter& painter, const QRectF& frame)
{
    const std::optional<double> scale = plainScale(painter);
    // A turning or shearing painter, or an empty frame, keeps no image.
    if (!scale || frame.isEmpty())
        return false;
    // Beyond the shared key, the sheet key adds what paintSheet reads: the user fill, the branch
    // colour and whether there is a branch, depth, hover or focus, and grain.
    const PaperSheetKey key { KeptPaperKey::of(paper, frame.size(), *scale), paper.theme.cardUser.rgba(),
        paper.branchColor().rgba(), paper.data.branch >= 0, paper.data.deep, paper.hovering || paper.focused,
        paper.theme.grain };
    return layKept(painter, PaperSheets::shared().images, key, frame, *scale, 0,
        [&](QPainter& made, const QRectF& at) { paintSheet(paper, made, at); });
}

} // namespace

QList<QRectF> CardPaper::coversWhole(
    const QRectF& frame, const DeckTheme& theme, CardOrigin origin, double fold)
{
    // Only an opaque fill covers what lies under it.
    const QColor fill = origin == CardOrigin::User ? theme.cardUser : theme.card;
    // The rounded or folded corners, and a point for the outline's antialiasing.
    const double corner = std::max(theme.radius, fold) + 1;
    // A translucent fill, or a frame no wider or taller than two corners, gives an empty list.
    if (fill.alpha() != 255 || frame.width() <= 2 * corner || frame.height() <= 2 * corner)
        return {};
    // A full-width middle band inset 1 point at the sides, with top and bottom bands between the
    // corners. A 200 × 236 frame at the origin with radius 12 and no fold gives corner 13, a
    // middle of x 1–199 by y 13–223, and bands of x 13–187 by y 1–13 and y 223–235.
    const QRectF middle = frame.adjusted(1, corner, -1, -corner);
    return { middle,
        QRectF(
            QPointF(frame.left() + corner, frame.top() + 1), QPointF(frame.right() - corner, middle.top())),
        QRectF(QPointF(frame.left() + corner, middle.bottom()),
            QPointF(frame.right() - corner, frame.bottom() - 1)) };
}

void CardPaper::paintBehind(QPainter& painter, const QRectF& frame) const
{
    // The sheet comes from the kept image when it can; the folded stack is painted in vectors
    // every time.
    if (!paintKeptSheet(*this, painter, frame))
        paintSheet(*this, painter, frame);
    paintStack(*this, painter, frame);
}

namespace {

// The marks over the face, drawn in vectors.
void paintMarks(const CardPaper& paper, QPainter& painter, const QRectF& frame)
{
    const DeckTheme& theme = paper.theme;
    const FaceData& data = paper.data;
    const double fold = paper.fold;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const CardShape shape { theme.radius, fold };

    // The folded count sits in a capsule at the bottom-right corner, reaching 9 points past the
    // frame; its size is the text plus 12 across and 5 down.
    if (data.foldedCount >= 1) {
        const QString text = QStringLiteral("+") + QString::number(data.foldedCount);
        QFont font = Brand::text(10.5, FontWeight::Semibold, false);
        font.setStyleHint(QFont::AnyStyle);
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(text) + 12, metrics.height() + 5);
        const QRectF capsule(frame.right() + 9 - size.width(), frame.bottom() + 9 - size.height(),
            size.width(), size.height());
        painter.setPen(Qt::NoPen);
        // Off-branch the capsule is faded ink; otherwise it takes the branch's text colour.
        painter.setBrush(data.branch < 0 ? MarkPath::faded(theme.ink, 0.7) : theme.branchText(data.branch));
        painter.drawRoundedRect(capsule, size.height() / 2, size.height() / 2);
        painter.setFont(font);
        painter.setPen(theme.isDark ? Brand::night : Brand::cream);
        painter.drawText(capsule, Qt::AlignCenter, text);
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(MarkPath::pen(paper.strokeColor(), paper.strokeWidth()));
    // The outline takes the colour and width chosen by selection, focus and origin.
    painter.drawPath(shape.path(frame));

    // Light themes get a white highlight along the inner top edge, fading out over its top 6%.
    if (!theme.isDark) {
        const QRectF inner = frame.adjusted(0.8, 0.8, -0.8, -0.8);
        QLinearGradient sheen(
            inner.center().x(), inner.top(), inner.center().x(), inner.top() + 0.06 * inner.height());
        sheen.setColorAt(0, QColor(255, 255, 255, int(255 * 0.85)));
        sheen.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setPen(QPen(QBrush(sheen), 1.2));
        painter.drawPath(shape.path(inner));
    }
    // The root has an inner copper ring 6 points in, its radius 5 smaller but at least 1.
    if (data.origin == CardOrigin::Root) {
        painter.setPen(MarkPath::pen(MarkPath::faded(Brand::copperHi, 0.55), 1));
        painter.drawPath(SmoothRect::path(frame.adjusted(6, 6, -6, -6), std::max(theme.radius - 5, 1.0)));
    }
    if (data.origin == CardOrigin::Bridge) {
        painter.setPen(MarkPath::pen(MarkPath::faded(theme.ink, 0.22), 0.8));
        painter.drawPath(CardShape { std::max(theme.radius - 3, 1.0), std::max(fold - 3, 0.0) }.path(
            frame.adjusted(3.5, 3.5, -3.5, -3.5)));
    }
    if (paper.showsBadge()) {
        const Suit suit = suitOf(data);
        // The badge's ground is the canvas on dark themes and cream on light ones.
        SuitBadge { suit, paper.suitColor(suit), theme.isDark ? theme.canvas : Brand::cream, paper.markScale }
            .paint(painter, paper.badgeAt(frame));
    }
    if (paper.showsBrackets()) {
        painter.setPen(
            MarkPath::pen(MarkPath::faded(theme.ink, byDarkness(theme, 0.36, 0.28)), 1.1, Qt::SquareCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Brackets::path(frame.adjusted(7, 7, -7, -7)));
    }

    const QPainterPath flap = FoldFlap { fold }.path(frame);
    // The flap path is empty when the card has no fold, leaving nothing to draw.
    if (!flap.isEmpty()) {
        SoftShadow::paint(
            painter, flap, MarkPath::faded(theme.shadow, 0.18 * theme.shadowStrength), 1.5, QPointF(-1, 1));
        QLinearGradient fill(frame.bottomLeft(), frame.topRight());
        // Dark themes fade from the card colour to a faint white; light themes use a fixed
        // two-colour gradient.
        if (theme.isDark) {
            fill.setColorAt(0, MarkPath::faded(theme.card, 0.9));
            fill.setColorAt(1, QColor(255, 255, 255, int(255 * 0.1)));
        } else {
            fill.setColorAt(0, QColor(230, 216, 195));
            fill.setColorAt(1, QColor(255, 248, 238));
        }
        painter.fillPath(flap, fill);
        painter.setPen(MarkPath::pen(theme.cardStroke, 0.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(flap);
    }
    painter.restore();
}

// The marks over the face from an image made once for their look, size and scale, its
// frame corner on the paper's whole device pixel; false when the painter turns or shears.
bool paintKeptMarks(const CardPaper& paper, QPainter& painter, const QRectF& frame)
{
    const std::optional<double> scale = plainScale(painter);
    if (!scale || frame.isEmpty())
        return false;
    const DeckTheme& theme = paper.theme;
    // The suit enters the key only when a badge is shown, and -1 stands for none.
    const std::optional<Suit> suit = paper.showsBadge() ? std::optional(suitOf(paper.data)) : std::nullopt;
    const MarksKey key { KeptPaperKey::of(paper, frame.size(), *scale), theme.ink.rgba(),
        theme.cardStroke.rgba(), theme.canvas.rgba(), theme.shadowStrength, paper.strokeColor().rgba(),
        paper.strokeWidth(), suit ? int(Suit::Value(*suit)) : -1, suit ? paper.suitColor(*suit).rgba() : 0,
        paper.showsBrackets(), paper.data.foldedCount,
        paper.data.foldedCount >= 1
            ? (paper.data.branch < 0 ? MarkPath::faded(theme.ink, 0.7) : theme.branchText(paper.data.branch))
                  .rgba()
            : 0 };
    // The marks reach past the frame (the folded count, the outline's outer half): the
    // image holds the paper's whole reach, a whole number of pixels on each side.
    const int margin = int(std::ceil(CardPaper::reach * *scale));
    return layKept(painter, PaperSheets::shared().marks, key, frame, *scale, margin,
        [&](QPainter& made, const QRectF& at) { paintMarks(paper, made, at); });
}

} // namespace

void CardPaper::paintOver(QPainter& painter, const QRectF& frame) const
{
    // Without keptMarks, or when no kept image can be laid, the marks are painted in vectors.
    if (!keptMarks || !paintKeptMarks(*this, painter, frame))
        paintMarks(*this, painter, frame);
}

} // namespace qh
