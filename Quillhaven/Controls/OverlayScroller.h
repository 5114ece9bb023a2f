#pragma once

#include <QColor>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

class QAbstractScrollArea;

namespace qh {

// A thin scroll knob laid over the right edge of a scroll area whose scroll bars are
// hidden, in the manner of overlay scrollers: it shows only while there is more text
// than room, and then only while the pointer is over the area or for a second after
// each scroll. It takes no clicks; the wheel and the keyboard scroll as before.
class OverlayScroller : public QWidget {
    Q_OBJECT

public:
    OverlayScroller(QAbstractScrollArea* area, const QColor& color);

    void setColor(const QColor& color);
    // Whether the knob shows now.
    bool shown() const;

    static constexpr int lingering = 1000; // milliseconds after a scroll
    static constexpr qreal thickness = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void scrolled();

    // The area's parts, kept from the start: events still reach the filter while the area
    // is being torn down, when it is no longer a scroll area to ask.
    QWidget* m_area;
    QPointer<QWidget> m_viewport;
    QPointer<QScrollBar> m_bar;
    QColor m_color;
    bool m_hovered = false;
    QTimer m_linger;
};

} // namespace qh
