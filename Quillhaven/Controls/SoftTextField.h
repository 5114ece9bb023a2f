#pragma once

#include "Controls/FocusWell.h"
#include "Design/Theme/DeckTheme.h"

#include <QPointer>
#include <QWidget>

namespace qh {

class EntryLine;
class ThoughtField;

// The paper text field: typed text in a soft well whose copper rim and glow show the
// keyboard focus (Qt's focus frame is never drawn). One line by default; along the
// vertical axis it grows from one to four lines (Alt+Return breaks a line); masked it
// hides the text as dots and keeps it from the clipboard, input methods and
// accessibility. The placeholder shows while the text is empty (a space counts as
// text). Return emits submitted(). The text belongs to the caller: textEdited()
// reports the person's changes and setText() shows an outside one at once.
class SoftTextField : public QWidget {
    Q_OBJECT

public:
    SoftTextField(const QString& placeholder, const DeckTheme& theme, QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text when it differs from the field's.
    void setText(const QString& text);

    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString& placeholder);
    const DeckTheme& theme() const { return m_theme; }
    void setTheme(const DeckTheme& theme);
    bool secure() const { return m_secure; }
    void setSecure(bool secure);
    bool mono() const { return m_mono; }
    void setMono(bool mono);
    Qt::Orientation axis() const { return m_axis; }
    void setAxis(Qt::Orientation axis);

    // The editor inside: an EntryLine, or a ThoughtField along the vertical axis.
    QWidget* editor() const { return m_editor; }
    bool focusShown() const { return m_well.focused(); }
    // Where the well lies; around it the field keeps room for the focus glow.
    QRectF wellRect() const;

    // The font of the text and the placeholder.
    QFont textFont() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal wellRadius = 8;
    static constexpr qreal padX = 10, padY = 7;
    static constexpr int verticalLines = 4;

Q_SIGNALS:
    void textEdited(const QString& text);
    void submitted();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void makeEditor();
    void styleEditor();
    QRectF editorRect(int width) const;
    qreal topPadding() const;
    int editorHeight(int innerWidth) const;
    bool lines() const { return m_axis == Qt::Vertical && !m_secure; }

    QString m_placeholder;
    DeckTheme m_theme;
    bool m_secure = false;
    bool m_mono = false;
    Qt::Orientation m_axis = Qt::Horizontal;
    QPointer<QWidget> m_editor;
    EntryLine* m_line = nullptr;
    ThoughtField* m_lines = nullptr;
    FocusWell m_well;
};

} // namespace qh
