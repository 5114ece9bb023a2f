#pragma once

#include "Thinking/HarnessPage.h"

class QVBoxLayout;

namespace qh {

class SoftButton;
class SoftTextField;

// Saving the deck's thinking under a name, and the saved waypoints, newest first, each
// with the ways back to it.
class WaypointPage : public HarnessPage {
    Q_OBJECT

public:
    explicit WaypointPage(HarnessSheet& sheet, QWidget* parent = nullptr);
    void refresh() override;

    SoftButton* saveButton() const { return m_save; }

private:
    QVBoxLayout* m_heading;
    QVBoxLayout* m_list;
    SoftTextField* m_name;
    SoftButton* m_save;
};

} // namespace qh
