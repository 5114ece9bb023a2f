#pragma once

#include "Thinking/HarnessPage.h"

class QVBoxLayout;

namespace qh {

class SoftButton;
class SoftStepper;
class SoftTextEditor;
class SoftTextField;
class SoftToggle;

// A goal for a build agent: the outcome, its success criteria and the limits of the
// work, then the deck's current goal with the runs made for it.
class GoalPage : public HarnessPage {
    Q_OBJECT

public:
    explicit GoalPage(HarnessSheet& sheet, QWidget* parent = nullptr);
    void refresh() override;

    SoftButton* startButton() const { return m_start; }
    SoftStepper* minutesStepper() const { return m_minutes; }
    SoftStepper* stepsStepper() const { return m_steps; }
    SoftStepper* attemptsStepper() const { return m_attempts; }
    SoftToggle* repairToggle() const { return m_repair; }
    SoftTextField* costField() const { return m_cost; }

private:
    void follow();

    SoftTextEditor* m_instruction;
    SoftTextEditor* m_criteria;
    SoftStepper* m_minutes = nullptr;
    SoftStepper* m_steps = nullptr;
    SoftStepper* m_attempts;
    SoftToggle* m_repair;
    SoftTextField* m_cost;
    SoftButton* m_start;
    QVBoxLayout* m_current;
};

} // namespace qh
