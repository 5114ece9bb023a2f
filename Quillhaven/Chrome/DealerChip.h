#pragma once

#include "Chrome/ChromeButtonStyle.h"
#include "Session/OpenDeckPointer.h"

#include <QAbstractButton>
#include <QPointer>

namespace qh {

class AppModel;

// The last part of the brand group: the emblem and name of the lens dealing the open
// deck, in a thin capsule. A click toggles the session's dealer picker flag; the chrome
// shows the picker under the chip while it is set.
class DealerChip : public QAbstractButton {
    Q_OBJECT

public:
    DealerChip(AppModel& app, OpenDeck& session, const DeckTheme& theme, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    // The name shown: the deck's lens, else the settings' default, else the built-in one.
    QString dealerName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void follow();

    OpenDeckPointer m_session;
    ChromeButtonStyle m_style;
    bool m_hover = false;
};

} // namespace qh
