#pragma once

#include "Design/Motion/SpringValue.h"
#include "Design/Paint/KeyboardFocus.h"
#include "Design/Theme/DeckTheme.h"

#include "Controls/HoverButton.h"

namespace qh {

// The paper button, in four kinds:
// - primary: a copper capsule standing on a deep-copper lip; pressed, the face sinks
//   onto the lip, which stays where it is. The widget's height includes the lip.
// - secondary: a raised paper tile that takes the person's card colour under the
//   pointer and settles onto the paper when pressed.
// - quiet: copper text alone, underlined under the pointer.
// - danger: a secondary button with red-brown text.
// Enabled buttons show the pointing hand under the pointer; a disabled one is drawn at
// 40 % opacity without any hover look and leaves the cursor to what lies below. Only
// the press animates; a hover or a new theme shows at once. A button reached with Tab
// shows its hover look while it holds the focus, and Space presses it.
class SoftButton : public HoverButton {
    Q_OBJECT

public:
    enum class Kind { Primary, Secondary, Quiet, Danger };

    SoftButton(Kind kind, const QString& label, const DeckTheme& theme, QWidget* parent = nullptr);

    // The label, shown as it stands: an ampersand is drawn, never taken as a shortcut.
    QString label() const { return m_label; }
    void setLabel(const QString& label);

    // A stroke symbol of Design's table drawn before the label in its colour; empty for none.
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& name);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    const DeckTheme& theme() const { return m_theme; }
    void setTheme(const DeckTheme& theme);

    // Whether the hover look shows now.
    bool lit() const;

    // Where the button's body lies in the widget at rest: the capsule with its lip, the
    // tile, or the text. Around a tile the widget keeps room for its shadow.
    QRectF bodyRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The label's font and colour for a kind.
    static QFont font(Kind kind);
    static QColor textColor(Kind kind, const DeckTheme& theme);

    static constexpr qreal symbolGap = 5; // between a symbol and the label
    static constexpr qreal lipDepth = 2.5; // the primary's lip, and how far its face sinks
    static constexpr qreal tileSink = 0.5; // how far a pressed tile moves down
    static Spring pressSpring() { return Spring(0.18, 0.7); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QSizeF labelSize() const;
    QSizeF bodySize() const;
    QMarginsF bodyMargins() const;
    void paintButton(QPainter& painter) const;
    void paintPrimary(QPainter& painter, const QRectF& body) const;
    void paintTile(QPainter& painter, const QRectF& body) const;
    void paintLabel(QPainter& painter, const QRectF& box) const;
    void followEnabled();

    Kind m_kind;
    QString m_label;
    QString m_symbol;
    DeckTheme m_theme;
    KeyboardFocus m_keyboardFocus;
    SpringValue m_press; // 0 at rest, 1 pressed
};

} // namespace qh
