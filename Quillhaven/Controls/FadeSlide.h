#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <optional>

class QVariantAnimation;
class QWidget;

namespace qh {

// Shows, hides and fades one widget by paint opacity, and may slide it in from an offset
// of its resting place as it fades in. Every view that fades goes through here: a whole
// widget paints straight, with no effect between it and the screen.
//
// A fade starts from wherever the widget stands, so one turned back halfway continues
// from there. Main thread only.
class FadeSlide final : public QObject {
    Q_OBJECT
public:
    // What a widget faded all the way out becomes once the fade ends.
    enum class WhenOut {
        // Stays shown, painting nothing.
        Keep,
        // Hidden; fading in shows it again.
        Hide,
        // Paints straight again: its owner draws nothing by then.
        Straight,
    };

    // Starts whole, or at `opacity`, without moving; the wrapper is the widget's child.
    explicit FadeSlide(QWidget* target, qreal opacity = 1);

    // Paints `widget` at `opacity` at once, 0 to 1; at 1 it paints straight. For views
    // whose owners step the fade themselves.
    static void paintAt(QWidget* widget, qreal opacity);

    void setDuration(int milliseconds);
    void setEasing(const QEasingCurve& easing);
    void setWhenOut(WhenOut whenOut) { m_whenOut = whenOut; }
    // Where the widget stands when whole, and how far from there it starts when out.
    void setSlide(const QPointF& offsetWhenOut);
    void place(const QRect& rest);

    // Fades towards `opacity` over the duration from where it stands now.
    void fadeTo(qreal opacity);
    // Stands at `opacity` at once, as a fade that has ended would.
    void jumpTo(qreal opacity);

    qreal opacity() const { return m_opacity; }
    // Where the fade under way ends, or where the widget stands.
    qreal goal() const { return m_goal; }
    bool isFading() const;

Q_SIGNALS:
    // Each frame of a fade, with the opacity painted.
    void stepped(qreal opacity);
    // A fade ran to its end (not one stopped by another, nor a jump).
    void finished();

private:
    void apply(qreal opacity);
    void settle();

    QPointer<QWidget> m_widget;
    QVariantAnimation* m_fade;
    qreal m_opacity;
    qreal m_goal;
    WhenOut m_whenOut = WhenOut::Keep;
    QPointF m_slide;
    std::optional<QRect> m_rest;
};

} // namespace qh
