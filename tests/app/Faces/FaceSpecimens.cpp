#include "FaceSamples.h"
#include "Faces/CanvasCard.h"
#include "Faces/CardMeasurer.h"
#include "Session/ManualClock.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace qh {
namespace {

// Writes a sheet of sample cards per palette for a person to look at.
TEST(FaceSpecimens, WritesEveryPalette)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR)));
    const QList<DeckTheme> palettes { DeckTheme::paperLight(), DeckTheme::paperDark(), DeckTheme::midnight(),
        DeckTheme::indexLight(), DeckTheme::indexDark(), DeckTheme::printLight(), DeckTheme::printDark(),
        DeckTheme::playLight(), DeckTheme::playDark() };
    const QList<test::SampleCard> samples = test::sampleCards();
    for (const DeckTheme& theme : palettes) {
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
            const double height = CardMeasurer::measureFace(card, root).perTheme.value(themeIDWord(theme.id));
            CanvasCard::Inputs inputs { FaceData(card), QPointF(), height, CardRenderState(), std::nullopt,
                theme, DealStyle::Gentle };
            inputs.state.showAnotherDirection = root;
            inputs.state.focused = i == 2;
            inputs.state.doorCursor = 0;
            if (i == 0) {
                inputs.state.pendingDoors = { card.doors.at(0).id };
                inputs.state.failedDoors = { card.doors.at(2).id };
            }
            CanvasCard canvasCard(inputs, clock);
            if (i == 3)
                canvasCard.hoverMoved(
                    QPointF(150, canvasCard.layout().parts().doors.at(0).rect.center().y()));
            painter.save();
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

} // namespace
} // namespace qh
