/*
 * Collects weighted RGB colours, cuts them down to a small palette and finds the palette entry
 * nearest to a colour. A histogram counts distinct colours exactly until there are too many, then
 * moves them into bins of five bits a channel. Reducing turns the occupied bins into weighted
 * points, splits them by median cut and settles the result with a few rounds of nearest-colour
 * averaging. Those rounds use the same nearest-colour search that other callers can load with a
 * table of their own. Clearing a histogram keeps its bin buffer for the next use.
 */
#include "picture/gif/gif_palette.h"

#include <algorithm>
#include <cmath>

namespace orvelo {

namespace {

// Marks an empty slot of the exact table. No stored colour can equal it, because add() masks
// colours to 24 bits.
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr int kRefinements = 4;

int red(uint32_t c) {
    return static_cast<int>(c >> 16 & 0xFF);
}
int green(uint32_t c) {
    return static_cast<int>(c >> 8 & 0xFF);
}
int blue(uint32_t c) {
    return static_cast<int>(c & 0xFF);
}

// Keeps the top five bits of each channel, red highest, so the result is below 32768 and fits the
// 16-bit entries of m_used. For 0xFF8000 that is 31 << 10 plus 16 << 5 plus 0, which is 32256.
size_t bin_of(uint32_t c) {
    return static_cast<size_t>((c >> 9 & 0x7C00) | (c >> 6 & 0x03E0) | (c >> 3 & 0x001F));
}

// One occupied bin as a weighted point.
struct Point {
    // Red, green and blue in that order, as the bin's unrounded mean; w is the weight summed over
    // the bin.
    double c[3];
    double w;
};

// A box of points for the median cut: the points [begin, end) and their weighted error.
struct Box {
    // Boxes split pts between them without gaps or overlap, so sorting inside one box leaves the
    // others valid.
    size_t begin, end;
    double error;
    int axis;
};

// The weighted squared error of points around their mean along every axis, and the axis
// where it is largest.
void measure(const std::vector<Point>& pts, Box& box) {
    double w = 0, s[3] = {0, 0, 0}, q[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i) {
        const Point& p = pts[i];
        w += p.w;
        for (int k = 0; k < 3; ++k) {
            s[k] += p.w * p.c[k];
            q[k] += p.w * p.c[k] * p.c[k];
        }
    }
    box.error = 0;
    double widest = -1;
    for (int k = 0; k < 3; ++k) {
        // The sum of w*x*x less the square of the sum of w*x over the total weight, which needs
        // one pass only. Values 10 and 20 of weight 1 give 500 - 900 / 2 = 50.
        const double e = w > 0 ? q[k] - s[k] * s[k] / w : 0;
        box.error += e;
        if (e > widest) {
            widest = e;
            box.axis = k;
        }
    }
    if (box.end - box.begin < 2) box.error = 0;  // a single point cannot be split
}

// Sorts the box along its axis and cuts it where the two halves' errors along that axis add
// up to the least.
size_t best_cut(std::vector<Point>& pts, const Box& box) {
    const int k = box.axis;
    std::sort(pts.begin() + static_cast<long>(box.begin), pts.begin() + static_cast<long>(box.end),
              [k](const Point& a, const Point& b) { return a.c[k] < b.c[k]; });
    // Totals for the whole box, so that the loop below gets the upper half's error by subtracting
    // the running sums instead of adding it up again for each cut.
    double tw = 0, ts = 0, tq = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
        tw += pts[i].w;
        ts += pts[i].w * pts[i].c[k];
        tq += pts[i].w * pts[i].c[k] * pts[i].c[k];
    }
    double w = 0, s = 0, q = 0, best = INFINITY;
    size_t cut = box.begin + 1;
    // Stopping one short of the end leaves a point in the upper half. With values 0, 10 and 100 of
    // weight 1, cutting after the first costs 4050 and after the second 50, so the cut falls
    // before 100.
    for (size_t i = box.begin; i + 1 < box.end; ++i) {
        w += pts[i].w;
        s += pts[i].w * pts[i].c[k];
        q += pts[i].w * pts[i].c[k] * pts[i].c[k];
        const double rw = tw - w;
        if (w <= 0 || rw <= 0) continue;
        const double e = (q - s * s / w) + ((tq - q) - (ts - s) * (ts - s) / rw);
        if (e < best) {
            best = e;
            cut = i + 1;
        }
    }
    return cut;
}

uint32_t mean_colour(const std::vector<Point>& pts, size_t begin, size_t end) {
    double w = 0, s[3] = {0, 0, 0};
    for (size_t i = begin; i < end; ++i) {
        w += pts[i].w;
        for (int k = 0; k < 3; ++k) s[k] += pts[i].w * pts[i].c[k];
    }
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) {
        const long v = w > 0 ? std::lround(s[k] / w) : 0;
        c = c << 8 | static_cast<uint32_t>(std::clamp(v, 0L, 255L));
    }
    return c;
}

