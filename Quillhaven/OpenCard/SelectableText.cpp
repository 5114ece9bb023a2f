/*
 * Shows Markdown as selectable text laid out at the widget's own width. Parsed blocks are kept per
 * text; the layout is cached per width and dropped on resize or new text. The base class uses
 * selectableLayout() for painting and hit-testing, and heightForWidth lets a parent layout size
 * it.
 */
#include "OpenCard/SelectableText.h"

#include <QPainter>

#include <cmath>

namespace qh {

SelectableText::SelectableText(const DeckTheme& theme, qreal bodySize, QWidget* parent)
    : SelectableMarkdown(parent)
    , m_theme(theme)
    , m_bodySize(bodySize)
{
    // Height-for-width is enabled in the policy so layouts ask for a height at each width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SelectableText::setMarkdown(const QString& markdown)
{
    // Setting the same text returns early, which keeps any selection.
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    m_blocks = MarkdownBlocks(markdown);
    m_layoutWidth = -1;
    // The old selection refers to the old text, so it is cleared; updateGeometry lets the parent
    // layout ask for the new height.
    clearSelection();
    updateGeometry();
    update();
}

const MarkdownLayout& SelectableText::selectableLayout() const
{
    // Rebuilds only when the width differs from the cached one; widths below 1 are raised to 1.
    const qreal width = std::max(1, this->width());
    if (width != m_layoutWidth) {
        m_layout = MarkdownLayout(m_blocks, m_theme, m_bodySize, width);
        m_layoutWidth = width;
    }
    return m_layout;
}

int SelectableText::heightForWidth(int width) const
{
    // Builds a throwaway layout so that asking about another width leaves the painted layout's
    // cache untouched.
    return int(std::ceil(MarkdownLayout(m_blocks, m_theme, m_bodySize, std::max(1, width)).height()));
}

QSize SelectableText::sizeHint() const
{
    // Asks 400 wide, taking the height at the current width when that is wider.
    return { 400, heightForWidth(std::max(width(), 400)) };
}

void SelectableText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSelectable(painter, QPointF());
}

void SelectableText::resizeEvent(QResizeEvent*)
{
    // Only marks the cache stale; the next paint or hit-test rebuilds it.
    m_layoutWidth = -1;
}

void SelectableText::focusOutEvent(QFocusEvent*)
{
    // The selection stays until another text takes the keys, as on a page.
    update();
}

} // namespace qh
