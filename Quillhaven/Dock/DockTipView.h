#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Dock/DockTip.h"
#include "Dock/DockTipStyle.h"

#include <QWidget>

namespace qh {

// The dark capsule that shows the tip of the dock control under the pointer: the title
// in cream and the detail in crema, on one line at its natural width however narrow the
// window. The same on every theme. It never takes the pointer.
class DockTipView final : public QWidget {
    Q_OBJECT

public:
    DockTipView(
        const DockTip& tip, const DeckTheme& theme, const DockTipStyle& style, QWidget* parent = nullptr);

    const DockTip& tip() const { return m_tip; }
    void setTip(const DockTip& tip);

    // The capsule's natural size; the widget adds room for its shadow around it.
    static QSizeF capsuleSize(const DockTip& tip, const DockTipStyle& style);
    QSize sizeHint() const override;
    // Where the capsule lies inside the widget.
    QRectF capsuleRect() const;

    static constexpr int shadowMargin = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DockTip m_tip;
    DeckTheme m_theme;
    DockTipStyle m_style;
};

} // namespace qh