uint32_t point_colour(const Point& p) {
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k)
        c = c << 8 | static_cast<uint32_t>(std::clamp(std::lround(p.c[k]), 0L, 255L));
    return c;
}

// Splits the box with the largest error until there are `most` boxes or the summed error is no
// more than `enough`. It reorders pts, and two boxes can round to the same colour; refine()
// removes such duplicates.
std::vector<uint32_t> median_cut(std::vector<Point>& pts, size_t most, double enough) {
    std::vector<Box> boxes;
    Box all{0, pts.size(), 0, 0};
    measure(pts, all);
    boxes.push_back(all);
    double error = all.error;
    while (boxes.size() < most && error > enough) {
        auto worst = std::max_element(boxes.begin(), boxes.end(),
                                      [](const Box& a, const Box& b) { return a.error < b.error; });
        // No box has any spread left, though rounding may have kept the running total above
        // `enough`.
        if (worst->error <= 0) break;
        const size_t cut = best_cut(pts, *worst);
        Box low{worst->begin, cut, 0, 0};
        Box high{cut, worst->end, 0, 0};
        measure(pts, low);
        measure(pts, high);
        error += low.error + high.error - worst->error;
        *worst = low;
        // This may move the vector's storage, so `worst` has to be overwritten before it and not
        // used after.
        boxes.push_back(high);
    }
    std::vector<uint32_t> colours;
    for (const Box& b : boxes) colours.push_back(mean_colour(pts, b.begin, b.end));
    return colours;
}

// Moves each colour to the weighted mean of the points nearest to it (Lloyd's iteration); the
// kept colour stays where it is.
void refine(const std::vector<Point>& pts, GifColours& colours, std::optional<uint32_t> keep) {
    for (int round = 0; round < kRefinements; ++round) {
        // Built anew each round because the colours have moved since the last one.
        NearestColour nearest(colours, 4);
        std::vector<Point> sums(colours.size(), Point{{0, 0, 0}, 0});
        for (const Point& p : pts) {
            // The lookup takes the rounded colour, but the sums below use the unrounded mean, so
            // rounding does not build up.
            Point& s = sums[static_cast<size_t>(nearest(point_colour(p)))];
            for (int k = 0; k < 3; ++k) s.c[k] += p.w * p.c[k];
            s.w += p.w;
        }
        for (size_t i = 0; i < colours.size(); ++i) {
            // A colour that drew no points stays put, which also avoids dividing by zero.
            if (sums[i].w <= 0 || (keep && colours[i] == *keep)) continue;
            Point mean{
                {sums[i].c[0] / sums[i].w, sums[i].c[1] / sums[i].w, sums[i].c[2] / sums[i].w}, 1};
            colours[i] = point_colour(mean);
        }
    }
    // Colours may have met while moving, and unique() drops only neighbours, hence the sort. The
    // palette comes out in ascending RGB order, possibly shorter than it went in, with the kept
    // colour at no special place.
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
}

}  // namespace

ColourHistogram::ColourHistogram() {
    m_exact.fill(kFree);
}

