// Bilinear stretching of a picture to another size, each axis on its own (the aspect ratio is
// not kept), in double precision with the device's edge rules: on the last source column and
// row only the neighbours that exist are blended, and each value is truncated toward zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvelo {

// The whole picture at once. Both sides hold 4 bytes a pixel, channels 0..2 in use; the fourth
// byte of `dst` is never written.
void scale_bilinear(uint16_t sw, uint16_t sh, uint16_t dw, uint16_t dh, const uint8_t* src,
                    uint8_t* dst);

// The same result, byte for byte, from source rows that arrive in bands from the top (the
// decoder's MCU rows): it keeps one band and the row above it, so its memory grows with the
// width only. Source rows hold 3 bytes a pixel (R, G, B); `dst` is as for scale_bilinear.
//
// It can also stretch a part of the picture (a crop) over the destination: the destination
// pixel (j, i) samples the source at (areaX + j * areaWidth / dw, areaY + i * areaHeight / dh),
// with the same edge rules at the picture's last column and row. The whole picture (area
// 0, 0, sw, sh) gives exactly the result of scale_bilinear.
class BandedBilinearScaler {
public:
    struct Area {
        double x, y, width, height;
    };

    // False when the band cannot be had (the width decides its size).
    bool start(uint16_t sw, uint16_t sh, uint16_t dw, uint16_t dh, uint32_t bandRows, uint8_t* dst);
    bool start(uint16_t sw, uint16_t sh, const Area& area, uint16_t dw, uint16_t dh,
               uint32_t bandRows, uint8_t* dst);

    // Where source row `y` of the current band is written; null outside the band.
    uint8_t* band_row(uint32_t y);
    // Whether any destination row samples source row `y`: a row that none does may be left
    // unwritten (most of a large picture's rows: two or so of every sixteen are sampled).
    bool needs_row(uint32_t y) const { return y < m_rowNeeded.size() && m_rowNeeded[y] != 0; }
    uint32_t band_top() const { return m_bandTop; }

    // Rows m_bandTop .. lastRow are all written: produces every destination row whose source
    // rows are now at hand, and the next band starts below `lastRow`.
    void finish_band(uint32_t lastRow);

    // Every destination row has been produced.
    bool complete() const { return m_nextDestRow == m_dh; }

private:
    const uint8_t* source_row(uint32_t y) const;
    void produce_row(uint32_t i, double fy);

    uint32_t m_sw = 0, m_sh = 0, m_dw = 0, m_dh = 0;
    uint32_t m_bandRows = 0;
    uint32_t m_bandTop = 0;
    uint32_t m_nextDestRow = 0;
    double m_ry = 1.0;
    double m_areaY = 0.0;
    uint8_t* m_dst = nullptr;
    std::vector<uint8_t> m_band;   // m_bandRows rows of m_sw x 3 bytes
    std::vector<uint8_t> m_above;  // the last row of the previous band
    // Per destination column: left source column, its weight, and whether it is the last.
    std::vector<uint32_t> m_x0;
    std::vector<double> m_ax;
    std::vector<uint8_t> m_lastColumn;
    std::vector<uint8_t> m_rowNeeded;  // a flag for each source row
};

}  // namespace orvelo
