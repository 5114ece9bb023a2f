// The model lists of the agent programs arrive as lines of JSON from another program. The
// bytes are framed into messages as the discovery connection frames them (in chunks the
// first byte picks), and every object is read as Claude Code's answer and as a page of
// Codex's list; entries never repeat an id and never have an empty one.
#include "Providers/AgentModelCatalog.h"
#include "Providers/ModelDiscoveryConnection.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

void checkEntries(
    const qh::Expected<QList<qh::AgentModelCatalog::Entry>, qh::AgentModelCatalog::DiscoveryError>& entries)
{
    if (!entries)
        return;
    QSet<QString> ids;
    for (const auto& entry : *entries) {
        if (entry.id.isEmpty() || ids.contains(entry.id))
            __builtin_trap();
        ids.insert(entry.id);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    QByteArray buffer;
    while (!rest.isEmpty()) {
        const qsizetype take = std::min(chunk, rest.size());
        buffer += rest.first(take);
        rest = rest.sliced(take);
        while (auto message = qh::ModelDiscoveryConnection::nextMessage(buffer)) {
            if (!*message)
                continue;
            checkEntries(qh::AgentModelCatalog::claudeEntries(**message));
            checkEntries(qh::AgentModelCatalog::codexEntries(**message));
        }
        if (buffer.contains('\n'))
            __builtin_trap();
    }
    return 0;
}
