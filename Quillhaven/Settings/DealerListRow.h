#pragma once

#include "Dealing/DealerProfile.h"
#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>
#include <QFont>
#include <QStaticText>

namespace qh {

// One lens in the Dealers pane's list: its emblem and name, a copper dot while a
// built-in lens is edited, and "DEFAULT" on the default lens. The selected row is washed
// deeper than a hovered one. A click selects it.
class DealerListRow final : public QAbstractButton {
    Q_OBJECT
public:
    DealerListRow(const DealerProfile& dealer, bool on, bool isDefault, bool edited, const DeckTheme& theme,
        QWidget* parent = nullptr);

    // Room around the row's emblem, name and marks, the gap between them, and the
    // emblem's size.
    struct Style {
        QSizeF inset { 9, 7 };
        qreal apart = 9;
        qreal emblem = 13;
    };

    // Shows the lens in this row as it is now; the row's size follows only when the
    // selection changes its font.
    void showLens(const DealerProfile& dealer, bool on, bool isDefault, bool edited);

    const DealerProfile& dealer() const { return m_dealer; }
    bool on() const { return m_on; }
    bool isDefault() const { return m_default; }
    bool edited() const { return m_edited; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The name as it fits `width`, laid out: made again only when the name, font or
    // width changed, as a long list paints many rows often.
    const QStaticText& shownName(const QFont& font, qreal width);

    DealerProfile m_dealer;
    bool m_on;
    bool m_default;
    bool m_edited;
    DeckTheme m_theme;
    Style m_look;
    bool m_hover = false;
    struct {
        QString name;
        QFont font;
        qreal width = -1;
        QStaticText text;
    } m_shownName;
};

} // namespace qh
