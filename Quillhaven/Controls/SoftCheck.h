#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QAbstractButton>

namespace qh {

// A checkbox with its label after it: a rounded box outlined in the theme's rule colour,
// filled copper with a paper tick when checked. The whole row takes clicks; Tab reaches
// it and Space flips it. The caller owns the state (the button's checked state).
class SoftCheck : public QAbstractButton {
    Q_OBJECT

public:
    SoftCheck(const QString& label, const QFont& font, const DeckTheme& theme, QWidget* parent = nullptr);

    void setTheme(const DeckTheme& theme);
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The box and the gap after it.
    struct Style {
        qreal box = 15;
        qreal gap = 8;
    };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeckTheme m_theme;
    Style m_look;
};

} // namespace qh
