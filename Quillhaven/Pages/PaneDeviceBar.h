#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Pages/PageDevice.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace qh {

// A page preview pane's bar of widths (fit, phone, tablet, desktop) and, while the
// folder's dev server runs for a local page, the server's command and "Stop" at its
// right end. It lays its parts out once per change of size, scale or server and both
// paints and answers the pointer from that one layout. Clicks elsewhere fall through to
// what lies behind. Painted; GUI thread only.
class PaneDeviceBar final : public QWidget {
    Q_OBJECT

public:
    // The bar's row at scale 1 and the space below it.
    static constexpr qreal row = 24;
    static constexpr qreal below = 6;
    static constexpr qreal height = row + below;

    // Where the bar's parts lie, in the bar.
    struct Layout {
        QList<QRectF> devices; // in the order of PageDevice::all()
        QRectF command; // empty without a running server
        QRectF stop;
    };

    explicit PaneDeviceBar(QWidget* parent);

    void setTheme(const DeckTheme& theme);
    void setScale(qreal scale);
    // The row's sides are indented where the pane lies on a card's face.
    void setInset(bool inset);
    // Where the row starts in the bar: the part of a pixel its place in the pane falls
    // below the bar's top edge.
    void setTop(qreal top);
    void setDevice(PageDevice::Kind device);
    // The running dev server's command; none: no server end.
    void setServer(const std::optional<QString>& command);

    PageDevice::Kind device() const { return m_device; }
    const Layout& layout() const { return m_layout; }
    // The button of a width, in the bar.
    QRectF area(PageDevice::Kind device) const;
    bool serverShown() const { return m_server.has_value(); }
    QString command() const { return m_server.value_or(QString()); }

Q_SIGNALS:
    void chosen(qh::PageDevice::Kind device);
    void stopPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layOut();

    DeckTheme m_theme;
    qreal m_scale = 1;
    bool m_inset = false;
    qreal m_top = 0;
    PageDevice::Kind m_device = PageDevice::Kind::Fit;
    std::optional<QString> m_server;
    Layout m_layout;
};

} // namespace qh
