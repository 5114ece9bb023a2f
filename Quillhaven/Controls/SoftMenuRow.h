#pragma once

#include "Controls/HoverButton.h"
#include "Design/Theme/DeckTheme.h"

#include <optional>

namespace qh {

// One row of a dropdown's list: a bold title and, when there is one, a note under it,
// both wrapping as far as they need; the chosen row has a copper title and a check mark
// at its right. Under the pointer, and when chosen, the row is washed in the theme's
// hover colour. A plain button: no press feedback of its own; clicked() runs its action.
class SoftMenuRow : public HoverButton {
    Q_OBJECT

public:
    SoftMenuRow(const QString& title, const std::optional<QString>& note, bool on, const DeckTheme& theme,
        QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    void setTheme(const DeckTheme& theme);

    // Copper light when the row's surroundings are dark, deep when they are light.
    QColor copper() const;
    // The row's wash: the theme's hover colour under the pointer or when chosen.
    QColor background() const;
    // Where the check mark lies (empty when the row is not chosen).
    QRectF checkRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int across = 10; // inset left and right
    static constexpr int down = 8; // inset top and bottom

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal columnWidth(int width) const;
    qreal layOutText(qreal width, QPainter* painter) const;

    std::optional<QString> m_note;
    bool m_on;
    DeckTheme m_theme;
};

} // namespace qh
