#include "DeckExport/ConnectorRuns.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qh {

namespace {

// The line's place is kept in 16.16 fixed point: its whole pixel, and in the fraction the
// share of the next one, as the raster engine steps a thin line.
constexpr float fixedOne = 65536;

// Both pixels of a hairline's step blended at once, each at its own alpha (0 to 256): the
// same sums as ConnectorRaster::blend, a channel to a 16-bit lane, where a channel's two
// products together stay below 255 * 256. Twice as fast as two blends one after the other.
#if defined(__SSE2__)
inline __m128i blendLanes(__m128i pixels, __m128i colour, __m128i alpha)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), alpha);
    const __m128i sum = _mm_add_epi16(
        _mm_mullo_epi16(colour, alpha), _mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), rest));
    return _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(sum, 8), zero), _mm_set1_epi32(int(0xff000000u)));
}

// Two lanes of alpha for each of the two pixels' four channels.
inline __m128i alphaLanes(std::uint32_t first, std::uint32_t second)
{
    return _mm_unpacklo_epi64(_mm_set1_epi16(short(first)), _mm_set1_epi16(short(second)));
}
#endif

// The pixels at `at` and the one to its right.
inline void blendNeighbours(std::uint32_t* at, std::uint32_t rgb, std::uint32_t first, std::uint32_t second)
{
#if defined(__SSE2__)
    const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(int(rgb)), _mm_setzero_si128());
    auto* pair = reinterpret_cast<__m128i*>(at);
    _mm_storel_epi64(pair, blendLanes(_mm_loadl_epi64(pair), colour, alphaLanes(first, second)));
#else
    at[0] = ConnectorRaster::blend(at[0], rgb, first);
    at[1] = ConnectorRaster::blend(at[1], rgb, second);
#endif
}

// The pixels at `upper` and `lower`, anywhere.
inline void blendApart(
    std::uint32_t* upper, std::uint32_t* lower, std::uint32_t rgb, std::uint32_t first, std::uint32_t second)
{
#if defined(__SSE2__)
    const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(int(rgb)), _mm_setzero_si128());
    const __m128i pixels = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(*upper)), _mm_cvtsi32_si128(int(*lower)));
    const __m128i blended = blendLanes(pixels, colour, alphaLanes(first, second));
    *upper = std::uint32_t(_mm_cvtsi128_si32(blended));
    *lower = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(blended, 4)));
#else
    *upper = ConnectorRaster::blend(*upper, rgb, first);
    *lower = ConnectorRaster::blend(*lower, rgb, second);
#endif
}

} // namespace

void ConnectorRuns::reset(int top, int bottom, int width, int rows)
{
    m_top = top;
    m_bottom = std::max(bottom, top);
    m_width = width;
    m_rows = std::max(rows, 1);
    m_groupCount = (m_bottom - m_top + m_rows - 1) / m_rows;
    if (m_groups.size() < size_t(m_groupCount))
        m_groups.resize(size_t(m_groupCount));
    for (std::vector<Run>& group : m_groups)
        group.clear();
    m_wides.clear();
    if (m_hiding) {
        std::fill(m_hidden.begin(), m_hidden.end(), 0);
        std::fill(m_hiddenPairs.begin(), m_hiddenPairs.end(), 0);
        m_hiding = false;
    }
    m_groupsHidden = false;
    m_added = false;
    m_hiddenSinceAdding = false;
    // A word to spare at the end of a row, so the pixel to the right of the last one
    // reads as not hidden.
    m_words = size_t(std::max(width, 0)) / 64 + 1;
    const size_t bits = m_words * size_t(m_bottom - m_top);
    if (m_hidden.size() < bits) {
        m_hidden.resize(bits, 0);
        m_hiddenPairs.resize(bits, 0);
    }
    if (m_groupHidden.size() < m_words * size_t(m_groupCount)) {
        m_groupHidden.resize(m_words * size_t(m_groupCount));
        m_groupTouched.resize(m_words * size_t(m_groupCount));
    }
}

