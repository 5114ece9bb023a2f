#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <optional>

namespace qh {

// The search for a free spot around a centre: rings 40 points apart, ring 0 holding
// the centre itself and ring k ≥ 1 holding 8·k candidates, candidate i of n at the
// angle (i / n)·2π from +x turning toward +y. Every placement search walks the same
// candidates in the same order.
class RingSearch {
public:
    static constexpr int maxRings = 80;
    static constexpr double ringStep = 40;

    // Calls visit(rect, ring) for every candidate of rings 0 to rings − 1 in order, where
    // rect is the size centred on the candidate; stops as soon as visit returns true and
    // gives that candidate's rectangle.
    template<class Visit>
    static std::optional<QRectF> find(QPointF centre, QSizeF size, int rings, Visit&& visit)
    {
        const double halfW = size.width() / 2;
        const double halfH = size.height() / 2;
        const Offsets& table = offsets();
        int index = 0;
        for (int ring = 0; ring < std::min(rings, maxRings); ++ring) {
            const int count = ring == 0 ? 1 : 8 * ring;
            for (int k = 0; k < count; ++k, ++index) {
                const QPointF offset = table.at[index];
                const QRectF candidate(centre.x() + offset.x() - halfW, centre.y() + offset.y() - halfH,
                    size.width(), size.height());
                if (visit(candidate, ring))
                    return candidate;
            }
        }
        return std::nullopt;
    }

private:
    struct Offsets {
        QPointF at[1 + 4 * maxRings * (maxRings - 1)];
    };
    // The candidates' offsets from the centre, computed once.
    static const Offsets& offsets();
};

} // namespace qh
