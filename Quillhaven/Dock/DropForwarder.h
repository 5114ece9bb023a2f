#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace qh {

// Hands the drags that reach a layer over the table on to the table below: a file, a
// page or a text dropped on the chrome takes the same road as one dropped on the
// canvas, whose highlight shows while it hovers. Watches the widgets it is given.
class DropForwarder final : public QObject {
    Q_OBJECT

public:
    DropForwarder(QWidget* target, QObject* parent = nullptr);

    // Makes `widget` accept drags the target takes and forward them.
    void watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void deliver(QEvent& event);

    QPointer<QWidget> m_target;
    bool m_forwarding = false;
};

} // namespace qh