namespace {

// Sets the bits [from, to] of a row.
void setBits(std::uint64_t* row, int from, int to)
{
    for (int x = from; x <= to;) {
        const int bit = x & 63;
        const int count = std::min(64 - bit, to - x + 1);
        const std::uint64_t mask = count == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << count) - 1) << bit;
        row[x >> 6] |= mask;
        x += count;
    }
}

} // namespace

void ConnectorRuns::hide(int left, int top, int right, int bottom)
{
    left = std::max(left, 0);
    right = std::min(right, m_width - 1);
    top = std::max(top, m_top);
    bottom = std::min(bottom, m_bottom - 1);
    if (left > right || top > bottom)
        return;
    m_hiding = true;
    m_groupsHidden = false;
    m_hiddenSinceAdding = m_added;
    for (int y = top; y <= bottom; ++y) {
        setBits(m_hidden.data() + size_t(y - m_top) * m_words, left, right);
        if (left < right)
            setBits(m_hiddenPairs.data() + size_t(y - m_top) * m_words, left, right - 1);
    }
}

void ConnectorRuns::hideGroups()
{
    for (int group = 0; group < m_groupCount; ++group) {
        std::uint64_t* all = m_groupHidden.data() + size_t(group) * m_words;
        std::uint64_t* any = m_groupTouched.data() + size_t(group) * m_words;
        const std::uint64_t* row = m_hidden.data() + size_t(groupTop(group) - m_top) * m_words;
        std::copy(row, row + m_words, all);
        std::copy(row, row + m_words, any);
        for (int y = groupTop(group) + 1; y < groupBottom(group); ++y) {
            row += m_words;
            for (size_t word = 0; word < m_words; ++word) {
                all[word] &= row[word];
                any[word] |= row[word];
            }
        }
    }
    m_groupsHidden = true;
}

bool ConnectorRuns::groupHides(int group, int from, int to) const
{
    if (from < 0 || to >= m_width || from > to)
        return false;
    return nextInGroup(group, from, to + 1, false) > to;
}

int ConnectorRuns::nextInGroup(int group, int x, int end, bool hidden) const
{
    const std::uint64_t* all = m_groupHidden.data() + size_t(group) * m_words;
    while (x < end) {
        // The word's bits from x on, set where the column is what is looked for.
        const std::uint64_t word = (hidden ? all[x >> 6] : ~all[x >> 6]) >> (x & 63);
        if (word != 0)
            return std::min(x + int(__builtin_ctzll(word)), end);
        x = (x | 63) + 1;
    }
    return end;
}

bool ConnectorRuns::groupTouches(int group, int from, int to) const
{
    from = std::max(from, 0);
    to = std::min(to, m_width - 1);
    const std::uint64_t* any = m_groupTouched.data() + size_t(group) * m_words;
    for (int x = from; x <= to; x = (x | 63) + 1) {
        const int last = std::min(to, x | 63);
        const int count = last - x + 1;
        const std::uint64_t mask
            = count == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << count) - 1) << (x & 63);
        if (any[x >> 6] & mask)
            return true;
    }
    return false;
}

void ConnectorRuns::add(const ConnectorRaster& raster)
{
    if (m_hiding && !m_groupsHidden)
        hideGroups();
    m_added = true;
    for (const ConnectorRaster::Stroke& stroke : raster.m_strokes) {
        const int first = std::max(stroke.top, m_top);
        const int last = std::min(stroke.bottom, m_bottom - 1);
        if (first > last)
            continue;
        if (stroke.hairline) {
            addHairline(stroke, raster.m_rgb);
            continue;
        }
        Run run {};
        run.kind = Kind::Wide;
        run.first = std::int32_t(m_wides.size());
        m_wides.push_back({ &raster, &stroke, {} });
        for (int group = groupOf(first); group <= groupOf(last); ++group)
            m_groups[size_t(group)].push_back(run);
    }
}