void ColourHistogram::add_to_bin(uint32_t rgb, uint64_t weight) {
    const size_t n = bin_of(rgb);
    Bin& bin = m_bins[n];
    // A weight of zero means the bin is not listed in m_used yet, so a zero weight must not get
    // here or the bin would be listed twice.
    if (bin.weight == 0) m_used.push_back(static_cast<uint16_t>(n));
    bin.weight += weight;
    bin.r += weight * static_cast<uint64_t>(red(rgb));
    bin.g += weight * static_cast<uint64_t>(green(rgb));
    bin.b += weight * static_cast<uint64_t>(blue(rgb));
}

void ColourHistogram::spill() {
    // Allocated at the first overflow only. The memory arrives unwritten and needs the fill; later
    // on clear() has already reset the bins that were used.
    if (!m_bins) {
        m_bins = make_large_buffer<Bin>(kBins);
        std::fill(m_bins.get(), m_bins.get() + kBins, Bin{});
    }
    for (size_t slot = 0; slot < m_exact.size(); ++slot)
        if (m_exact[slot] != kFree) add_to_bin(m_exact[slot], m_exactWeight[slot]);
}

void ColourHistogram::add(uint32_t rgb, uint64_t weight) {
    if (weight == 0) return;
    rgb &= 0xFFFFFF;
    m_total += weight;
    if (m_exactOverflow) {
        add_to_bin(rgb, weight);
        return;
    }
    // Multiplicative hash with linear probing: the walk ends at the colour itself or at the first
    // free slot.
    size_t slot = (rgb * 2654435761u >> 7) % m_exact.size();
    while (m_exact[slot] != kFree && m_exact[slot] != rgb) slot = (slot + 1) % m_exact.size();
    // One distinct colour too many: the counts so far go to the bins, followed by this colour,
    // which the exact table never held. From then on add() uses the bins alone until clear().
    if (m_exact[slot] != rgb && m_exactCount == kMostColours) {
        m_exactOverflow = true;
        spill();
        add_to_bin(rgb, weight);
        return;
    }
    if (m_exact[slot] != rgb) {
        m_exact[slot] = rgb;
        // clear() leaves old weights behind, so a newly claimed slot has to start from zero.
        m_exactWeight[slot] = 0;
        ++m_exactCount;
    }
    m_exactWeight[slot] += weight;
}

void ColourHistogram::clear() {
    // Resets only the bins in use. If there was no overflow yet, m_used is empty and the null
    // m_bins is not touched.
    for (const uint16_t n : m_used) m_bins[n] = Bin{};
    m_used.clear();
    m_total = 0;
    m_exact.fill(kFree);
    m_exactCount = 0;
    m_exactOverflow = false;
}

