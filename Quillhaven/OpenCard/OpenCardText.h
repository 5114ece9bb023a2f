#pragma once

#include "Design/Theme/FontSpec.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QLayout;
class QWidget;

namespace qh {

// What both faces of the open card make their texts and rows from.
struct OpenCardText {
    // A wrapping label of stored text, which is plain: a label would read "<…>" as rich
    // text. Selectable by the mouse when asked.
    static QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent,
        bool selectable = false);
    static QFont fontAt(FontSpec spec, qreal size);
    // Takes every row out of a layout; their widgets go later, since the click that led
    // here may still be running in one of them.
    static void empty(QLayout* layout);
};

} // namespace qh
