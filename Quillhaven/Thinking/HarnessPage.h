#pragma once

#include <QWidget>

namespace qh {

class HarnessSheet;

// One page of the thinking panel: built once, then refreshed from the session whenever
// what it shows may have changed. A page keeps its editors across refreshes, so typing
// keeps its text, caret and focus.
class HarnessPage : public QWidget {
    Q_OBJECT

public:
    explicit HarnessPage(HarnessSheet& sheet, QWidget* parent = nullptr);

    virtual void refresh() = 0;

protected:
    HarnessSheet& m_sheet;
};

} // namespace qh
