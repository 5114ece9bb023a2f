#pragma once

#include <QObject>

class QSocketNotifier;

namespace qh {

// SIGTERM and SIGINT brought into the event loop: the handler only writes a byte to a
// socket pair, and `received` is emitted from the loop, where anything may be done.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signal);

private:
    static void handle(int signal);
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace qh
