#pragma once

#include <QObject>
#include <QPointer>

class QVariantAnimation;
class QWidget;

namespace qh {

// Keeps a widget's pending dots breathing: it repaints the widget on the animation
// timer while asked to run, and gives the dots' opacity at that moment. Under Reduce
// Motion the dots stand at full opacity and nothing runs.
class PendingPulse final : public QObject {
public:
    PendingPulse(QWidget* widget, bool reduceMotion);

    // Runs only while some dot is on show, so an idle card asks for no frames.
    void setRunning(bool on);
    bool running() const;
    double opacity() const;

private:
    QPointer<QWidget> m_widget;
    QVariantAnimation* m_clock = nullptr;
    bool m_reduceMotion;
};

} // namespace qh
