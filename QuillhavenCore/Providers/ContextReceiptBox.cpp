/*
 * Guards one optional receipt with a mutex, so set and current may run from different threads.
 */
#include "Providers/ContextReceiptBox.h"

#include <QMutexLocker>

namespace qh {

void ContextReceiptBox::set(std::optional<ContextReceipt> receipt)
{
    QMutexLocker lock(&m_lock);
    m_receipt = std::move(receipt);
}

std::optional<ContextReceipt> ContextReceiptBox::current() const
{
    QMutexLocker lock(&m_lock);
    return m_receipt;
}

} // namespace qh
