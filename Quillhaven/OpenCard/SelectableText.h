#pragma once

#include "Design/Theme/DeckTheme.h"
#include "Markdown/MarkdownLayout.h"
#include "Markdown/MarkdownSelection.h"

#include <QWidget>

namespace qh {

// Markdown the person can read and select on an open card: laid out for the widget's
// width, painted with its selection, dragged, Shift-clicked, Ctrl+A and Ctrl+C. Links
// are not followed here; the text is for reading and copying.
class SelectableText final : public QWidget {
public:
    SelectableText(const DeckTheme& theme, qreal bodySize, QWidget* parent = nullptr);

    void setMarkdown(const QString& markdown);
    QString markdown() const { return m_markdown; }
    QString selectedText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    const MarkdownLayout& laidOut() const;

    DeckTheme m_theme;
    qreal m_bodySize;
    QString m_markdown;
    MarkdownBlocks m_blocks;
    mutable MarkdownLayout m_layout;
    mutable qreal m_layoutWidth = -1;
    MarkdownSelection m_selection;
};

} // namespace qh
