#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Settings/AgentModelChoice.h"

#include <QWidget>

namespace qh {

class SoftButton;
class SoftDropdown;
class SoftText;
class SoftTextField;

// The one chooser of an agent program's model, shown by the Model pane (the program
// that writes cards) and the Build tab (the program that builds): a "Model" row with the
// dropdown and Refresh, the custom row while it is open, and a status line saying where
// the list came from, that it is loading, or why it could not be loaded.
class AgentModelPicker final : public QWidget {
    Q_OBJECT
public:
    AgentModelPicker(AgentModelChoice* choice, const DeckTheme& theme, QWidget* parent = nullptr);

    AgentModelChoice& choice() const { return *m_choice; }
    SoftDropdown* dropdown() const { return m_dropdown; }
    SoftButton* refreshButton() const { return m_refresh; }
    SoftTextField* customField() const { return m_field; }
    SoftButton* useButton() const { return m_use; }
    QWidget* customRow() const { return m_customRow; }
    SoftText* statusLine() const { return m_status; }

private:
    void follow();

    AgentModelChoice* m_choice;
    SoftDropdown* m_dropdown;
    SoftButton* m_refresh;
    QWidget* m_customRow;
    SoftTextField* m_field;
    SoftButton* m_use;
    SoftText* m_status;
};

} // namespace qh
