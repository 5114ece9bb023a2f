/*
 * Keeps the owning sheet by reference for subclasses' use.
 */
#include "Thinking/HarnessPage.h"

namespace qh {

HarnessPage::HarnessPage(HarnessSheet& sheet, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
{
}

} // namespace qh
