/*
 * Checks how far a card's paper paints beyond its frame, and which parts of it claim to be fully
 * opaque. A helper paints both the behind and over layers onto a transparent image that has a
 * margin on every side, then returns the first row holding any alpha. The first test sweeps
 * themes, card kinds, kept marks and scales, and requires that row to fall between the frame's top
 * and CardPaper::reachAbove(scale) above it. The second test paints only the behind layer and
 * requires every pixel wholly inside each coversWhole rectangle to be opaque. It also checks that
 * translucent or tiny papers report no such rectangles.
 */
#include "Faces/CardPaper.h"

#include "Design/Theme/DeckTheme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace qh {
namespace {

// The first row a paper's drawing (behind and over a face) changes on a clear image at
// `scale`, its frame's corner `corner` points in; -1 when it changes none.
int firstPaintedRow(const CardPaper& paper, const QSizeF& size, double scale, QPointF corner)
{
    // The image is the frame plus `corner` on each side, scaled and rounded up. For example, width
    // 300, corner.x 20 and scale 0.5 give ceil(340 × 0.5) = 170 pixels.
    QImage image(int(std::ceil((size.width() + 2 * corner.x()) * scale)),
        int(std::ceil((size.height() + 2 * corner.y()) * scale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scaling comes before translating, so `corner` is in card units and the frame's top-left
        // corner lands at corner × scale device pixels.
        painter.scale(scale, scale);
        painter.translate(corner);
        const QRectF frame(QPointF(), size);
        paper.paintBehind(painter, frame);
        paper.paintOver(painter, frame);
    }
    // The scan runs rows from the top down and returns at the first pixel with nonzero alpha, so
    // the result is the topmost row touched. Premultiplied ARGB32 lets each scan line be read
    // directly as QRgb values.
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0)
                return y;
    }
    return -1;
}

TEST(CardPaperReach, AboveTheFrameOnlyTheOutlineAndTheDogEarsShadowReach)
{
    // Every paper gets branch 1. Only origin, fold, folded count, kept marks and theme vary
    // between cases.
    const auto paperOf = [](CardOrigin origin, double fold, int folded, bool kept, const DeckTheme& theme) {
        CardPaper paper;
        paper.data.origin = origin;
        paper.data.branch = 1;
        paper.data.foldedCount = folded;
        paper.theme = theme;
        paper.fold = fold;
        paper.keptMarks = kept;
        return paper;
    };
    const struct {
        const char* name;
        CardOrigin origin;
        double fold;
        int folded;
    } cases[] = {
        { "the starting card", CardOrigin::Root, 0, 0 },
        { "an answer with its badge", CardOrigin::Ai, 0, 0 },
        { "a kept answer: the dog-ear and its shadow", CardOrigin::Ai, 15, 0 },
        { "a bridge, kept", CardOrigin::Bridge, 15, 0 },
        { "folded under, with its count", CardOrigin::Ai, 15, 12 },
    };
    // Each case is run in two themes: the light paper theme and Midnight made dark.
    for (const DeckTheme& theme : { DeckTheme::paperLight(), DeckTheme::make(ThemeID::Midnight, true) }) {
        for (const auto& c : cases) {
            for (const bool kept : { false, true }) {
                for (const double scale : { 0.1, 0.28, 0.5, 0.77, 1.0, 2.0, 3.0 }) {
                    SCOPED_TRACE(
                        testing::Message() << c.name << (kept ? ", kept marks" : "") << " at " << scale);
                    // A corner off the pixel grid, so the kept images' rounding shows.
                    const QPointF corner(CardPaper::reach + 0.37 / scale, CardPaper::reach + 0.61 / scale);
                    const int first = firstPaintedRow(
                        paperOf(c.origin, c.fold, c.folded, kept, theme), QSizeF(300, 220), scale, corner);
                    // Every case must paint something; otherwise the bounds below mean nothing.
                    ASSERT_GE(first, 0);
                    // The first row painted meets the reach above the frame.
                    EXPECT_GT(first + 1, (corner.y() - CardPaper::reachAbove(scale)) * scale);
                    // Nothing may start lower than the row holding the frame's top edge, so the
                    // outline itself reaches that edge.
                    EXPECT_LE(first, std::floor(corner.y() * scale));
                }
            }
        }
    }
}

TEST(CardPaperReach, WhatThePaperCoversWholeIsOpaqueInEveryThemeAndNothingWhereItLetsThrough)
{
    const QSizeF size(300, 180);
    for (const DeckTheme* theme : { &DeckTheme::paperLight(), &DeckTheme::paperDark(), &DeckTheme::midnight(),
             &DeckTheme::indexLight(), &DeckTheme::printDark(), &DeckTheme::playLight() }) {
        for (const CardOrigin origin : { CardOrigin::Root, CardOrigin::Ai, CardOrigin::User }) {
            for (const double fold : { 0.0, 15.0 }) {
                for (const double scale : { 0.28, 1.0, 2.0 }) {
                    SCOPED_TRACE(QStringLiteral("theme %1, origin %2, fold %3, scale %4")
                                     .arg(int(theme->id))
                                     .arg(int(origin))
                                     .arg(fold)
                                     .arg(scale)
                                     .toStdString());
                    CardPaper paper;
                    paper.data.origin = origin;
                    paper.data.branch = 1;
                    // The theme is rebuilt from its id and darkness, so the paper holds its own
                    // copy.
                    paper.theme = DeckTheme::make(theme->id, theme->isDark);
                    paper.fold = fold;
                    paper.keptMarks = true;
                    const QRectF frame(QPointF(), size);
                    // The image is exactly the frame with no margin, because only pixels inside
                    // the covered rectangles are checked.
                    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                        QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::transparent);
                    {
                        QPainter painter(&image);
                        painter.setRenderHint(QPainter::Antialiasing);
                        painter.setRenderHint(QPainter::SmoothPixmapTransform);
                        painter.scale(scale, scale);
                        paper.paintBehind(painter, frame);
                    }
                    const QList<QRectF> covered = paper.coversWhole(frame);
                    // Every one of these theme, origin, fold and scale combinations must report
                    // exactly three covered rectangles.
                    ASSERT_EQ(covered.size(), 3);
                    double area = 0;
                    // Only whole pixels are checked: rows and columns run from ceil(edge × scale)
                    // up to floor(edge × scale), which skips antialiased edge pixels. For example,
                    // a top of 14 at scale 0.28 gives 3.92, so checking starts at row 4.
                    for (const QRectF& rect : covered) {
                        area += rect.width() * rect.height();
                        // Every pixel wholly inside: opaque.
                        for (int y = int(std::ceil(rect.top() * scale));
                             y < int(std::floor(rect.bottom() * scale)); ++y)
                            for (int x = int(std::ceil(rect.left() * scale));
                                 x < int(std::floor(rect.right() * scale)); ++x)
                                ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << x << "," << y;
                    }
                    // The summed areas must exceed 80% of the frame, which for 300 × 180 means
                    // more than 43,200. Overlaps between rectangles would be counted twice.
                    EXPECT_GT(area, 0.8 * size.width() * size.height());
                }
            }
        }
    }
    // A paper that lets what lies beneath show through covers nothing whole.
    CardPaper glass;
    glass.theme = DeckTheme::paperLight();
    // A card colour with alpha 230 makes the paper translucent, so coversWhole must return
    // nothing.
    glass.theme.card.setAlpha(230);
    EXPECT_TRUE(glass.coversWhole(QRectF(0, 0, 300, 180)).isEmpty());
    // A User card is drawn with cardUser, so the theme is reset and that colour is made
    // translucent instead.
    glass.data.origin = CardOrigin::User;
    glass.theme = DeckTheme::paperLight();
    glass.theme.cardUser.setAlpha(230);
    EXPECT_TRUE(glass.coversWhole(QRectF(0, 0, 300, 180)).isEmpty());
    // Nor one too small to have any inside beyond its corners.
    CardPaper small;
    small.theme = DeckTheme::paperLight();
    // A 30 × 30 frame with the default theme must also report nothing covered.
    EXPECT_TRUE(small.coversWhole(QRectF(0, 0, 30, 30)).isEmpty());
}

} // namespace
} // namespace qh
