/*
 * Builds a settings sheet from Soft controls in a given theme and checks several things. Each
 * control must have drawn something. Each status line must show only its own dot colour. The
 * chosen segment must look different from the others. The sheet can also open its dropdown and
 * check that the list drew. Each resulting shot is saved as a named specimen image, for the light
 * and dark themes, closed and open.
 */
#include "app/Design/WidgetShot.h"

#include "Controls/PaperPopover.h"
#include "Controls/SoftDropdown.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftStatus.h"
#include "Controls/SoftToggle.h"
#include "Design/Brand/Brand.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

// How many pixels of `control`'s part of `shot` lie near `colour`.
int pixelsNear(const QImage& shot, const QWidget& host, const QWidget& control, const QColor& colour)
{
    const QImage part = partOf(shot, host, control);
    int count = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const QRgb pixel = part.pixel(x, y);
            // A pixel counts when its red, green and blue differences sum to under 30. For
            // example, (200, 100, 50) against (210, 110, 55) sums to 25 and counts.
            count += std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green())
                        + std::abs(qBlue(pixel) - colour.blue())
                    < 30
                ? 1
                : 0;
        }
    return count;
}

// Each option is a value, a label and an optional detail line. The value passed to setSelection
// picks one.
SoftOptions dealStyles()
{
    return { { QStringLiteral("dealer"), QStringLiteral("Dealer"),
                 QStringLiteral("Cards fly in from the deck") },
        { QStringLiteral("fade"), QStringLiteral("Fade"), QStringLiteral("Cards appear where they land") },
        { QStringLiteral("none"), QStringLiteral("None"), std::nullopt } };
}

// A settings section as the settings window will show it: a kicker, rows on a paper
// panel with a segmented picker, a dropdown, a switch and a status line, and a note.
QImage settingsSheet(const DeckTheme& theme, bool openDropdown)
{
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    layout->setSpacing(18);
    auto* section = new SoftSection(QStringLiteral("Look"), theme,
        QStringLiteral("The dealer's motion follows the desktop's reduced-motion setting."));
    section->setFixedWidth(560);
    auto* segmented = new SoftSegmented(
        { { 0, QStringLiteral("Paper"), std::nullopt }, { 1, QStringLiteral("Midnight"), std::nullopt },
            { 2, QStringLiteral("Index"), std::nullopt } },
        theme, false);
    // Selecting value 1 chooses the middle segment, so the checks below compare it against
    // segments 0 and 2 on either side.
    segmented->setSelection(1);
    section->addRow(new SoftRow(
        QStringLiteral("Theme"), QStringLiteral("The table and the card paper"), theme, true, segmented));
    auto* dropdown = new SoftDropdown(dealStyles(), theme, 260);
    dropdown->setSelection(QStringLiteral("fade"));
    section->addRow(new SoftRow(QStringLiteral("Dealing"), std::nullopt, theme, true, dropdown));
    auto* toggle = new SoftToggle(QString(), theme);
    toggle->setChecked(true);
    section->addRow(new SoftRow(QStringLiteral("Show hints"), std::nullopt, theme, false, toggle));
    layout->addWidget(section);

    auto* connected = new SoftStatus(true, QStringLiteral("Connected to OpenRouter"), theme);
    auto* refused = new SoftStatus(false, QStringLiteral("The key was refused"), theme);
    layout->addWidget(connected);
    layout->addWidget(refused);

    Stage stage(theme, sheet);
    QImage shot = stage.host().grab().toImage();
    const QWidget& host = stage.host();
    expectDrawn(shot, host, *section, "the section");
    expectDrawn(shot, host, *segmented, "the segmented picker");
    expectDrawn(shot, host, *dropdown, "the dropdown");
    expectDrawn(shot, host, *toggle, "the switch");
    expectDrawn(shot, host, *connected, "a status line");
    expectDrawn(shot, host, *refused, "a status line");
    // The state shows in the dot: green when good, copper when not.
    EXPECT_GT(pixelsNear(shot, host, *connected, SoftStatus::good), 8) << "the good status's green dot";
    EXPECT_EQ(pixelsNear(shot, host, *connected, Brand::copper), 0) << "a good status shows copper";
    EXPECT_GT(pixelsNear(shot, host, *refused, Brand::copper), 8) << "the refused status's copper dot";
    EXPECT_EQ(pixelsNear(shot, host, *refused, SoftStatus::good), 0) << "a refused status shows green";
    // The chosen segment stands on the marker's tile, the others on the picker's well: a
    // point above each segment's name tells them apart.
    const auto aboveName = [&](int index) {
        const QRect segment = segmented->segmentRect(index);
        const QPoint at = segmented->mapTo(&host, QPoint(segment.center().x(), segment.top() + 4));
        // Widget coordinates are in points, while the grab is in device pixels. At ratio 2, point
        // (50, 10) reads pixel (100, 20).
        return shot.pixelColor((QPointF(at) * shot.devicePixelRatio()).toPoint());
    };
    EXPECT_NE(aboveName(1), aboveName(0)) << "the chosen segment looks like the others";
    EXPECT_NE(aboveName(1), aboveName(2)) << "the chosen segment looks like the others";
    // When the dropdown is opened, the returned shot becomes the popover's grab, so the open
    // specimens picture the list rather than the sheet.
    if (openDropdown) {
        dropdown->open();
        PaperPopover* popover = dropdown->popover();
        EXPECT_TRUE(popover && QTest::qWaitForWindowExposed(popover));
        // A null popover has already failed the expectation above. The check here keeps the grab
        // from running on null.
        if (popover) {
            shot = popover->grab().toImage();
            // Its three choices, each with its name.
            EXPECT_GE(inkedShare(shot.convertToFormat(QImage::Format_RGB32)), 0.02)
                << "the open list drew nothing";
        }
        dropdown->close();
    }
    return shot;
}

// Four specimens: the sheet and the open dropdown, each in the light and dark themes.
TEST(SettingsPieceSpecimens, SectionsRowsAndPickersInLightAndDark)
{
    saveSpecimen(settingsSheet(DeckTheme::paperLight(), false), QStringLiteral("settings-light"));
    saveSpecimen(settingsSheet(DeckTheme::paperDark(), false), QStringLiteral("settings-dark"));
    saveSpecimen(settingsSheet(DeckTheme::paperLight(), true), QStringLiteral("dropdown-light"));
    saveSpecimen(settingsSheet(DeckTheme::paperDark(), true), QStringLiteral("dropdown-dark"));
}

} // namespace
