#include "Faces/CardPaper.h"

#include "Design/Theme/DeckTheme.h"
#include "Model/Card.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qh {
namespace {

struct Difference {
    int largest = 0; // the largest difference of a channel
    int pixels = 0; // pixels differing by more than 6
};

Difference between(const QImage& a, const QImage& b)
{
    Difference result;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)) });
            result.largest = std::max(result.largest, most);
            result.pixels += most > 6;
        }
    }
    return result;
}

// The paper behind a card painted at `sx` × `sy` device pixels a point onto the table.
QImage paperAt(const CardPaper& paper, const DeckTheme& theme, double sx, double sy)
{
    QImage image(340, 280, QImage::Format_RGB32);
    image.fill(theme.canvas);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(sx, sy);
    painter.translate(10, 10);
    paper.paintBehind(painter, QRectF(0, 0, 300 * 0.5, 236 * 0.5));
    return image;
}

TEST(CardPaperSheet, APaperLaidFromItsKeptImageLooksAsOnePaintedAfresh)
{
    for (const ThemeID id :
        { ThemeID::Paper, ThemeID::Midnight, ThemeID::Index, ThemeID::Print, ThemeID::Play }) {
        for (const CardOrigin origin : { CardOrigin::Root, CardOrigin::Ai, CardOrigin::User }) {
            const DeckTheme theme = DeckTheme::make(id, id == ThemeID::Midnight);
            Card card;
            card.origin = origin;
            card.branch = 1;
            CardPaper paper;
            paper.data = FaceData(card);
            paper.theme = theme;
            paper.fold = 15;
            SCOPED_TRACE(int(id) * 10 + int(origin));
            // A scale that differs both ways by a hair paints afresh; the same scale both
            // ways lays the kept image, twice the same.
            const QImage fresh = paperAt(paper, theme, 2, 2.0000001);
            const QImage kept = paperAt(paper, theme, 2, 2);
            EXPECT_EQ(kept, paperAt(paper, theme, 2, 2));
            const Difference difference = between(fresh, kept);
            EXPECT_LE(difference.largest, 80); // at the antialiased rim only
            EXPECT_LT(difference.pixels, 2 * (300 + 236) * 2); // about the rim's pixels
        }
    }
}

} // namespace
} // namespace qh
