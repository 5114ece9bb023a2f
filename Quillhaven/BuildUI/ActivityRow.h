#pragma once

#include "BuildUI/DetailText.h"
#include "Design/Theme/DeckTheme.h"
#include "Model/BuildStep.h"

#include <QAbstractButton>
#include <QFont>

namespace qh {

// One row of "What it did": a step's small icon, a wrapped title, a trailing note in the
// problem colour ("· 2 failed") and a chevron when the row opens, turned down while open.
// A running step's spinner turns on the detail's clock.
class ActivityRow final : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        BuildStep icon; // only its kind and state are drawn
        QString title;
        QFont font;
        QColor color;
        QString note; // "· 2 didn't apply", or empty
        bool opens = false;
        bool open = false;
        qreal indent = 0;
    };

    ActivityRow(Look look, const DeckTheme& theme, const QColor& accent, QWidget* parent = nullptr);

    // Room around the row's icon and title, the gap after each, the room the opening
    // chevron takes, and the letters of the note after the title.
    struct Style {
        QSizeF pad { 6, 4 };
        qreal gap = 8;
        qreal chevronRoom = 14;
        QFont note = DetailText::brand(11.5, FontWeight::Semibold);
    };

    const Look& look() const { return m_look; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRectF titleRect(int width) const;

    Look m_look;
    Style m_style;
    DeckTheme m_theme;
    QColor m_accent;
};

} // namespace qh
