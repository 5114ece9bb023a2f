// The tool endpoint answers bodies from a local program: any body gets exactly one answer,
// with a body unless it is 202, and every tool it runs is a known one.
#include "AgentTools/AgentToolServer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    int answers = 0;
    qh::AgentToolServer::handle(
        body,
        [](qh::AgentTool tool, const QJsonObject&, qh::AgentToolServer::Answer answer) {
            answer(tool == qh::AgentTool::Approve ? qh::AgentToolResult::error(QStringLiteral("no"))
                                                  : qh::AgentToolResult::text(tool.rawName()));
        },
        [&](qh::AgentToolServer::Response response) {
            ++answers;
            const bool known = response.status == 200 || response.status == 202 || response.status == 400;
            if (!known || response.body.has_value() == (response.status == 202))
                __builtin_trap();
        });
    if (answers != 1)
        __builtin_trap();
    return 0;
}
