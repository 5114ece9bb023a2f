#pragma once

#include "Markdown/MarkdownSelection.h"

#include <QWidget>

namespace qh {

class MarkdownLayout;

// A painted widget holding Markdown the person reads and selects: a press starts a
// selection (Shift+click extends it), a drag moves its end, Ctrl+A and Ctrl+C select
// and copy, and the selection paints on a copper wash. The widget gives the layout
// and where it stands; links are not followed.
class SelectableMarkdown : public QWidget {
    Q_OBJECT

public:
    QString selectedText() const;

protected:
    explicit SelectableMarkdown(QWidget* parent);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The layout at the widget's width, and its top left corner in the widget.
    virtual const MarkdownLayout& selectableLayout() const = 0;
    virtual QPointF selectableOrigin() const = 0;

    // Forgets the selection, as when the text changes.
    void clearSelection();
    void paintSelectable(QPainter& painter, QPointF topLeft) const;

private:
    MarkdownSelection m_selection;
};

} // namespace qh