// Gives the same bins, in ascending order, whether the colours are still exact or already binned,
// so reduce() need not know which.
std::vector<std::pair<size_t, ColourHistogram::Bin>> ColourHistogram::occupied_bins() const {
    std::vector<std::pair<size_t, Bin>> bins;
    if (m_exactOverflow) {
        for (const uint16_t n : m_used) bins.emplace_back(n, m_bins[n]);
        std::sort(bins.begin(), bins.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        return bins;
    }
    for (size_t slot = 0; slot < m_exact.size(); ++slot) {
        const uint32_t c = m_exact[slot];
        if (c == kFree) continue;
        const uint64_t w = m_exactWeight[slot];
        bins.emplace_back(bin_of(c), Bin{w, w * static_cast<uint64_t>(red(c)),
                                         w * static_cast<uint64_t>(green(c)),
                                         w * static_cast<uint64_t>(blue(c))});
    }
    std::sort(bins.begin(), bins.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Colours of one bin add up, as binning them would.
    size_t kept = 0;
    for (size_t i = 0; i < bins.size(); ++i) {
        // Merges in place: `kept` never passes `i`, so no unread entry is overwritten. Bins 5, 5,
        // 9 become 5, 9 with kept at 2.
        if (kept > 0 && bins[kept - 1].first == bins[i].first) {
            Bin& into = bins[kept - 1].second;
            into.weight += bins[i].second.weight;
            into.r += bins[i].second.r;
            into.g += bins[i].second.g;
            into.b += bins[i].second.b;
        } else {
            bins[kept++] = bins[i];
        }
    }
    bins.resize(kept);
    return bins;
}

GifColours ColourHistogram::exact_colours() const {
    GifColours colours;
    // An empty result means either too many colours or none added.
    if (m_exactOverflow) return colours;
    for (const uint32_t c : m_exact)
        if (c != kFree) colours.push_back(c);
    std::sort(colours.begin(), colours.end());
    return colours;
}

GifColours ColourHistogram::reduce(size_t most, std::optional<uint32_t> keep, double enough) const {
    most = std::clamp<size_t>(most, 1, kMostColours);
    std::vector<Point> pts;
    for (const auto& [n, b] : occupied_bins()) {
        const double w = static_cast<double>(b.weight);
        pts.push_back({{static_cast<double>(b.r) / w, static_cast<double>(b.g) / w,
                        static_cast<double>(b.b) / w},
                       w});
    }
    if (pts.empty()) return keep ? GifColours{*keep} : GifColours{0};
    // One place is set aside for the kept colour, except when `most` is 1. `enough` is an error
    // per unit of weight, so it is scaled by the total: 2 with a total weight of 100 stops the
    // cutting at 200.
    GifColours colours = median_cut(pts, keep ? most - (most > 1 ? 1 : 0) : most,
                                    enough * static_cast<double>(m_total));
    if (keep) {
        colours.erase(std::remove(colours.begin(), colours.end(), *keep), colours.end());
        // Applies when `most` is 1: the single cut colour gives way to the kept one.
        if (colours.size() >= most) colours.pop_back();
        colours.push_back(*keep);
    }
    refine(pts, colours, keep);
    return colours;
}

NearestColour::NearestColour(const GifColours& table, int cacheBits)
    : m_cache(make_large_buffer<Cached>(size_t{1} << cacheBits)),
      m_cacheMask((uint32_t{1} << cacheBits) - 1) {
    std::fill(m_cache.get(), m_cache.get() + m_cacheMask + 1, Cached{});
    assign(table);
}

void NearestColour::assign(const GifColours& table) {
    // The generation counts in the top eight bits, so a new table does not need the cache wiped.
    // When it wraps to 0, its values are about to repeat, so the cache is reset and counting
    // restarts at 1 << 24.
    m_generation += uint32_t{1} << 24;
    if (m_generation == 0) {
        std::fill(m_cache.get(), m_cache.get() + m_cacheMask + 1, Cached{});
        m_generation = uint32_t{1} << 24;
    }
    m_table = table;
    m_byGreen.clear();
    for (size_t i = 0; i < m_table.size(); ++i)
        m_byGreen.emplace_back(green(m_table[i]), static_cast<int>(i));
    std::sort(m_byGreen.begin(), m_byGreen.end());
}

// Walks outwards from the query's green value in both directions through the entries sorted by
// green. An empty table gives index 0.
int NearestColour::search(uint32_t rgb) const {
    if (m_byGreen.empty()) return 0;
    const int g = green(rgb);
    // Indices are never negative, so -1 lands on the first entry whose green is at least g.
    const auto start = std::lower_bound(m_byGreen.begin(), m_byGreen.end(), std::make_pair(g, -1));
    int best = 0;
    int bestDistance = 1 << 30;
    const auto consider = [&](const std::pair<int, int>& e) {
        const int dg = e.first - g;
        // Relies on distance() being no less than the squared green difference. With a best
        // distance of 50, an entry 8 away in green (64) ends its direction, since those beyond it
        // differ at least as much.
        if (dg * dg >= bestDistance) return false;
        const int d = distance(rgb, m_table[static_cast<size_t>(e.second)]);
        if (d < bestDistance || (d == bestDistance && e.second < best)) {
            bestDistance = d;
            best = e.second;
        }
        return true;
    };
    auto up = start;
    auto down = start;
    bool goUp = true, goDown = true;
    while (goUp || goDown) {
        // The bounds test comes before the dereference, and a direction that has ended is not
        // tried again.
        if (goUp) goUp = up != m_byGreen.end() && consider(*up++);
        if (goDown) goDown = down != m_byGreen.begin() && consider(*--down);
    }
    return best;
}

}  // namespace orvelo
