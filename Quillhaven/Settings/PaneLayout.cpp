/*
 * Builds the bare widgets that settings panes are made from: a horizontal row, a vertical column,
 * a hairline rule and brand text. Each call returns a new widget with no parent, and the caller
 * owns it until it is added to a layout or given a parent.
 */
#include "Settings/PaneLayout.h"

#include "Controls/Hairline.h"
#include "Controls/SoftText.h"
#include "Design/Brand/Brand.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qh::PaneLayout {

QWidget* line(const QList<QWidget*>& pieces, int spacing, QMargins margins)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget* piece : pieces) {
        // A null entry becomes a stretch with factor 1. For example, {label, nullptr, button}
        // pushes the button to the trailing edge.
        if (piece)
            layout->addWidget(piece, 0, Qt::AlignVCenter);
        else
            layout->addStretch(1);
    }
    return widget;
}

QWidget* column(const QList<QWidget*>& pieces, int spacing, QMargins margins)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget* piece : pieces)
        layout->addWidget(piece);
    return widget;
}

QWidget* hairline(const DeckTheme& theme, int leading)
{
    auto* rule = new Hairline(theme.rule);
    // Expanding width with a fixed height lets the rule span its row while it keeps its own
    // thickness.
    rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rule->setLeading(leading);
    return rule;
}

SoftText* text(const QString& text, qreal size, FontWeight weight, const QColor& color, bool italic)
{
    return new SoftText(text, Brand::text(size, weight, italic), color);
}

} // namespace qh::PaneLayout
