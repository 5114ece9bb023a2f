#pragma once

#include "Model/ContextReceipt.h"

#include <QUrl>

namespace qh {

// A compiled context: the text a model is given and the receipt of that text. Never
// stored, so it has no JSON form.
struct ContextPacket {
    QString text;
    ContextReceipt receipt;
    QList<QUrl> linkedURLs; // web addresses found in the step's own material, at most four
};

} // namespace qh
