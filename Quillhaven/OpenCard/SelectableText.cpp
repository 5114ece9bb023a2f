#include "OpenCard/SelectableText.h"

#include "Design/Brand/Brand.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qh {

SelectableText::SelectableText(const DeckTheme& theme, qreal bodySize, QWidget* parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_bodySize(bodySize)
{
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SelectableText::setMarkdown(const QString& markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    m_blocks = MarkdownBlocks(markdown);
    m_layoutWidth = -1;
    m_selection.clear();
    updateGeometry();
    update();
}

QString SelectableText::selectedText() const
{
    return m_selection.selectedText(laidOut());
}

const MarkdownLayout& SelectableText::laidOut() const
{
    const qreal width = std::max(1, this->width());
    if (width != m_layoutWidth) {
        m_layout = MarkdownLayout(m_blocks, m_theme, m_bodySize, width);
        m_layoutWidth = width;
    }
    return m_layout;
}

int SelectableText::heightForWidth(int width) const
{
    return int(std::ceil(MarkdownLayout(m_blocks, m_theme, m_bodySize, std::max(1, width)).height()));
}

QSize SelectableText::sizeHint() const
{
    return { 400, heightForWidth(std::max(width(), 400)) };
}

void SelectableText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor wash = Brand::copper;
    wash.setAlphaF(0.3f);
    m_selection.paint(laidOut(), painter, QPointF(), wash);
}

void SelectableText::resizeEvent(QResizeEvent*)
{
    m_layoutWidth = -1;
}

void SelectableText::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    m_selection.press(laidOut(), event->position(), event->modifiers());
    update();
}

void SelectableText::mouseMoveEvent(QMouseEvent* event)
{
    if (m_selection.drag(laidOut(), event->position()))
        update();
}

void SelectableText::mouseReleaseEvent(QMouseEvent*)
{
    m_selection.release();
}

void SelectableText::keyPressEvent(QKeyEvent* event)
{
    if (m_selection.key(laidOut(), *event)) {
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SelectableText::focusOutEvent(QFocusEvent*)
{
    // The selection stays until another text takes the keys, as on a page.
    update();
}

} // namespace qh
