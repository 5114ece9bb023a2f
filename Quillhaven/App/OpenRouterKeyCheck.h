#pragma once

#include "App/KeyCheckOutcome.h"
#include "Providers/HttpExchange.h"
#include "Providers/ProviderConfig.h"
#include "Support/CancellationToken.h"
#include "Support/Expected.h"
#include "Support/ThreadPoolRunner.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <functional>

namespace qh {

class Preferences;

// Checks an OpenRouter key with one tiny request on a worker thread and, back on the GUI
// thread, stores an accepted key and makes OpenRouter the provider. The preferences are
// all it reads and changes.
class OpenRouterKeyCheck final : public QObject {
    Q_OBJECT
public:
    // Where key checks are sent and how long they may take; tests point them at a
    // server of their own.
    struct Endpoint {
        QUrl base = ProviderConfig::openRouterBase();
        HttpLimits limits;
    };

    explicit OpenRouterKeyCheck(Preferences& prefs, QObject* parent = nullptr);
    ~OpenRouterKeyCheck() override;

    void setEndpoint(Endpoint endpoint) { m_endpoint = std::move(endpoint); }

    // Checks the key, trimmed; a blank key does nothing and gives false. The outcome is
    // applied whether or not anyone still waits for it: the accepted key is stored first,
    // and only when the key store took it does OpenRouter become the provider and the
    // agent program choice clear. Then `done` runs while `receiver` lives, and then, after
    // a success, `ready`. The key never appears in an outcome's sentence.
    bool check(const QString& key, QObject* receiver, std::function<void(const KeyCheckOutcome&)> done,
        std::function<void()> ready);
    // Whether a check is on its way: its outcome not yet applied.
    bool checking() const { return !m_checks.isEmpty(); }
    // Cancels the checks on their way and waits for their threads.
    void stop();

private:
    struct Asked {
        QPointer<QObject> receiver;
        std::function<void(const KeyCheckOutcome&)> done;
        std::function<void()> ready;
    };
    void finish(quint64 check, const QString& key, Expected<void, AIError> pinged, const Asked& asked);

    Preferences& m_prefs;
    Endpoint m_endpoint;
    QHash<quint64, CancellationToken> m_checks; // running checks, cancelled on `stop`
    quint64 m_next = 1;
    ThreadPoolRunner m_pool { QThread::idealThreadCount() };
};

} // namespace qh
