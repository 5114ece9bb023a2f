// Both agent parsers read another program's output: any lines must be taken without a
// crash, and a Claude Code line yields at most one end of the run, only for a result line.
#include "BuildMode/ClaudeStreamParser.h"
#include "BuildMode/CodexEventParser.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    qh::ClaudeStreamParser claude(QStringLiteral("/tmp/run"));
    qh::CodexEventParser codex(QStringLiteral("/tmp/run"));
    for (const QString& line : text.split(u'\n')) {
        int ends = 0;
        for (const qh::BuildEvent& event : claude.parse(line, now)) {
            if (std::holds_alternative<qh::BuildEvents::Finished>(event)
                || std::holds_alternative<qh::BuildEvents::Failed>(event))
                ++ends;
        }
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        const bool result = object.value(QStringLiteral("type")) == QStringLiteral("result");
        if (ends != (result ? 1 : 0))
            __builtin_trap();
        codex.parse(line, now);
    }
    return 0;
}
