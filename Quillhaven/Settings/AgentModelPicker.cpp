/*
 * Lays out the model chooser over an AgentModelChoice: a Model row with the dropdown and Refresh,
 * a custom row, and a status line. Input from the widgets flows into the choice. The choice's
 * changed() signal calls follow(), which reloads every widget's state from the choice, so the view
 * keeps no model state of its own.
 */
#include "Settings/AgentModelPicker.h"

#include "Controls/SoftButton.h"
#include "Controls/SoftDropdown.h"
#include "Controls/SoftRow.h"
#include "Controls/SoftText.h"
#include "Controls/SoftTextField.h"
#include "Settings/PaneLayout.h"

#include <QVBoxLayout>

namespace qh {

AgentModelPicker::AgentModelPicker(AgentModelChoice* choice, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_choice(choice)
{
    // Reparenting hands ownership to the picker, so deleting the picker deletes the choice with
    // it.
    choice->setParent(this);
    const QString name = agentDisplayName(choice->agent());
    m_dropdown = new SoftDropdown(choice->options(), theme, 320);
    m_dropdown->setAccessibleName(name + QStringLiteral(" model"));
    m_refresh = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Refresh"), theme);
    m_refresh->setAccessibleName(QStringLiteral("Refresh ") + name + QStringLiteral(" models"));
    auto* row = new SoftRow(
        QStringLiteral("Model"), std::nullopt, theme, false, PaneLayout::line({ m_dropdown, m_refresh }, 8));

    m_field = new SoftTextField(QStringLiteral("Model ID or alias"), theme);
    m_field->setAccessibleName(QStringLiteral("Custom ") + name + QStringLiteral(" model"));
    m_use = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Use model"), theme);
    auto* cancel = new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("Cancel"), theme);
    m_customRow = PaneLayout::line({ m_field, m_use, cancel }, 8, QMargins(16, 0, 16, 10));

    m_status = PaneLayout::text(QString(), 11.5, FontWeight::Medium, theme.muted);
    auto* statusBox = PaneLayout::column({ m_status }, 0, QMargins(16, 0, 16, 12));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(row);
    layout->addWidget(m_customRow);
    layout->addWidget(statusBox);

    // Connections that act on the choice use it as their context, so they end when it does.
    connect(m_dropdown, &SoftDropdown::chosen, choice,
        [choice](const QVariant& value) { choice->select(value.toString()); });
    connect(m_refresh, &QAbstractButton::clicked, choice, &AgentModelChoice::refresh);
    // Each edit is stored in the choice at once and re-checks whether Use model may be pressed.
    // The text becomes the model only on submit or on a click of Use model.
    connect(m_field, &SoftTextField::textEdited, this, [this](const QString& text) {
        m_choice->setCustomID(text);
        m_use->setEnabled(m_choice->canUseCustom());
    });
    connect(m_field, &SoftTextField::submitted, choice, &AgentModelChoice::useCustom);
    connect(m_use, &QAbstractButton::clicked, choice, &AgentModelChoice::useCustom);
    connect(cancel, &QAbstractButton::clicked, choice, &AgentModelChoice::cancelCustom);
    connect(choice, &AgentModelChoice::changed, this, &AgentModelPicker::follow);
    // Fills the field with the stored model that select() copied, and focuses its editor when one
    // exists.
    connect(choice, &AgentModelChoice::customOpened, this, [this] {
        m_field->setText(m_choice->customID());
        m_use->setEnabled(m_choice->canUseCustom());
        if (QWidget* editor = m_field->editor())
            editor->setFocus(Qt::OtherFocusReason);
    });
    // Sets the first state; the custom row starts hidden because the choice's custom flag starts
    // false.
    follow();
}

void AgentModelPicker::follow()
{
    // The option list is rebuilt on every change, because the entries and the saved model can
    // differ each time.
    m_dropdown->setOptions(m_choice->options());
    m_dropdown->setSelection(m_choice->selection());
    m_refresh->setLabel(m_choice->loading() ? QStringLiteral("Loading…") : QStringLiteral("Refresh"));
    // Both optionals must hold a value: the outer one means the path is known, the inner one means
    // the program was found.
    const bool found = m_choice->binary() && m_choice->binary()->has_value();
    m_refresh->setEnabled(!m_choice->loading() && found);
    m_customRow->setVisible(m_choice->custom());
    m_use->setEnabled(m_choice->canUseCustom());
    m_status->setText(m_choice->status());
}

} // namespace qh
