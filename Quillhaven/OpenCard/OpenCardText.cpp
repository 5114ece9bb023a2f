#include "OpenCard/OpenCardText.h"

#include <QLabel>
#include <QLayout>
#include <QPalette>

namespace qh {

QLabel* OpenCardText::label(
    const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool selectable)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QFont OpenCardText::fontAt(FontSpec spec, qreal size)
{
    spec.size = size;
    return spec.font();
}

void OpenCardText::empty(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // A row's widgets belong to the layout's widget, not to the row: they would
            // stay on show where the row stood.
            empty(inner);
        }
        delete item;
    }
}

} // namespace qh
