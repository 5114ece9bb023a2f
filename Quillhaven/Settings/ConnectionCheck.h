#pragma once

#include "Providers/AIProvider.h"
#include "Support/TaskHandle.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qh {

// The Model pane's connection check. Each check runs its provider's `ping` on a worker
// with a token; starting a check cancels the one before (and drops its outcome), so an
// older one that ends last never stands, and "testing" lasts until the newest ends. The
// end of this object cancels the running check too. Main thread.
class ConnectionCheck final : public QObject {
    Q_OBJECT
public:
    explicit ConnectionCheck(QObject* parent = nullptr);
    ~ConnectionCheck() override;

    // `connected` names what answered, read when the check succeeds.
    void start(std::shared_ptr<const AIProvider> provider, std::function<QString()> connected);
    // Hides the outcome and drops the running check's.
    void clear();
    // Shows a failure that no check found (a key the key store refused).
    void fail(const QString& sentence);

    bool testing() const { return m_testing; }
    const std::optional<QString>& result() const { return m_result; }
    bool ok() const { return m_ok; }
    // How many checks have started.
    quint64 started() const { return m_newest; }

    // "Connected to …", or the error's headline, ". " and its detail.
    static QString sentence(const Expected<void, AIError>& outcome, const QString& connected);

Q_SIGNALS:
    void changed();

private:
    void finish(const Expected<void, AIError>& outcome);

    quint64 m_newest = 0;
    TaskHandle m_running;
    std::function<QString()> m_connected;
    bool m_testing = false;
    std::optional<QString> m_result;
    bool m_ok = false;
};

} // namespace qh
