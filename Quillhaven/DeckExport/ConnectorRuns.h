#pragma once

#include "DeckExport/ConnectorRaster.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qh {

// The connectors over a band of a picture's rows, cut once into runs and laid out by
// groups of a few dozen rows, in the order they are painted: painting a group reads its
// own list straight through. Walking every connector's segments again for each group
// took a cache miss or more a connector and a group, more than stepping its pixels.
// A pen no wider than a pixel becomes runs of its segments, each stepped two pixels a row
// (or a column where it runs flatter) from the segment's own first row, so a row takes
// the same pixels however the rows are grouped; a wider pen is painted by its raster, group
// after group. Each pixel takes the connectors, their strokes and segments in the same
// order as when each connector is painted whole in turn.
// One band's runs at a time: a thread keeps one and resets it for each band it paints.
class ConnectorRuns {
public:
    // No runs, for the picture's rows [top, bottom), `width` pixels wide, in groups of
    // `rows` rows from `top` on.
    void reset(int top, int bottom, int width, int rows);
    // The connector's runs, painted after those added before.
    void add(const ConnectorRaster& raster);
    // Pixels of the band (the picture's columns and rows, both ends included) that
    // something opaque painted after the connectors covers whole: the runs leave them as
    // they are, but for a hairline's step of two pixels of which only one is hidden.
    // Cleared by reset. What is hidden before a connector is added costs it nothing: its
    // runs leave out the columns hidden on every row of a group, and those whose columns
    // nothing in the group hides paint without looking.
    void hide(int left, int top, int right, int bottom);

    int groups() const { return m_groupCount; }
    // The picture's first row of `group`, and the row after its last.
    int groupTop(int group) const { return m_top + group * m_rows; }
    int groupBottom(int group) const { return std::min(groupTop(group) + m_rows, m_bottom); }

    // Paints `group` into `rows`, whose first row is the picture's row `top` given to
    // reset. `coverage` is at least the picture's width, all zero, and is left so. Each
    // group is painted once, in order.
    void paint(int group, uchar* rows, qsizetype stride, float* coverage);

private:
    enum class Kind : std::uint8_t {
        Steep, // `count` rows from row `first`, two pixels a row at `place`
        Flat, // `count` columns from column `first`, two pixels a column at `place`
        Wide, // the rows of the group of the wider pen m_wides[first]
    };
    struct Run {
        std::int64_t place; // 16.16 fixed point: the line's column (row) on its first row (column)
        std::int32_t step; // on to the next row (column)
        std::int32_t first;
        std::int32_t count;
        std::uint32_t rgb;
        std::uint16_t ink; // the pen's width of ink a row, 0 to 256
        Kind kind;
        bool open; // none of its pixels hidden when it was added: no need to look
    };
    struct Wide {
        const ConnectorRaster* raster;
        const ConnectorRaster::Stroke* stroke;
        ConnectorRaster::Walk walk;
    };

    void addHairline(const ConnectorRaster::Stroke& stroke, std::uint32_t rgb);
    // The columns hidden on every row of each group, worked out for what is hidden so far.
    void hideGroups();
    // Whether the columns [from, to] of `group` are all hidden on every row of it.
    bool groupHides(int group, int from, int to) const;
    // Whether any pixel of the columns [from, to] of `group` is hidden on any row of it.
    bool groupTouches(int group, int from, int to) const;
    // The next column of `group` from `x` on (up to `end`) that is not hidden on every row,
    // or that is (`hidden`).
    int nextInGroup(int group, int x, int end, bool hidden) const;
    // `open`: nothing of the run's columns hidden, so nothing is looked up.
    void paintSteep(const Run& run, bool open, uchar* rows, qsizetype stride) const;
    // Whether the band's pixel at `x` of row `y` is hidden; or it and the one to its right.
    bool hidden(int x, int y) const
    {
        return m_hidden[size_t(y - m_top) * m_words + size_t(x >> 6)] >> (x & 63) & 1;
    }
    void paintFlat(const Run& run, bool open, uchar* rows, qsizetype stride, int from, int to) const;
    int groupOf(int row) const { return (row - m_top) / m_rows; }

    int m_top = 0;
    int m_bottom = 0;
    int m_width = 0;
    int m_rows = 1;
    int m_groupCount = 0;
    std::vector<std::vector<Run>> m_groups; // kept with their room from band to band
    std::vector<Wide> m_wides;
    // A bit a pixel of the band's rows, `m_words` words a row: the hidden pixels, and the
    // pixels hidden together with the one to their right.
    size_t m_words = 0;
    std::vector<std::uint64_t> m_hidden;
    std::vector<std::uint64_t> m_hiddenPairs;
    // A bit a column of each group, `m_words` words a group: hidden on all its rows, and
    // on any of them.
    std::vector<std::uint64_t> m_groupHidden;
    std::vector<std::uint64_t> m_groupTouched;
    bool m_hiding = false;
    bool m_groupsHidden = false; // m_groupHidden and m_groupTouched are up to date with m_hidden
    bool m_added = false;
    bool m_hiddenSinceAdding = false; // the runs' `open` may no longer hold
};

} // namespace qh
