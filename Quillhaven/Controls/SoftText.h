#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <memory>

class QTextLayout;

namespace qh {

// A run of text painted in one font and colour, either wrapped onto as many lines as
// the width needs (its height follows the width and is never cut) or kept on one line
// and cut short with an ellipsis at its end. The paper controls set their titles,
// notes and explanations with it. A selectable text takes the mouse and the keyboard:
// dragging selects, a double click selects a word, Ctrl+A all, and Ctrl+C copies.
class SoftText : public QWidget {
    Q_OBJECT

public:
    enum class Lines { Wrap, One };

    SoftText(const QString& text, const QFont& font, const QColor& color, Lines lines = Lines::Wrap,
        QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setFont(const QFont& font);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // Extra space between wrapped lines.
    void setLineSpacing(qreal spacing);
    // At most this many wrapped lines, the last cut short with an ellipsis when more
    // text follows; 0 shows every line.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    ~SoftText() override;

    // Off by default: plain text lets clicks through to what lies under it.
    void setSelectable(bool on);
    bool isSelectable() const { return m_selectable; }
    QString selectedText() const;
    void select(qsizetype from, qsizetype to);

    // The height the text takes at a width, and the distance from the top to the first
    // baseline.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return m_lines == Lines::Wrap; }
    qreal firstBaseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void changed();
    qreal wrappedHeight(qreal width) const;
    // The wrapped lines at a width, laid out once until the text, font or width change.
    const QTextLayout& wrapped(qreal width) const;
    qsizetype positionAt(const QPointF& point) const;

    QString m_text;
    QColor m_color;
    Lines m_lines;
    qreal m_spacing = 0;
    int m_maxLines = 0;
    bool m_selectable = false;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable qreal m_layoutWidth = -1;
    mutable qreal m_layoutHeight = 0;
};

} // namespace qh
