#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

namespace qh {

// The small copper heading with an arch mark before it: section titles, and headings
// on the build cards and in the look popover. The text keeps its own case; it is
// shown in upper case, the same in every locale.
class SoftKicker : public QWidget {
    Q_OBJECT

public:
    SoftKicker(const QString& text, const DeckTheme& theme, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setTheme(const DeckTheme& theme);

    // What is shown: the text in upper case.
    QString displayText() const;
    // Copper light on dark paper, deep on light.
    QColor color() const;
    static QFont font();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The arch before the text and the gap after it.
    struct Style {
        QSizeF arch { 6.5, 9 };
        qreal spacing = 7;
    };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    DeckTheme m_theme;
    Style m_look;
};

} // namespace qh
