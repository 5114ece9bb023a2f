#pragma once

#include "Sources/SourceReadError.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"

#include <QString>

#include <chrono>

namespace qh {

// The text of a legacy Word document (".doc"), through the catdoc program. It is started
// with an argument list, never through a shell, stopped after a time limit, and its output
// is read to a fixed size at most.
struct LegacyDocText {
    QString text;
    bool cut = false;

    static Expected<LegacyDocText, SourceReadError> read(const QString& path, qsizetype outputLimit,
        const CancellationToken& token, std::chrono::milliseconds timeLimit = std::chrono::seconds(20));
};

} // namespace qh
