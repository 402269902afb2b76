// Colour tables for fitted GIFs: the colours of the resampled frames gathered with the weight
// they are seen with, reduced to at most 255 entries (one more index stays free for
// transparency), and each colour mapped to its nearest entry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "picture/gif/gif_large_buffer.h"

namespace orvelo {

// Colours are 0x00RRGGBB words throughout.
using GifColours = std::vector<uint32_t>;

class ColourHistogram {
public:
    static constexpr size_t kMostColours = 255;

    ColourHistogram();

    void add(uint32_t rgb, uint64_t weight);

    // Every colour added so far, when there are at most kMostColours of them: the table then
    // loses nothing. Empty otherwise.
    GifColours exact_colours() const;

    // At most `most` colours (1 .. kMostColours) that stand for the colours added with the least
    // weighted squared error: median cut by the largest error, then refined. The cut stops
    // early once the mean squared distance (over R, G and B together) is down to `enough`:
    // fewer colours make shorter codes. `keep`, when given, is among them exactly (a fitted
    // picture's border).
    GifColours reduce(size_t most, std::optional<uint32_t> keep = std::nullopt,
                      double enough = 0) const;

    bool empty() const { return m_total == 0; }

    // Empty again, keeping the room it has: a frame's colours are counted every frame.
    void clear();

private:
    // 5 bits a channel: each bin keeps the weighted sum of its exact colours, so its mean is
    // exact whatever the bin's width. Made only once the colours are too many to keep each
    // (a megabyte that most small animations never need).
    struct Bin {
        uint64_t weight = 0;
        uint64_t r = 0, g = 0, b = 0;
    };
    static constexpr size_t kBins = size_t{1} << 15;
    void add_to_bin(uint32_t rgb, uint64_t weight);
    void spill();  // the exact colours into the bins
    // The occupied bins in the order of their colours, each with its bin's number, the same
    // whether the colours were kept each or binned.
    std::vector<std::pair<size_t, Bin>> occupied_bins() const;
    LargeBuffer<Bin> m_bins;  // kBins once made, all empty but those in m_used
    std::vector<uint16_t> m_used;
    uint64_t m_total = 0;
    // The distinct colours, while there are few enough (open addressing, 0xFFFFFFFF free),
    // with their weights.
    std::array<uint32_t, 512> m_exact;
    std::array<uint64_t, 512> m_exactWeight;
    size_t m_exactCount = 0;
    bool m_exactOverflow = false;
};

// The nearest entry of a table to any colour, by squared distance in RGB, with a cache for
// colours asked before (a frame repeats its colours).
class NearestColour {
public:
    // `cacheBits`: the cache holds 2^cacheBits colours; a table whose colours are asked about
    // once each (refining a table) needs none to speak of.
    explicit NearestColour(const GifColours& table, int cacheBits = 15);
    // Another table, keeping the cache's room: its answers are forgotten without touching it.
    void assign(const GifColours& table);

    // In the header, as every pixel of a frame asks: a colour asked before costs a lookup.
    int operator()(uint32_t rgb) {
        rgb &= 0xFFFFFF;
        Cached& slot = m_cache[(rgb * 2654435761u >> 9) & m_cacheMask];
        if (slot.key != (rgb | m_generation)) {
            slot.key = rgb | m_generation;
            slot.index = search(rgb);
        }
        return slot.index;
    }
    // Squared distance of two colours.
    static int distance(uint32_t a, uint32_t b) {
        const int dr = static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF);
        const int dg = static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF);
        const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
        return dr * dr + dg * dg + db * db;
    }

private:
    int search(uint32_t rgb) const;

    GifColours m_table;
    // The entries ordered by green, for a search that starts at the colour's green and stops
    // once green alone is farther than the best found.
    std::vector<std::pair<int, int>> m_byGreen;  // green, index
    // A slot's key is its colour with the table's generation in the top byte: a slot of an
    // earlier table never matches, and the cache is wiped only when the generations wrap.
    struct Cached {
        uint32_t key = 0;
        int index = 0;
    };
    LargeBuffer<Cached> m_cache;
    uint32_t m_cacheMask;
    uint32_t m_generation = 0;
};

}  // namespace orvelo
