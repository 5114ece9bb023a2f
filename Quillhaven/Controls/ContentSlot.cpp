/*
 * Keeps one replaceable child of a container in its vertical layout.
 */
#include "Controls/ContentSlot.h"

#include <QVBoxLayout>

namespace qh {

ContentSlot::ContentSlot(QWidget* container)
    : m_layout(new QVBoxLayout(container))
{
    m_layout->setSpacing(0);
}

void ContentSlot::setContent(QWidget* content)
{
    if (content == m_content)
        return;
    // If the old content was already deleted elsewhere, the QPointer is null and this deletes
    // nothing.
    delete m_content;
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

} // namespace qh
