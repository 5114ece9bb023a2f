#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Session/Motion.h"
#include "Session/OpenDeckPointer.h"

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace qh {

class ChromeLayer;

// What lies under the chrome and takes no click: a wash of the table colour along the
// top (hidden while My Deck is open) and along the bottom (hidden while My Deck or the
// composer shows), the shadows of the chrome's raised parts, and the dock band's last
// picture while it fades out. The gradients are drawn
// from strips made once per theme and stretched across.
class ChromeShade : public QWidget {
    Q_OBJECT

public:
    ChromeShade(OpenDeck& session, ChromeLayer& layer, const DeckTheme& theme, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    // Where each gradient's opacity is heading: 0 hidden, 1 shown.
    qreal topOpacity() const;
    qreal bottomOpacity() const;
    // The opacities drawn now, on their way when the change that moved them was animated.
    qreal paintedTopOpacity() const { return m_paintedTop; }
    qreal paintedBottomOpacity() const { return m_paintedBottom; }

    static constexpr int topHeight = 64;
    static constexpr int bottomHeight = 110;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void makeStrips();
    // Moves the painted opacities toward their targets with the motion of the change.
    void followGradients(const Motion& motion);
    void fade(QVariantAnimation& animation, qreal& painted, qreal target, const Motion& motion);

    OpenDeckPointer m_session;
    QPointer<ChromeLayer> m_layer;
    DeckTheme m_theme;
    QImage m_top;
    QImage m_bottom;
    qreal m_paintedTop = 1;
    qreal m_paintedBottom = 1;
    QVariantAnimation m_topFade;
    QVariantAnimation m_bottomFade;
    QImage m_wideTop;
    QImage m_wideBottom;
};

} // namespace qh
