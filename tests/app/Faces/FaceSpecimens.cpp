/*
 * Renders sample cards to PNG sheets in QH_SPECIMEN_DIR for a person to look over. The only checks
 * are that the directory can be made and each file saved. One sheet per palette lays every sample
 * out in a grid, with focus, pending and failed doors, and hover applied to chosen cells. Another
 * sheet shows one card's entrance at fixed times in four deal styles, and a third shows the
 * Summary and Title levels in two themes. Each cell builds its own CanvasCard from measured
 * heights and a ManualClock, then paints it into a translated painter.
 */
#include "FaceSamples.h"
#include "Faces/CanvasCard.h"
#include "Faces/CardMeasurer.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace qh {
namespace {

// Writes a sheet of sample cards per palette for a person to look at.
TEST(FaceSpecimens, WritesEveryPalette)
{
    // mkpath also creates missing parent folders. The test stops here if the folder cannot be
    // made, since nothing could be saved.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR)));
    const QList<DeckTheme> palettes { DeckTheme::paperLight(), DeckTheme::paperDark(), DeckTheme::midnight(),
        DeckTheme::indexLight(), DeckTheme::indexDark(), DeckTheme::printLight(), DeckTheme::printDark(),
        DeckTheme::playLight(), DeckTheme::playDark() };
    const QList<test::SampleCard> samples = test::sampleCards();
    for (const DeckTheme& theme : palettes) {
        // The sheet is drawn at twice the point size. With seven samples, rows = (7 + 3) / 4 = 2,
        // so the image is 4 × 460 × 2 = 3680 by 2 × 560 × 2 = 2240 pixels.
        const double scale = 2;
        const int columns = 4;
        const int columnWidth = 460;
        const int rowHeight = 560;
        const int rows = int((samples.size() + columns - 1) / columns);
        QImage sheet(int(columns * columnWidth * scale), int(rows * rowHeight * scale),
            QImage::Format_ARGB32_Premultiplied);
        sheet.fill(theme.canvas);
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        ManualClock clock;
        for (int i = 0; i < samples.size(); ++i) {
            const Card& card = samples.at(i).card;
            const bool root = card.origin == CardOrigin::Root;
            // Root samples are measured with their action row, matching showAnotherDirection
            // below.
            const double height = CardMeasurer::measureFace(card, root).perTheme.value(themeIDWord(theme.id));
            CanvasCard::Inputs inputs { FaceData(card), QPointF(), height, CardRenderState(), std::nullopt,
                theme, DealStyle::Gentle };
            inputs.state.showAnotherDirection = root;
            // The third sample is drawn focused. On the first sample, door 0 is drawn pending and
            // door 2 failed, which needs the first sample to have at least three doors.
            inputs.state.focused = i == 2;
            inputs.state.doorCursor = 0;
            if (i == 0) {
                inputs.state.pendingDoors = { card.doors.at(0).id };
                inputs.state.failedDoors = { card.doors.at(2).id };
            }
            CanvasCard canvasCard(inputs, clock);
            // On the fourth sample, the pointer sits at x = 150, level with the centre of its
            // first door row, so the hover state is drawn.
            if (i == 3)
                canvasCard.hoverMoved(
                    QPointF(150, canvasCard.layout().parts().doors.at(0).rect.center().y()));
            painter.save();
            // Cells are 460 × 560 points with a 30-point margin inside each.
            painter.translate((i % columns) * columnWidth + 30, (i / columns) * rowHeight + 30);
            canvasCard.paint(painter);
            painter.restore();
        }
        painter.end();
        const QString name = QStringLiteral(QH_SPECIMEN_DIR "/faces-%1-%2.png")
                                 .arg(themeIDWord(theme.id),
                                     theme.isDark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(sheet.save(name));
    }
}

// A card's entrance frame by frame in each deal style, with its sheen, and a tilted card
// under the pointer.
TEST(FaceSpecimens, WritesEntranceFrames)
{
    using namespace std::chrono_literals;
    const Card card = test::sampleCards().at(0).card;
    const DeckTheme& theme = DeckTheme::paperLight();
    const double height = CardMeasurer::measureFace(card, false).height;
    const QList<DealStyle> styles { DealStyle::Gentle, DealStyle::Dealer, DealStyle::Pop, DealStyle::Toss };
    // Frame times in milliseconds. Six columns of 380 and four style rows of 520 size the sheet.
    const QList<int> frames { 60, 150, 260, 420, 700, 1400 };
    QImage sheet(frames.size() * 380, styles.size() * 520, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(theme.canvas);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < styles.size(); ++row) {
        for (int column = 0; column < frames.size(); ++column) {
            // A fresh clock per cell means every frame starts its entrance from time zero.
            ManualClock clock;
            CardEntrance fresh;
            fresh.from = QPointF(-200, -300);
            // Centred at (150, height / 2) with an entrance from (−200, −300), so the card flies
            // in from the upper left.
            CanvasCard::Inputs inputs { FaceData(card), QPointF(150, height / 2), height, CardRenderState(),
                fresh, theme, styles.at(row) };
            CanvasCard canvasCard(inputs, clock);
            canvasCard.appear();
            clock.advance(std::chrono::milliseconds(frames.at(column)));
            // Only the last Gentle frame gets a pointer near the top-right corner to tilt it.
            // Multiplying by the condition advances that cell a further 300 ms and every other
            // cell by 0 ms.
            if (row == 0 && column == frames.size() - 1)
                canvasCard.hoverMoved(QPointF(290, 20));
            clock.advance(300ms * (row == 0 && column == frames.size() - 1));
            painter.save();
            painter.translate(column * 380 + 40, row * 520 + 60);
            canvasCard.paint(painter);
            painter.restore();
        }
    }
    painter.end();
    EXPECT_TRUE(sheet.save(QStringLiteral(QH_SPECIMEN_DIR "/faces-entrance.png")));
}

// The compact faces of the zoomed-out table, summary then title level.
TEST(FaceSpecimens, WritesCompactLevels)
{
    const QList<test::SampleCard> samples = test::sampleCards();
    for (const DeckTheme& theme : { DeckTheme::paperLight(), DeckTheme::midnight() }) {
        const int columnWidth = 460;
        const int rowHeight = 520;
        // One 460-point column per sample, with row 0 for Summary and row 1 for Title.
        QImage sheet(columnWidth * int(samples.size()), rowHeight * 2, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(theme.canvas);
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        ManualClock clock;
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i < samples.size(); ++i) {
                const Card& card = samples.at(i).card;
                // Uses the overall measured height, not a per-theme one, since only the compact
                // levels are on show here.
                const double height = CardMeasurer::measureFace(card, false).height;
                CanvasCard::Inputs inputs { FaceData(card), QPointF(), height, CardRenderState(),
                    std::nullopt, theme, DealStyle::Gentle };
                inputs.state.lod = row == 0 ? LOD::Summary : LOD::Title;
                const CanvasCard canvasCard(inputs, clock);
                painter.save();
                painter.translate(i * columnWidth + 30, row * rowHeight + 30);
                canvasCard.paint(painter);
                painter.restore();
            }
        }
        painter.end();
        EXPECT_TRUE(
            sheet.save(QStringLiteral(QH_SPECIMEN_DIR "/faces-compact-%1.png").arg(themeIDWord(theme.id))));
    }
}

} // namespace
} // namespace qh
