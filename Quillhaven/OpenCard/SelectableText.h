#pragma once

#include "Controls/SelectableMarkdown.h"
#include "Design/Theme/DeckTheme.h"
#include "Markdown/MarkdownLayout.h"

namespace qh {

// Markdown the person can read and select on an open card: laid out for the widget's
// width, painted with its selection, dragged, Shift-clicked, Ctrl+A and Ctrl+C. Links
// are not followed here; the text is for reading and copying.
class SelectableText final : public SelectableMarkdown {
public:
    SelectableText(const DeckTheme& theme, qreal bodySize, QWidget* parent = nullptr);

    void setMarkdown(const QString& markdown);
    QString markdown() const { return m_markdown; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    const MarkdownLayout& selectableLayout() const override;
    QPointF selectableOrigin() const override { return {}; }

private:
    DeckTheme m_theme;
    qreal m_bodySize;
    QString m_markdown;
    MarkdownBlocks m_blocks;
    mutable MarkdownLayout m_layout;
    mutable qreal m_layoutWidth = -1;
};

} // namespace qh
