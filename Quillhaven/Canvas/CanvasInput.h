#pragma once

#include "Canvas/CanvasKeyMap.h"
#include "Canvas/CanvasPointer.h"

#include <QPointF>

namespace qh {

// The table as the application-wide event filter reaches it: the key map's decision for a
// key, the Alt key held, and the keys, wheel turns and gestures it hands over. Each
// `perform`/`handle` returns whether the table took the input. The canvas widget answers.
class CanvasInput {
public:
    virtual ~CanvasInput() = default;

    // What the key map decides for a key pressed in the table's window, as the open deck
    // stands now.
    virtual CanvasKeyMap::Decision decideKey(const KeyPress& press) const = 0;
    virtual void holdOption(bool held) = 0;
    virtual bool performKey(const CanvasKeyMap::Decision& decision) = 0;
    virtual bool handleWheel(const CanvasPointer::Wheel& wheel, QPointF viewPoint) = 0;
    virtual bool handlePinch(double magnification, bool ends, QPointF viewPoint) = 0;
    virtual bool handleSmartZoom(QPointF viewPoint) = 0;

protected:
    CanvasInput() = default;
    CanvasInput(const CanvasInput&) = default;
    CanvasInput& operator=(const CanvasInput&) = default;
};

} // namespace qh
