/*
 * Builds a grid sheet of every paper control in its states, grabs it once, and saves it as a light
 * and a dark specimen for a person to inspect. The order matters: widgets are built and marked for
 * hover, focus or disable first, then the Stage shows the sheet, focus and presses are applied,
 * animations are stepped, and the host is grabbed before the presses are released. Assertions then
 * check that every control left ink in the shot and that paired states look different. A separate
 * close-up catches a thought field's caret while it is visible and enlarges it four times.
 */
#include "app/Design/SteppedAnimations.h"
#include "app/Design/WidgetShot.h"

#include "Controls/PaperLayers.h"
#include "Controls/SoftButton.h"
#include "Controls/SoftLink.h"
#include "Controls/SoftSlider.h"
#include "Controls/SoftTextEditor.h"
#include "Controls/SoftTextField.h"
#include "Controls/SoftToggle.h"
#include "Controls/ThoughtField.h"
#include "Design/Brand/Brand.h"

#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace qh;
using namespace qh::test;
using namespace std::chrono_literals;

namespace {

// One sheet of the paper controls in their states, for a person to look at.
QImage controlSheet(const DeckTheme& theme)
{
    // This instance is stepped once, after the presses, so the grab sees settled presses and the
    // focused well at rest.
    SteppedAnimations animations;
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setSpacing(14);
    int row = 0;
    // Captures `row` by reference, so each caption goes into column 0 of whatever row is current
    // when it is called.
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
    QList<SoftButton*> pressed;
    QList<QList<SoftButton*>> buttons;
    // `row` advances with `k`, so each kind gets its own row, with columns 1 to 4 holding rest,
    // hover, pressed and disabled.
    for (int k = 0; k < 4; ++k, ++row) {
        caption(names[k]);
        buttons.append(QList<SoftButton*>());
        for (int state = 0; state < 4; ++state) {
            auto* button = new SoftButton(kinds[k], QStringLiteral("Deal the hand"), theme);
            buttons.last().append(button);
            grid->addWidget(button, row, 1 + state, Qt::AlignLeft | Qt::AlignVCenter);
            // Hover is set now, but pressed buttons are only collected here; their presses are
            // sent after the Stage is built.
            if (state == 1)
                hover(button);
            if (state == 2)
                pressed.append(button);
            if (state == 3)
                button->setEnabled(false);
        }
    }
    caption("toggle");
    QList<SoftToggle*> toggles;
    // Three toggles: off, on, and off while disabled.
    for (int state = 0; state < 3; ++state) {
        auto* toggle = new SoftToggle(QStringLiteral("Check automatically"), theme);
        toggles.append(toggle);
        toggle->setChecked(state == 1);
        toggle->setEnabled(state < 2);
        grid->addWidget(toggle, row, 1 + state, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The toggle loop does not advance `row`, so it is advanced here by hand.
    ++row;
    caption("link");
    auto* link = new SoftLink(
        QStringLiteral("Get an OpenRouter key"), QUrl(QStringLiteral("https://openrouter.ai/keys")), theme);
    grid->addWidget(link, row, 1);
    ++row;

    caption("fields");
    // One row of fields: an empty one showing its placeholder, a filled one, one focused later, a
    // masked key, and the same key in the clear for comparison.
    auto* empty = new SoftTextField(QStringLiteral("Model ID or alias"), theme);
    auto* filled = new SoftTextField(QStringLiteral("Endpoint"), theme);
    filled->setText(QStringLiteral("http://localhost:11434/v1"));
    auto* focused = new SoftTextField(QStringLiteral("Search cards"), theme);
    focused->setText(QStringLiteral("focused"));
    auto* masked = new SoftTextField(QStringLiteral("API key"), theme);
    masked->setSecure(true);
    masked->setText(QStringLiteral("sk-or-v1-secret"));
    auto* clearKey = new SoftTextField(QStringLiteral("API key"), theme);
    clearKey->setText(QStringLiteral("sk-or-v1-secret"));
    grid->addWidget(empty, row, 1);
    grid->addWidget(filled, row, 2);
    grid->addWidget(focused, row, 3);
    grid->addWidget(masked, row, 4);
    grid->addWidget(clearKey, row, 5);
    ++row;
    caption("mono, lines");
    // The mono pair shows a placeholder and typed text; the two vertical fields are top-aligned so
    // multi-line text is not centred in the row.
    auto* mono = new SoftTextField(QStringLiteral("anthropic/claude-sonnet"), theme);
    mono->setMono(true);
    auto* monoFilled = new SoftTextField(QString(), theme);
    monoFilled->setMono(true);
    monoFilled->setText(QStringLiteral("openai/gpt-4.1-mini"));
    auto* vertical = new SoftTextField(QStringLiteral("Goal"), theme);
    vertical->setAxis(Qt::Vertical);
    vertical->setText(QStringLiteral("Make the landing page\nload in under a second\non a slow phone"));
    auto* verticalEmpty = new SoftTextField(QStringLiteral("Goal for the agent"), theme);
    verticalEmpty->setAxis(Qt::Vertical);
    grid->addWidget(mono, row, 1);
    grid->addWidget(monoFilled, row, 2);
    grid->addWidget(vertical, row, 3, Qt::AlignTop);
    grid->addWidget(verticalEmpty, row, 4, Qt::AlignTop);
    ++row;
    caption("editor");
    // The editor spans two grid columns.
    auto* editor = new SoftTextEditor(theme, 110);
    editor->setText(
        QStringLiteral("You are a patient dealer.\nAsk one question at a time, and keep every card "
                       "short enough to read at a glance."));
    grid->addWidget(editor, row, 1, 1, 2);
    ++row;
    caption("slider");
    QList<SoftSlider*> sliders;
    for (int state = 0; state < 4; ++state) {
        // The values 0.3 and 1.1 equal the constructor's next two arguments, so the sliders show
        // both ends; the fourth slider is disabled at 0.9.
        const double values[] = { 0.3, 0.7, 1.1, 0.9 };
        auto* slider = new SoftSlider(values[state], 0.3, 1.1, theme, 120);
        sliders.append(slider);
        slider->setEnabled(state < 3);
        grid->addWidget(slider, row, 1 + state, Qt::AlignLeft | Qt::AlignVCenter);
    }
    ++row;
    caption("thought");
    // Both thought fields turn off focus on show, so focus is left to be set on the focused text
    // field.
    const QFont thoughtFont = Brand::text(15, FontWeight::Medium, false);
    auto* thought = new ThoughtField;
    thought->setFocusOnShow(false);
    thought->setFont(thoughtFont);
    thought->setColor(theme.ink);
    thought->setPlaceholder(QStringLiteral("What are you thinking about?"));
    thought->setPlaceholderColor(PaperLayers::faded(theme.muted, 0.85));
    thought->setFixedWidth(300);
    auto* written = new ThoughtField;
    written->setFocusOnShow(false);
    written->setFont(thoughtFont);
    written->setColor(theme.ink);
    written->setMaxLines(3);
    written->setText(QStringLiteral("Should the quiet hours be a setting, or should the deck learn them from "
                                    "when I work? Either way it has to stay out of the way."));
    written->setFixedWidth(300);
    grid->addWidget(thought, row, 1, 1, 2, Qt::AlignTop);
    grid->addWidget(written, row, 3, 1, 2, Qt::AlignTop);
    ++row;

    Stage stage(theme, sheet);
    // Focus is given only after the Stage shows the sheet.
    focused->setFocus();
    for (SoftButton* button : pressed)
        QTest::mousePress(button, Qt::LeftButton, {}, button->bodyRect().center().toPoint());
    animations.step(500ms); // the presses and the focused well at rest
    // The host is grabbed while the presses are held; they are released only afterwards, so the
    // shot keeps the pressed state.
    QImage shot = stage.host().grab().toImage();
    for (SoftButton* button : pressed)
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->bodyRect().center().toPoint());

    const QWidget& host = stage.host();
    // For each kind, checks that every state drew something and that the resting state differs
    // from its paired states.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(names[k]);
        const QList<SoftButton*>& states = buttons[k];
        for (const SoftButton* button : states)
            expectDrawn(shot, host, *button, "a button");
        // A quiet button has no body to press: the pointer over it underlines it.
        if (kinds[k] == SoftButton::Kind::Quiet)
            expectApart(shot, host, *states[0], *states[1], "resting and hovered buttons");
        else
            expectApart(shot, host, *states[0], *states[2], "resting and pressed buttons");
        expectApart(shot, host, *states[0], *states[3], "enabled and disabled buttons");
    }
    for (const SoftToggle* toggle : toggles)
        expectDrawn(shot, host, *toggle, "a toggle");
    expectApart(shot, host, *toggles[0], *toggles[1], "toggles off and on");
    expectApart(shot, host, *toggles[0], *toggles[2], "enabled and disabled toggles");
    for (const SoftSlider* slider : sliders)
        expectDrawn(shot, host, *slider, "a slider");
    expectApart(shot, host, *sliders[0], *sliders[1], "sliders at two values");
    const QList<const QWidget*> fields { empty, filled, focused, masked, mono, monoFilled, vertical,
        verticalEmpty, editor, written };
    for (const QWidget* field : fields)
        expectDrawn(shot, host, *field, "a field");
    expectDrawn(shot, host, *thought, "an empty thought's placeholder", 0.01);
    expectDrawn(shot, host, *link, "a link");
    // Masked, the key shows as dots: not as the same text in the clear.
    expectApart(shot, host, *masked, *clearKey, "a masked key and the key in the clear");
    return shot;
}

// A thought field holding the focus, at four times the size, to judge the caret.
QImage thoughtCloseUp(const DeckTheme& theme)
{
    // The caret is set in copper, so it can be told apart from the ink by its red channel.
    auto* field = new ThoughtField;
    field->setFont(Brand::text(15, FontWeight::Medium, false));
    field->setColor(theme.ink);
    field->setCaretColor(Brand::copper);
    field->setFixedWidth(200);
    Stage stage(theme, field);
    field->setFocus();
    // Typing places the caret after the text, where `caretRect()` then reports it.
    QTest::keyClicks(field, QStringLiteral("Hey, why"));
    QImage shot;
    // Catch the caret in its on phase.
    EXPECT_TRUE(test::waitFor([&] {
        shot = stage.host().grab().toImage();
        const QPointF at = field->mapTo(&stage.host(), field->caretRect().center()) * shot.devicePixelRatio();
        return qRed(shot.pixel(at.toPoint())) > qGreen(shot.pixel(at.toPoint())) + 40;
    }));
    // Enlarges the grab four times so the caret's shape can be judged.
    return shot.scaled(shot.size() * 4);
}

TEST(SoftControlSpecimens, PaperControlsInLightAndDark)
{
    // Saves two sheets and two caret close-ups, one of each in the light and dark themes.
    saveSpecimen(controlSheet(DeckTheme::paperLight()), QStringLiteral("controls-light"));
    saveSpecimen(controlSheet(DeckTheme::paperDark()), QStringLiteral("controls-dark"));
    saveSpecimen(thoughtCloseUp(DeckTheme::paperLight()), QStringLiteral("thought-light"));
    saveSpecimen(thoughtCloseUp(DeckTheme::paperDark()), QStringLiteral("thought-dark"));
}

} // namespace
