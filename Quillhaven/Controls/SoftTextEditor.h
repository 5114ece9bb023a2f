#pragma once

#include "Controls/FocusWell.h"
#include "Design/Theme/DeckTheme.h"

#include <QWidget>

class QTextEdit;

namespace qh {

class OverlayScroller;

// The paper text editor: plain text over several paragraphs in a soft well whose copper
// rim and glow show the keyboard focus. It takes the room it is given but is never
// shorter than its minimum height; longer text scrolls under an overlay knob. Return
// breaks the line. The text
// belongs to the caller: textEdited() reports the person's changes and setText() shows
// an outside one at once.
class SoftTextEditor : public QWidget {
    Q_OBJECT

public:
    SoftTextEditor(const DeckTheme& theme, qreal minHeight, QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text when it differs from the editor's.
    void setText(const QString& text);

    const DeckTheme& theme() const { return m_theme; }
    void setTheme(const DeckTheme& theme);
    qreal minHeight() const { return m_minHeight; }
    void setMinHeight(qreal minHeight);

    QTextEdit* editor() const { return m_edit; }
    bool focusShown() const { return m_well.focused(); }
    // Where the well lies; around it the editor keeps room for the focus glow.
    QRectF wellRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QFont textFont();
    static constexpr qreal wellRadius = 10;
    static constexpr qreal padding = 8;
    static constexpr qreal lineSpacing = 3;

Q_SIGNALS:
    void textEdited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void styleEditor();
    void spaceLines();

    DeckTheme m_theme;
    qreal m_minHeight;
    QTextEdit* m_edit;
    FocusWell m_well;
    OverlayScroller* m_scroller;
    bool m_settingText = false;
};

} // namespace qh
