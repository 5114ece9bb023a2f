#pragma once

#include "Chrome/ChromeButtonStyle.h"
#include "Controls/HoverButton.h"
#include "Design/Brand/Brand.h"
#include "Session/OpenDeckPointer.h"

#include <QPointer>

namespace qh {

class AppModel;

// The last part of the brand group: the emblem and name of the lens dealing the open
// deck, in a thin capsule. A click toggles the session's dealer picker flag; the chrome
// shows the picker under the chip while it is set.
class DealerChip : public HoverButton {
    Q_OBJECT

public:
    DealerChip(AppModel& app, OpenDeck& session, const DeckTheme& theme, QWidget* parent = nullptr);

    // How the chip is laid out and lettered.
    struct Style {
        // Room around the emblem and name, and between the two.
        QSizeF pad { 8, 4 };
        qreal spacing = 6;
        qreal emblem = 12;
        QFont font = Brand::text(12.5, FontWeight::Medium, false);
    };

    void setTheme(const DeckTheme& theme);
    // The name shown: the deck's lens, else the settings' default, else the built-in one.
    QString dealerName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    OpenDeckPointer m_session;
    ChromeButtonStyle m_style;
    Style m_look;
};

} // namespace qh