void ConnectorRuns::addHairline(const ConnectorRaster::Stroke& stroke, std::uint32_t rgb)
{
    // The pen's width of ink a row (0 to 256), as much as a pixel takes at most.
    const auto ink = std::int64_t(std::min(2 * stroke.halfWidth, 1.0f) * stroke.alpha + 0.5f);
    if (ink <= 0)
        return;
    Run run {};
    run.rgb = rgb;
    run.ink = std::uint16_t(ink);
    for (const ConnectorRaster::Segment& segment : stroke.segments) {
        if (segment.top >= m_bottom)
            break; // the segments go by their top row
        if (segment.bottom < m_top)
            continue;
        float ax = segment.ax;
        float ay = segment.ay;
        float dx = segment.dx;
        float dy = segment.dy;
        // Each row (or column) whose centre the segment passes, from its start on and
        // short of its end, so a polyline's joins take one run and no more.
        if (std::abs(dy) >= std::abs(dx)) {
            if (dy < 0) {
                ax += dx;
                ay += dy;
                dx = -dx;
                dy = -dy;
            }
            if (dy <= 0)
                continue;
            const float slope = dx / dy;
            const int start = int(std::ceil(ay - 0.5f));
            const int end = int(std::ceil(ay + dy - 0.5f)); // excluded
            const int first = std::max(m_top, start);
            const int last = std::min(m_bottom, end);
            if (first >= last)
                continue;
            // Stepped from the segment's own first row, so a row takes the same pixels
            // whichever rows are painted together.
            const auto step = std::int64_t(slope * fixedOne);
            const auto place = std::int64_t((ax + (float(start) + 0.5f - ay) * slope - 0.5f) * fixedOne);
            run.kind = Kind::Steep;
            run.step = std::int32_t(step);
            for (int group = groupOf(first); group <= groupOf(last - 1); ++group) {
                const int from = std::max(groupTop(group), first);
                const int to = std::min(groupBottom(group), last);
                run.place = place + (from - start) * step;
                run.first = from;
                run.count = to - from;
                run.open = true;
                if (m_hiding) {
                    // Left out where both pixels of its every row are hidden.
                    const auto x0 = int(run.place >> 16);
                    const auto x1 = int((run.place + std::int64_t(run.count - 1) * step) >> 16);
                    if (groupHides(group, std::min(x0, x1), std::max(x0, x1) + 1))
                        continue;
                    run.open = !groupTouches(group, std::min(x0, x1), std::max(x0, x1) + 1);
                }
                m_groups[size_t(group)].push_back(run);
            }
        } else {
            if (dx < 0) {
                ax += dx;
                ay += dy;
                dx = -dx;
                dy = -dy;
            }
            const float slope = dy / dx;
            const int start = int(std::ceil(ax - 0.5f));
            const int end = int(std::ceil(ax + dx - 0.5f)); // excluded
            const auto step = std::int64_t(slope * fixedOne);
            const auto place = std::int64_t((ay + (float(start) + 0.5f - ax) * slope - 0.5f) * fixedOne);
            run.kind = Kind::Flat;
            run.step = std::int32_t(step);
            const int top = std::max(segment.top, m_top);
            const int bottom = std::min(segment.bottom, m_bottom - 1);
            for (int group = groupOf(top); group <= groupOf(bottom); ++group) {
                const int from = groupTop(group);
                const int to = groupBottom(group);
                int first = start;
                int last = end;
                if (slope != 0) {
                    // Only the columns that come within a row of the group's rows.
                    const float x0 = ax + (float(from) - 1 - ay) / slope;
                    const float x1 = ax + (float(to) + 1 - ay) / slope;
                    first = std::max(first, int(std::floor(std::min(x0, x1))));
                    last = std::min(last, int(std::ceil(std::max(x0, x1))) + 1);
                }
                first = std::max(first, 0);
                last = std::min(last, m_width);
                // In pieces between the columns hidden on every row of the group, where
                // both its pixels are hidden whatever row it is on.
                while (first < last) {
                    const int from = m_hiding ? nextInGroup(group, first, last, false) : first;
                    const int to = m_hiding ? nextInGroup(group, from, last, true) : last;
                    if (from >= to)
                        break;
                    run.place = place + (from - start) * step;
                    run.first = from;
                    run.count = to - from;
                    run.open = !m_hiding || !groupTouches(group, from, to - 1);
                    m_groups[size_t(group)].push_back(run);
                    first = to;
                }
            }
        }
    }
}

