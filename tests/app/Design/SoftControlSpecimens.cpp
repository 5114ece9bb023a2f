/*
 * Builds a sheet of SoftButton, SoftToggle and SoftLink controls in their states and saves one
 * copy for the paper light theme and one for the dark theme. controlSheet lays the rows out in a
 * grid. Each button kind appears normal, hovered, pressed and disabled, then the toggle off, on
 * and disabled, then a link. Hover comes from a sent enter event. Presses are made only after the
 * Stage is built, are held through a wait and the grab, and are released afterwards.
 */
#include "WidgetShot.h"

#include "Design/SoftButton.h"
#include "Design/SoftLink.h"
#include "Design/SoftToggle.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;

namespace {

void hover(QWidget* widget)
{
    // The enter event at local (2, 2) is sent straight to the widget, without moving the real
    // cursor.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &enter);
}

// One sheet of the paper controls in their states, for a person to look at.
QImage controlSheet(const DeckTheme& theme)
{
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setSpacing(14);
    int row = 0;
    auto caption = [&](const char* text) {
        auto* label = new QLabel(QString::fromLatin1(text));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.muted);
        label->setPalette(palette);
        grid->addWidget(label, row, 0);
    };
    const SoftButton::Kind kinds[] = { SoftButton::Kind::Primary, SoftButton::Kind::Secondary,
        SoftButton::Kind::Quiet, SoftButton::Kind::Danger };
    const char* names[] = { "primary", "secondary", "quiet", "danger" };
    // Buttons for the pressed column are only collected here. They are pressed once the Stage has
    // been built with the sheet.
    QList<SoftButton*> pressed;
    for (int k = 0; k < 4; ++k, ++row) {
        caption(names[k]);
        for (int state = 0; state < 4; ++state) {
            auto* button = new SoftButton(kinds[k], QStringLiteral("Deal the hand"), theme);
            grid->addWidget(button, row, 1 + state, Qt::AlignLeft | Qt::AlignVCenter);
            if (state == 1)
                hover(button);
            if (state == 2)
                pressed.append(button);
            if (state == 3)
                button->setEnabled(false);
        }
    }
    caption("toggle");
    for (int state = 0; state < 3; ++state) {
        auto* toggle = new SoftToggle(QStringLiteral("Check automatically"), theme);
        // State 0 is off, 1 is on, and 2 is off and disabled.
        toggle->setChecked(state == 1);
        toggle->setEnabled(state < 2);
        grid->addWidget(toggle, row, 1 + state, Qt::AlignLeft | Qt::AlignVCenter);
    }
    ++row;
    caption("link");
    grid->addWidget(new SoftLink(QStringLiteral("Get an OpenRouter key"),
                        QUrl(QStringLiteral("https://openrouter.ai/keys")), theme),
        row, 1);
    ++row;

    Stage stage(theme, sheet);
    for (SoftButton* button : pressed)
        QTest::mousePress(button, Qt::LeftButton, {}, button->bodyRect().center().toPoint());
    // The grab happens 500 ms after the presses, while the buttons are still held. Releasing them
    // afterwards leaves no button pressed.
    QTest::qWait(500);
    QImage shot = stage.host().grab().toImage();
    for (SoftButton* button : pressed)
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->bodyRect().center().toPoint());
    return shot;
}

TEST(SoftControlSpecimens, ButtonsTogglesAndLinksInLightAndDark)
{
    saveSpecimen(controlSheet(DeckTheme::paperLight()), QStringLiteral("controls-light"));
    saveSpecimen(controlSheet(DeckTheme::paperDark()), QStringLiteral("controls-dark"));
}

} // namespace
