#pragma once

#include <QObject>

namespace qh {

class Preferences;

// Tells when the settings come to allow a model request (`Preferences::isConfigured`
// turns true). The value the settings start with is not a change.
class ReadinessWatch final : public QObject {
    Q_OBJECT

public:
    explicit ReadinessWatch(Preferences& prefs, QObject* parent = nullptr);

    bool ready() const { return m_ready; }

Q_SIGNALS:
    void becameReady();

private:
    void recheck();

    Preferences& m_prefs;
    bool m_ready;
};

} // namespace qh
