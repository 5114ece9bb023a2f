#pragma once

#include <QPointF>
#include <QString>

#include <functional>

class QEvent;
class QWidget;

namespace qh {

// The tooltips of the painted parts of a page pane: each names what lies under the
// pointer, or nothing, and the tip shows that text or goes.
class PaneTip {
public:
    // Answers a tooltip event with the text `textAt` gives for the pointer's place in
    // `widget`, hiding any tip for an empty text; false for any other event.
    static bool answer(QWidget& widget, QEvent* event, const std::function<QString(QPointF at)>& textAt);
};

} // namespace qh
