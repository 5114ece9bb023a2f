#include "Design/DesktopSettings.h"
#include "Shell/SplashWindow.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace qh;

// The splash shows the logo and the wordmark on the table colour.
TEST(SplashWindowTest, PaintsLogoAndWordmarkOnTheCanvas)
{
    DesktopSettings desktop;
    SplashWindow splash(desktop);
    splash.resize(720, 480);
    QImage image = splash.grab().toImage();
    QDir().mkpath(QStringLiteral(QH_SPECIMEN_DIR));
    image.save(QStringLiteral(QH_SPECIMEN_DIR "/splash.png"));

    const QColor canvas = DeckTheme::make(ThemeID::Paper, desktop.dark()).canvas;
    EXPECT_EQ(image.pixelColor(5, 5).rgb(), canvas.rgb());
    EXPECT_EQ(image.pixelColor(715, 475).rgb(), canvas.rgb());
    // Something other than the canvas in the logo's square and on the wordmark's line.
    auto inked = [&](QRect area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixelColor(x, y).rgb() != canvas.rgb();
        return count;
    };
    EXPECT_GT(inked(QRect(300, 150, 120, 120)), 1000);
    EXPECT_GT(inked(QRect(260, 290, 200, 40)), 300);
}
