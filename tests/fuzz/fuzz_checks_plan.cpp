// A workspace's checks file is written by an agent. Whatever its bytes, the plan is one
// rejection or 1 to 12 runnable-looking entries, and only no-op commands carry the no-op
// verdict. The same bytes as a failed check's output give an excerpt of bounded lines.
#include "BuildMode/CheckPlan.h"
#include "Support/Text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<qh::CheckPlan::Command> commands = qh::CheckPlan::fromChecksFile(bytes);
    if (commands.isEmpty() || commands.size() > 12)
        __builtin_trap();
    const bool rejected = commands.size() == 1 && commands.at(0).command.isEmpty()
        && commands.at(0).validationError == QString::fromUtf8(qh::CheckPlan::rejectedFile);
    if (!rejected) {
        for (const auto& command : commands) {
            if (qh::Text::trimmedBy(command.command, qh::Text::isSpaceOrTab).isEmpty()
                || qh::Text::trimmedBy(command.name, qh::Text::isSpaceOrTab).isEmpty())
                __builtin_trap();
            if (qh::Text::characterCount(command.command) > 4000)
                __builtin_trap();
            if (command.validationError.has_value() != qh::CheckPlan::obviousNoOp(command.command))
                __builtin_trap();
        }
    }

    const QString text = QString::fromUtf8(bytes);
    const qsizetype limit = size == 0 ? 1 : 1 + data[0] % 20;
    const QStringList excerpt = qh::CheckPlan::failureExcerpt(text, limit).split(QLatin1Char('\n'));
    if (excerpt.size() > std::max<qsizetype>(limit + 1, 10))
        __builtin_trap();
    for (const QString& line : excerpt) {
        if (qh::Text::characterCount(line) > 240)
            __builtin_trap();
    }
    return 0;
}
