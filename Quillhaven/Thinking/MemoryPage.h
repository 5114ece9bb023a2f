#pragma once

#include "Thinking/HarnessPage.h"

class QVBoxLayout;

namespace qh {

class SoftDropdown;
class SoftTextField;

// Kept thinking of another deck of the library, searchable, each card with the ways to
// bring it here: to consider, or as a decision for this path.
class MemoryPage : public HarnessPage {
    Q_OBJECT

public:
    explicit MemoryPage(HarnessSheet& sheet, QWidget* parent = nullptr);
    void refresh() override;

private:
    QVBoxLayout* m_column;
    QWidget* m_controls;
    SoftDropdown* m_deck = nullptr;
    SoftTextField* m_query;
    QVBoxLayout* m_list;
    QWidget* m_none;
};

} // namespace qh
