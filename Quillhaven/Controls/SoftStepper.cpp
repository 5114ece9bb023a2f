/*
 * Keeps an integer within [minimum, maximum] and moves it by one step on each minus or plus click.
 * After every change, follow() rebuilds the label from the caller's callback and enables or
 * disables the buttons. Only stepBy() emits valueChanged, so setValue() and font changes refresh
 * the display silently. The bounds must satisfy minimum ≤ maximum for the clamps to be valid.
 */
#include "Controls/SoftStepper.h"

#include "Controls/SoftButton.h"
#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"

#include <QHBoxLayout>

#include <algorithm>

namespace qh {

SoftStepper::SoftStepper(std::function<QString(int)> label, int minimum, int maximum, int step,
    const DeckTheme& theme, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_step(std::max(1, step))
    , m_value(minimum)
    , m_text(new SoftText({}, Brand::text(13, FontWeight::Regular, false), theme.ink, SoftText::Lines::One))
    , m_minus(new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("−"), theme))
    , m_plus(new SoftButton(SoftButton::Kind::Secondary, QStringLiteral("+"), theme))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_text);
    row->addWidget(m_minus);
    row->addWidget(m_plus);
    row->addStretch();
    m_minus->setAccessibleName(QStringLiteral("Decrease"));
    m_plus->setAccessibleName(QStringLiteral("Increase"));
    connect(m_minus, &QAbstractButton::clicked, this, [this] { stepBy(-1); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { stepBy(1); });
    // The first follow() writes the initial label and disables minus, because the value starts at
    // the minimum.
    follow();
}

QString SoftStepper::labelText() const
{
    return m_text->text();
}

void SoftStepper::setLabelFont(const QFont& font)
{
    m_text->setFont(font);
    follow();
}

void SoftStepper::setValue(int value)
{
    m_value = std::clamp(value, m_minimum, m_maximum);
    follow();
}

void SoftStepper::stepBy(int direction)
{
    // The move is clamped to the bounds. With bounds 0 to 10, step 3 and value 9, the next value
    // 12 becomes 10; a further press stays at 10 and returns without a signal.
    const int next = std::clamp(m_value + direction * m_step, m_minimum, m_maximum);
    if (next == m_value)
        return;
    m_value = next;
    follow();
    Q_EMIT valueChanged(m_value);
}

void SoftStepper::follow()
{
    m_text->setText(m_label(m_value));
    // The label's minimum width is reset to its current text's width each time, so the row cannot
    // squeeze a longer label.
    m_text->setMinimumWidth(m_text->sizeHint().width());
    // Each button is usable only while a step in its direction can still change the value.
    m_minus->setEnabled(m_value > m_minimum);
    m_plus->setEnabled(m_value < m_maximum);
}

} // namespace qh
