#pragma once

#include "Design/DeckTheme.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace qh {

class ChromeLayer;
class ProjectSession;

// What lies under the chrome and takes no click: a wash of the table colour along the
// top (hidden while My Deck is open) and along the bottom (hidden while My Deck or the
// composer shows), the shadows of the chrome's raised parts, and the dock band's last
// picture while it fades out. The gradients are drawn
// from strips made once per theme and stretched across.
class ChromeShade : public QWidget {
    Q_OBJECT

public:
    ChromeShade(
        ProjectSession& session, ChromeLayer& layer, const DeckTheme& theme, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    qreal topOpacity() const;
    qreal bottomOpacity() const;

    static constexpr int topHeight = 64;
    static constexpr int bottomHeight = 110;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void makeStrips();

    QPointer<ProjectSession> m_session;
    QPointer<ChromeLayer> m_layer;
    DeckTheme m_theme;
    QImage m_top;
    QImage m_bottom;
    QImage m_wideTop;
    QImage m_wideBottom;
};

} // namespace qh
