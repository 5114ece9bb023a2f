#pragma once

#include "Model/ContextReceipt.h"

#include <QMutex>

#include <optional>

namespace qh {

// The final context receipt of one model step, once known. Every copy of a request
// shares one box, so the dealing engine can record the receipt it extended while the
// caller holds another copy.
class ContextReceiptBox {
public:
    void set(std::optional<ContextReceipt> receipt);
    std::optional<ContextReceipt> current() const;

private:
    mutable QMutex m_lock;
    std::optional<ContextReceipt> m_receipt;
};

} // namespace qh
