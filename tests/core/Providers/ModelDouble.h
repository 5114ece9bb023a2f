#pragma once

#include "core/Providers/LoopbackHttpServer.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace qh::test {

// The model services Claude Code (Anthropic Messages) and Codex (OpenAI Responses) talk to,
// on this computer. Both answer with one card, streamed.
class ModelDouble {
public:
    ModelDouble();

    // The card every answer carries, as the model writes it.
    static QByteArray cardReply();

    QString base() const { return m_server.url().toString(); }
    // The bodies of the model requests that reached the double.
    QList<QJsonObject> modelRequests(const QByteArray& path) const;

private:
    LoopbackHttpServer m_server;
};

} // namespace qh::test
