#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>

namespace qh {

// One line of a list in the opened build card: a small mark level with the first line
// (a symbol of the build parts' table, or a dot when the name is "dot"), then the text,
// wrapped beside it. The text is plain, or one line of inline Markdown whose bold, italic,
// code and struck stretches show as such (the lists of notes, refusals and attempts).
class DetailLine final : public QWidget {
    Q_OBJECT

public:
    DetailLine(const QString& mark, const QColor& markColor, const QString& text, const QFont& font,
        const QColor& color, QWidget* parent = nullptr);

    // Reads the text as inline Markdown from now on.
    void setInlineMarkdown();
    bool isInlineMarkdown() const { return m_markdown; }

    QString text() const { return m_text; }
    // The text as shown: the Markdown's delimiters gone.
    QString shownText() const { return m_markdown ? m_shown : m_text; }
    // The stretches of the shown text with a format of their own.
    const QList<QTextLayout::FormatRange>& formats() const { return m_formats; }
    QString mark() const { return m_mark; }
    QColor color() const { return m_color; }
    QColor markColor() const { return m_markColor; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal markSide() const;
    QRectF textRect(int width) const;
    qreal layOut(QTextLayout& layout, qreal width) const;

    QString m_mark;
    QColor m_markColor;
    QString m_text;
    QFont m_font;
    QColor m_color;
    bool m_markdown = false;
    QString m_shown;
    QList<QTextLayout::FormatRange> m_formats;
};

} // namespace qh
