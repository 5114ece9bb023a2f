#pragma once

#include "Support/JsonCodec.h"

namespace qh {

// The view of the canvas saved with a deck: the world point shown at the centre of the
// view and the zoom in screen points per world unit.
struct Camera {
    double centerX = 0;
    double centerY = 0;
    double scale = 1;

    bool operator==(const Camera&) const = default;

    template<class V>
    void describe(V& v)
    {
        v("centerX", centerX);
        v("centerY", centerY);
        v("scale", scale);
    }
};

} // namespace qh