void ConnectorRuns::paint(int group, uchar* rows, qsizetype stride, float* coverage)
{
    const int from = groupTop(group);
    const int to = groupBottom(group);
    for (const Run& run : m_groups[size_t(group)]) {
        const bool open = run.open && !m_hiddenSinceAdding;
        switch (run.kind) {
        case Kind::Steep:
            paintSteep(run, open, rows, stride);
            break;
        case Kind::Flat:
            paintFlat(run, open, rows, stride, from, to);
            break;
        case Kind::Wide: {
            Wide& wide = m_wides[size_t(run.first)];
            wide.raster->paintStroke(*wide.stroke, wide.walk, rows, stride, m_width, m_top, from, to,
                coverage, m_hidden.data(), m_words);
            break;
        }
        }
    }
}

void ConnectorRuns::paintSteep(const Run& run, bool open, uchar* rows, qsizetype stride) const
{
    const std::uint32_t rgb = run.rgb;
    const std::uint32_t ink = run.ink;
    const int width = m_width;
    std::int64_t place = run.place;
    uchar* line = rows + (run.first - m_top) * stride;
    const std::uint64_t* pairs = m_hiddenPairs.data() + size_t(run.first - m_top) * m_words;
    // A blend at no alpha leaves the pixel as it is: no test for it in the loop.
    for (int i = 0; i < run.count; ++i, place += run.step, line += stride, pairs += m_words) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(line);
        const std::int64_t x = place >> 16;
        const auto share = std::uint32_t(((place >> 8) & 0xff) * ink >> 8);
        if (x >= 0 && x + 1 < width) {
            if (!open && pairs[x >> 6] >> (x & 63) & 1)
                continue;
            blendNeighbours(pixels + x, rgb, ink - share, share);
        } else if (x == -1) {
            pixels[0] = ConnectorRaster::blend(pixels[0], rgb, share);
        } else if (x + 1 == width) {
            pixels[x] = ConnectorRaster::blend(pixels[x], rgb, ink - share);
        }
    }
}

void ConnectorRuns::paintFlat(
    const Run& run, bool open, uchar* rows, qsizetype stride, int from, int to) const
{
    const std::uint32_t rgb = run.rgb;
    const std::uint32_t ink = run.ink;
    std::int64_t place = run.place;
    const auto hidden = [&](int x, int y) { return !open && this->hidden(x, y); };
    for (int x = run.first; x < run.first + run.count; ++x, place += run.step) {
        const auto y = int(place >> 16);
        const auto share = std::uint32_t(((place >> 8) & 0xff) * ink >> 8);
        if (y >= from && y + 1 < to && !hidden(x, y) && !hidden(x, y + 1)) {
            auto* upper = reinterpret_cast<std::uint32_t*>(rows + (y - m_top) * stride) + x;
            blendApart(upper, reinterpret_cast<std::uint32_t*>(reinterpret_cast<uchar*>(upper) + stride), rgb,
                ink - share, share);
            continue;
        }
        if (y >= from && y < to && !hidden(x, y)) {
            auto* pixel = reinterpret_cast<std::uint32_t*>(rows + (y - m_top) * stride) + x;
            *pixel = ConnectorRaster::blend(*pixel, rgb, ink - share);
        }
        if (y + 1 >= from && y + 1 < to && !hidden(x, y + 1)) {
            auto* pixel = reinterpret_cast<std::uint32_t*>(rows + (y + 1 - m_top) * stride) + x;
            *pixel = ConnectorRaster::blend(*pixel, rgb, share);
        }
    }
}

} // namespace qh
