// Smooth resampling: every destination pixel the exact average of the source area it covers,
// source pixels cut by the area's edges weighted by the part inside. The source area is a
// rectangle in fractional source pixels (a crop, or the whole picture), the destination any
// size; each channel is averaged on its own and rounded to the nearest value.
//
// Smaller than the destination, the area gives each destination pixel the source pixels it
// lies over (so an enlargement comes out in blocks, as an area average must).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvelo {

// A rectangle of a picture in source pixels; it may start and end inside a pixel.
struct SourceArea {
    double x, y, width, height;
};

// Pictures in memory: rows of width x channels bytes, `stride` bytes apart.
struct AreaSource {
    const uint8_t* pixels;
    uint32_t width, height;
    size_t stride;
};
struct AreaPicture {
    uint8_t* pixels;
    uint32_t width, height;
    size_t stride;
};

// The whole source at once, RGB (3 channels) or RGBA (4): `area` of `src` into all of `dst`,
// both with `channels` bytes a pixel. False, with `dst` untouched, for a channel count other
// than 3 or 4, an empty picture or area, or an area that does not overlap the picture.
bool area_average(const AreaSource& src, unsigned channels, const SourceArea& area,
                  const AreaPicture& dst);

// The same from source rows that arrive one at a time from the top (the decoder's rows), so
// memory grows with the source's width and the destination's size, never with the source's
// height. Destination rows are written as soon as their last source row has arrived.
class BandedAreaScaler {
public:
    // Parts of `area` outside the source are left out of the averages.
    bool start(uint32_t srcWidth, uint32_t srcHeight, unsigned channels, const SourceArea& area,
               const AreaPicture& dst);

    // Whether source row `y` falls inside the area at all; rows outside may be left out.
    bool needs_row(uint32_t y) const { return y >= m_firstRow && y < m_endRow; }
    uint32_t first_row() const { return m_firstRow; }
    uint32_t end_row() const { return m_endRow; }  // one past the last row needed

    // Source row `y` (srcWidth x channels bytes). Rows come in increasing order; a row that is
    // skipped counts as missing and is left out of the average of the rows around it.
    void add_row(uint32_t y, const uint8_t* row);

    // Every destination row has been written.
    bool complete() const { return m_nextOut == m_dst.height; }

private:
    // One axis: for each destination index, the source indexes it covers and their weights.
    struct Axis {
        std::vector<uint32_t> first;   // first source index
        std::vector<uint32_t> offset;  // into weight, count = offset[i + 1] - offset[i]
        std::vector<double> weight;    // the covered length of each source pixel
        bool build(double start, double length, uint32_t outputs, uint32_t limit);
    };
    void finish_row(uint32_t i);
    uint32_t rows_in_progress() const;
    template <unsigned kChannels>
    void reduce_across(const uint8_t* row);               // the row into m_row
    void reduce_across_with_middles(const uint8_t* row);  // three channels

    AreaPicture m_dst{};
    unsigned m_channels = 3;
    uint32_t m_srcWidth = 0;
    Axis m_x, m_y;
    uint32_t m_firstRow = 0, m_endRow = 0;
    uint32_t m_nextOut = 0;     // the first destination row not yet written
    std::vector<double> m_row;  // the current source row reduced across: dst.width x channels
    // Weighted sums of the destination rows in progress, row i in slot i % m_sumRows.
    std::vector<double> m_sum;
    uint32_t m_sumRows = 1;
    std::vector<double> m_weightSum;
    std::vector<uint8_t> m_evenMiddle;  // per destination pixel: middle weights all alike
};

}  // namespace orvelo
