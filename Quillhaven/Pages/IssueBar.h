#pragma once

#include "BuildSide/PagePreviews.h"
#include "Pages/PaneBand.h"

#include <QList>
#include <QRectF>

namespace qh {

// The red bar along the bottom of a preview pane when the page reported problems: how
// many, the first five when the count is pressed, and "Fix", which asks the agent to fix
// them. Painted; the pane decides when it shows and gives the scale it is drawn at.
class IssueBar final : public PaneBand {
    Q_OBJECT

public:
    explicit IssueBar(QWidget* parent = nullptr);

    // The rows the open list shows at most.
    static constexpr int listed = 5;

    // "1 problem on the page", "7 problems on the page".
    static QString countText(qsizetype count);
    // The issue's message, and its source in parentheses when it has one.
    static QString line(const PagePreviews::Issue& issue);

    void setIssues(const QList<PagePreviews::Issue>& issues);
    const QList<PagePreviews::Issue>& issues() const { return m_issues; }
    // Whether "Fix" is offered: only for a finished run on an interactive card.
    void setFixOffered(bool offered);
    bool fixOffered() const { return m_fix; }
    bool listOpen() const { return m_open; }
    void setListOpen(bool open);

    int heightFor(int width) const override;
    // Where the count and "Fix" are, in the bar.
    QRectF countArea() const;
    QRectF fixArea() const;

Q_SIGNALS:
    void fixPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The room above and below, and the header row's height, at a scale of 1.
    static constexpr qreal padY = 6;
    static constexpr qreal headerHeight = 19;

    QFont countFont() const;
    QFont fixFont() const;
    QFont rowFont() const;
    // The rows' rectangles and the header's top, at the bar's width.
    QList<QRectF> rows(int width, qreal* headerTop) const;

    QList<PagePreviews::Issue> m_issues;
    bool m_fix = false;
    bool m_open = false;
};

} // namespace qh
