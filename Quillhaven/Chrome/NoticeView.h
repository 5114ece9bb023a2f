#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Session/Notice.h"

#include <QWidget>

#include <functional>

namespace qh {

class NoticeActionButton;

// The session's passing message on a small card: the text, wrapping when long, and the
// notice's one action as an underlined word when it has both a title and an action. A
// click anywhere else dismisses it; a click on the action dismisses it first and then
// runs the action, so a notice the action posts stays. It holds no state beyond what it
// shows; its shadow is painted by the chrome's shade beneath it.
class NoticeView : public QWidget {
    Q_OBJECT

public:
    NoticeView(const Notice& notice, const DeckTheme& theme, std::function<void()> dismiss,
        QWidget* parent = nullptr);

    const Notice& notice() const { return m_notice; }
    void setTheme(const DeckTheme& theme);
    bool hasAction() const { return m_notice.actionTitle && m_notice.action; }
    // Where the action word lies; empty without one.
    QRectF actionRect() const;
    NoticeActionButton* actionButton() const { return m_action; }
    // The notice is leaving: its action takes no more presses, from the keyboard either.
    void retire();

    QSize sizeHint() const override;
    static QFont textFont();
    // Room around the text, and between it and the action word.
    struct Style {
        QSizeF pad { 14, 9 };
        qreal spacing = 14;
    };
    static constexpr qreal maxTextWidth = 520;
    static constexpr qreal radius = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSizeF textSize() const;
    void act();

    Notice m_notice;
    DeckTheme m_theme;
    Style m_style;
    std::function<void()> m_dismiss;
    NoticeActionButton* m_action = nullptr;
};

} // namespace qh
