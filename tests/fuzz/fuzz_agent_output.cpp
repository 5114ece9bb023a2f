// What an agent program prints is outside input. The bytes are read as each program's
// output (and, for Codex, as its last message), as the words of a failed run, and as a
// schema to adapt for Claude Code; nothing may crash, and adapting twice changes nothing
// more than adapting once.
#include "Providers/AgentCLIProvider.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    (void)qh::AgentCLIProvider::lastJSONObject(text);
    for (const qh::AgentKind kind : qh::allAgentKinds()) {
        (void)qh::AgentCLIProvider::extract(kind, text, kind == qh::AgentKind::Codex ? text : QString());
        const qh::AIError failure = qh::AgentCLIProvider::failure(kind, text, text.left(text.size() / 2));
        (void)failure.detail();
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue schema = document.isObject() ? QJsonValue(document.object())
        : document.isArray()                      ? QJsonValue(document.array())
                                                  : QJsonValue(text);
    const QJsonValue once = qh::AgentCLIProvider::claudeResponseSchema(schema);
    if (qh::AgentCLIProvider::claudeResponseSchema(once) != once)
        __builtin_trap();
    return 0;
}
