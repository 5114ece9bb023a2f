#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QPlainTextEdit>

namespace qh {

class OverlayScroller;

// The multi-line entry of every place the person writes a thought, a door, an
// instruction or a note. It behaves like a chat input rather than an editor:
// - Return submits (submitted(text)) and never breaks the line, an empty text too;
//   during an input method's composition Return only commits the composition.
// - Alt+Return and Shift+Return insert one line feed, as one undo step.
// - Escape emits cancelled() when something listens to it, and is otherwise left to
//   the widgets around the field.
// - The field grows with its text to maxLines lines and then scrolls under a knob that
//   shows while the pointer is over it or for a moment after a scroll. Its height at a
//   width is ceil(min(E + L × maxLines, content)), one line (E + L) when empty, with L
//   the font's line height and E = max(0, ceil(capHeight − ascent)) + 3 a little room
//   above the first line only; with no width to go by it is 400 wide.
// - While empty it shows a placeholder 8 further in than text starts, on the first
//   line's baseline; any character, a space too, hides it.
// - Its caret is at least 2.5 wide and reaches from 2 above the cap height to
//   0.7 × descent below the baseline.
// - It takes the keyboard focus 50 ms after it is shown (of several fields shown
//   together, the last to ask wins) and reports focus changes a turn of the event loop
//   later. It holds plain text only: rich pastes and drops arrive as plain text.
// The text belongs to the caller: textEdited() reports the person's changes, and
// setText() shows an outside change at once.
class ThoughtField : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ThoughtField(QWidget* parent = nullptr);

    // The text as the field holds it: lines end in "\n" and no-break spaces stay.
    QString text() const;
    // Replaces the text when it differs from what the field holds; the same text (the
    // caller writing back what the person typed) leaves the cursor and undo alone.
    void setText(const QString& text);

    QString placeholder() const { return m_placeholder; }
    // The hint shown while empty; also the field's accessible name.
    void setPlaceholder(const QString& placeholder);
    QColor color() const;
    void setColor(const QColor& color);
    QColor placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const QColor& color);
    QColor caretColor() const { return m_caretColor; }
    void setCaretColor(const QColor& color);
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);

    // Asks for the keyboard focus on the next turn of the event loop.
    void requestFocus();
    // Whether the field takes the focus each time it is shown (it does unless told not
    // to; fields that sit among other controls turn it off).
    bool focusOnShow() const { return m_focusOnShow; }
    void setFocusOnShow(bool take) { m_focusOnShow = take; }

    // E and L for the field's font.
    int firstLineAllowance() const;
    qreal lineHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The caret as it is drawn now, in the field's own coordinates.
    QRectF caretRect() const;

    static constexpr int naturalWidth = 400;
    static constexpr qreal placeholderIndent = 8;
    static constexpr int focusDelay = 50; // milliseconds after being shown

Q_SIGNALS:
    void textEdited(const QString& text);
    void submitted(const QString& text);
    void cancelled();
    // The field lost the keyboard focus to another control or window part.
    void editingFinished();
    void focusChanged(bool focused);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    enum class Return { Submit, LineFeed, Other };
    static Return returnKind(const QKeyEvent& event);
    static QColor scrollerColor(QColor text);
    bool listensForCancel() const;
    bool composing() const;
    void commitComposition();
    void insertLineFeed();
    qreal contentHeight(int width, qreal limit) const;
    QRectF caretInViewport() const;
    void followContents();
    void followFont();
    void keepScrollInContent();
    void restartBlink();
    void repaintCaret();
    void reportFocus(bool focused);

    QString m_placeholder;
    QColor m_placeholderColor;
    QColor m_caretColor;
    int m_maxLines = 10;
    int m_fittingHeight = 0; // the last height handed to the layout
    bool m_settingText = false;
    bool m_focusOnShow = true;
    bool m_reportedFocus = false;
    QString m_composition; // the input method's text being composed
    QBasicTimer m_blink;
    bool m_caretShown = false;
    QRectF m_paintedCaret; // in viewport coordinates
    OverlayScroller* m_scroller;
};

} // namespace qh
