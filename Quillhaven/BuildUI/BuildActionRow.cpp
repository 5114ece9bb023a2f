/*
 * Builds the row of buttons shown under an ended run from a plan's list of actions. Each action
 * becomes a SoftButton in a wrapping FlowRow, and its click either emits copySummary, when the
 * action copies the summary, or emits action with the action's command. Once every button exists,
 * the quiet buttons are made taller so that their labels line up with the middle of the others.
 * The button and titles methods read the buttons back in the order they were added.
 */
#include "BuildUI/BuildActionRow.h"

#include "Controls/SoftButton.h"
#include "Design/Paint/FlowRow.h"

#include <QVBoxLayout>

#include <cmath>

namespace qh {

BuildActionRow::BuildActionRow(
    const QList<BuildDetailPlan::Action>& actions, const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 0);
    auto* holder = new QWidget(this);
    auto* flow = new FlowRow(8, holder);
    using Style = BuildDetailPlan::Action::Style;
    for (const BuildDetailPlan::Action& one : actions) {
        // Primary and Quiet styles map to the same button kinds, and any other style becomes
        // Secondary.
        const SoftButton::Kind kind = one.style == Style::Primary ? SoftButton::Kind::Primary
            : one.style == Style::Quiet                           ? SoftButton::Kind::Quiet
                                                                  : SoftButton::Kind::Secondary;
        auto* button = new SoftButton(kind, one.title, theme, holder);
        flow->addWidget(button);
        m_buttons.append(button);
        // The command is copied into a local value so that the lambda captures the value itself
        // and not the loop's reference.
        const CommandID action = one.command;
        if (one.copiesSummary)
            connect(button, &QAbstractButton::clicked, this, &BuildActionRow::copySummary);
        else
            connect(button, &QAbstractButton::clicked, this, [this, action] { Q_EMIT this->action(action); });
    }
    // The row hangs its buttons from the top: a quiet button, a bare label, is given the
    // room to centre its label where the tiles and capsules centre theirs.
    qreal middle = 0;
    // Each button is first resized to its size hint so that bodyRect reflects its natural size. By
    // the end of the loop, middle holds the greatest body-centre y among the buttons that are not
    // quiet.
    for (SoftButton* button : m_buttons) {
        button->resize(button->sizeHint());
        if (button->kind() != SoftButton::Kind::Quiet)
            middle = std::max(middle, button->bodyRect().center().y());
    }
    for (SoftButton* button : m_buttons) {
        const int natural = button->sizeHint().height();
        // A quiet button grows by twice the gap, so its centred label lands at middle. For
        // example, with middle 18 and a natural height of 20, the gap is 8 and the height becomes
        // 36, whose centre is 18. When every button is quiet, middle stays 0 and no height
        // changes.
        if (button->kind() == SoftButton::Kind::Quiet && middle > natural / 2.0)
            button->setFixedHeight(natural + 2 * int(std::lround(middle - natural / 2.0)));
    }
    column->addWidget(holder);
}

// Returns the first button whose label equals title, or null when no label matches. If two buttons
// share a title, the earlier one is returned.
SoftButton* BuildActionRow::button(const QString& title) const
{
    for (SoftButton* button : m_buttons)
        if (button->label() == title)
            return button;
    return nullptr;
}

QStringList BuildActionRow::titles() const
{
    QStringList out;
    for (SoftButton* button : m_buttons)
        out.append(button->label());
    return out;
}

} // namespace qh
