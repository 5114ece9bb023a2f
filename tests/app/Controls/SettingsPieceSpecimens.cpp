#include "app/Design/WidgetShot.h"

#include "Controls/PaperPopover.h"
#include "Controls/SoftDropdown.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftSection.h"
#include "Controls/SoftSegmented.h"
#include "Controls/SoftStatus.h"
#include "Controls/SoftToggle.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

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
    if (openDropdown) {
        dropdown->open();
        PaperPopover* popover = dropdown->popover();
        EXPECT_TRUE(popover && QTest::qWaitForWindowExposed(popover));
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

TEST(SettingsPieceSpecimens, SectionsRowsAndPickersInLightAndDark)
{
    saveSpecimen(settingsSheet(DeckTheme::paperLight(), false), QStringLiteral("settings-light"));
    saveSpecimen(settingsSheet(DeckTheme::paperDark(), false), QStringLiteral("settings-dark"));
    saveSpecimen(settingsSheet(DeckTheme::paperLight(), true), QStringLiteral("dropdown-light"));
    saveSpecimen(settingsSheet(DeckTheme::paperDark(), true), QStringLiteral("dropdown-dark"));
}

} // namespace
