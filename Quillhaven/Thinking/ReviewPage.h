#pragma once

#include "Thinking/HarnessPage.h"

class QVBoxLayout;

namespace qh {

// The answers whose recorded context changed, each with what changed and the ways on:
// revisit, mark reviewed, or inspect its receipt on the context page.
class ReviewPage : public HarnessPage {
    Q_OBJECT

public:
    explicit ReviewPage(HarnessSheet& sheet, QWidget* parent = nullptr);
    void refresh() override;

private:
    QVBoxLayout* m_column;
};

} // namespace qh
