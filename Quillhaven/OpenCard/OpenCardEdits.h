#pragma once

#include <QString>

namespace qh {

// The edit buffers of an open card, shared by its two faces: whether its words are being
// edited, and the title, body, notes and set-aside reason as typed.
struct OpenCardEdits {
    bool editing = false;
    QString title;
    QString bodyText;
    QString notes;
    QString reason;
};

} // namespace qh
