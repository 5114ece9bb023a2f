#pragma once

#include "Providers/AIProvider.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace qh {

// Reads Claude Code's stream-json output as it arrives, one JSON event per line, and
// reports the card reply grown so far: the partial input of its "StructuredOutput" tool
// call, or the text of the message while that text begins with "{". The callback always
// gets the whole text so far, and gets the same texts however the output is cut into
// chunks. Everything else in the output (the session start, whole messages, the final
// result) is read after the run. One value serves one run; it has no lock of its own.
class ClaudeCardStream {
public:
    void append(QByteArrayView bytes, const PartialTextCallback& onPartial);
    // Handles a last line that ended without a newline.
    void finish(const PartialTextCallback& onPartial);

private:
    void consume(QByteArrayView line, const PartialTextCallback& onPartial);

    QByteArray m_buffer;
    // How much of the buffer is known to hold no newline.
    qsizetype m_scanned = 0;
    std::optional<qint64> m_structuredIndex;
    std::optional<qint64> m_textIndex;
    QString m_structured;
    QString m_text;
    bool m_sawStructured = false;
};

} // namespace qh
