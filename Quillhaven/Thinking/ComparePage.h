#pragma once

#include "Thinking/HarnessPage.h"

class QVBoxLayout;

namespace qh {

class SoftButton;
class SoftTextEditor;

// Ticking alternatives and criteria for a comparison, and the saved comparisons with
// their result card and an adopt button per alternative.
class ComparePage : public HarnessPage {
    Q_OBJECT

public:
    explicit ComparePage(HarnessSheet& sheet, QWidget* parent = nullptr);
    void refresh() override;

private:
    void follow();

    QVBoxLayout* m_choices;
    QVBoxLayout* m_list;
    SoftTextEditor* m_criteria;
    SoftButton* m_compare;
};

} // namespace qh
