#pragma once

#include "Design/Theme/DeckTheme.h"

#include <QWidget>

namespace qh {

class SoftText;

// A one-line report of a state with a dot before it: green when good, copper when not.
// The dot stands on the text's first baseline, raised by a point; longer text wraps.
class SoftStatus : public QWidget {
    Q_OBJECT

public:
    SoftStatus(bool ok, const QString& text, const DeckTheme& theme, QWidget* parent = nullptr);

    bool ok() const { return m_ok; }
    void setOk(bool ok);
    void setText(const QString& text);
    void setTheme(const DeckTheme& theme);

    // The dot's colour: the same green in every theme, or copper.
    QColor dotColor() const;
    // Where the dot lies.
    QRectF dotRect() const;

    static constexpr QColor good { 0x6E, 0x8A, 0x3F };
    // The dot and the gap after it.
    struct Style {
        qreal dot = 7;
        qreal spacing = 7;
    };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_ok;
    DeckTheme m_theme;
    Style m_look;
    SoftText* m_text;
};

} // namespace qh
