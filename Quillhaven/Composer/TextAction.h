#pragma once

#include "Composer/TactileButtonStyle.h"
#include "Design/Theme/DeckTheme.h"

#include "Controls/HoverButton.h"

class QPainter;

namespace qh {

class TactileButton;

// A word-like button. Plain, it is its title in the brand face at 12.5 medium, muted,
// that turns ink and underlined under the pointer, at once. Emphasized, it is a small
// copper tactile button. The title is shown verbatim.
//
// The look is also a paint function over the same metrics, so faces painted straight
// onto the table (a failed slot's actions) match the widget exactly.
class TextAction : public HoverButton {
    Q_OBJECT

public:
    TextAction(const QString& title, const DeckTheme& theme, bool emphasized, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTheme(const DeckTheme& theme);
    bool emphasized() const { return m_emphasized; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // ---- The look, for widgets and painted faces alike

    static QFont plainFont();
    // The plain look's ink: ink under the pointer, muted otherwise.
    static QColor plainColor(const DeckTheme& theme, bool hover);
    static TactileButtonStyle emphasizedStyle()
    {
        return TactileButtonStyle::copper(TactileButtonStyle::Size::Small);
    }
    // The box the action takes: the text for the plain look, the tactile box (its edge
    // band included) for the emphasized one.
    static QSizeF size(const QString& title, bool emphasized);
    // Paints into a box as size() gives it. `pressed` and `hover` run from 0 to 1.
    static void paint(QPainter& painter, const QRectF& box, const QString& title, const DeckTheme& theme,
        bool emphasized, qreal hover, qreal pressed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_title;
    DeckTheme m_theme;
    bool m_emphasized;
    TactileButton* m_button = nullptr; // the emphasized look, filling the action
};

} // namespace qh
