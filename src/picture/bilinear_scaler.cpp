#include "picture/bilinear_scaler.h"

#include <cstring>
#include <new>

namespace orvelo {

namespace {

// One channel value by the edge rules; `p01`/`p11` are unused on the last row and
// `p10`/`p11` on the last column. The expressions stay exactly as they are: the result must
// not differ in the last bit between the whole-picture and the banded method.
inline double blend(double p00, double p10, double p01, double p11, double ax, double ay,
                    bool lastColumn, bool lastRow) {
    if (!lastColumn && !lastRow) {
        const double top = p00 * (1 - ax) + p10 * ax;
        const double bottom = p01 * (1 - ax) + p11 * ax;
        return (1 - ay) * top + bottom * ay;
    }
    if (lastColumn && !lastRow) return p00 * (1 - ay) + p01 * ay;
    if (!lastColumn && lastRow) return p00 * (1 - ax) + p10 * ax;
    return p00;
}

// Truncated toward zero; the low 8 bits are kept.
inline uint8_t to_byte(double value) {
    return static_cast<uint8_t>(static_cast<int>(value));
}

}  // namespace

void scale_bilinear(uint16_t sw, uint16_t sh, uint16_t dw, uint16_t dh, const uint8_t* src,
                    uint8_t* dst) {
    if (sw == 0 || sh == 0) return;
    const double rx = static_cast<double>(dw) / static_cast<double>(sw);
    const double ry = static_cast<double>(dh) / static_cast<double>(sh);
    auto p = [&](int x, int y, int k) -> double {
        return src[(static_cast<size_t>(sw) * static_cast<size_t>(y) + static_cast<size_t>(x)) * 4 +
                   static_cast<size_t>(k)];
    };
    for (int i = 0; i < dh; ++i) {
        for (int j = 0; j < dw; ++j) {
            const double fy = i / ry;
            const double fx = j / rx;
            const int y0 = static_cast<int>(fy);
            const int x0 = static_cast<int>(fx);
            const double ay = fy - y0;
            const double ax = fx - x0;
            const bool lastColumn = fx >= sw - 1;
            const bool lastRow = fy >= sh - 1;
            // Neighbours beyond the edge are never read.
            const int x1 = lastColumn ? x0 : x0 + 1;
            const int y1 = lastRow ? y0 : y0 + 1;
            uint8_t* out =
                dst +
                (static_cast<size_t>(dw) * static_cast<size_t>(i) + static_cast<size_t>(j)) * 4;
            for (int k = 0; k < 3; ++k) {
                out[k] = to_byte(blend(p(x0, y0, k), p(x1, y0, k), p(x0, y1, k), p(x1, y1, k), ax,
                                       ay, lastColumn, lastRow));
            }
        }
    }
}

bool BandedBilinearScaler::start(uint16_t sw, uint16_t sh, uint16_t dw, uint16_t dh,
                                 uint32_t bandRows, uint8_t* dst) {
    return start(sw, sh, Area{0.0, 0.0, static_cast<double>(sw), static_cast<double>(sh)}, dw, dh,
                 bandRows, dst);
}

bool BandedBilinearScaler::start(uint16_t sw, uint16_t sh, const Area& area, uint16_t dw,
                                 uint16_t dh, uint32_t bandRows, uint8_t* dst) {
    if (sw == 0 || sh == 0 || bandRows == 0) return false;
    // The area must lie inside the picture: every sample then has its source pixels.
    if (!(area.x >= 0 && area.y >= 0 && area.width > 0 && area.height > 0 &&
          area.x + area.width <= sw && area.y + area.height <= sh))
        return false;
    m_sw = sw;
    m_sh = sh;
    m_dw = dw;
    m_dh = dh;
    m_bandRows = bandRows;
    m_bandTop = 0;
    m_nextDestRow = 0;
    m_dst = dst;
    // Adding an area origin of 0.0 changes no bit: the whole picture samples as before.
    m_ry = static_cast<double>(dh) / area.height;
    m_areaY = area.y;
    const double rx = static_cast<double>(dw) / area.width;
    try {
        m_band.assign(static_cast<size_t>(sw) * 3 * bandRows, 0);
        m_above.assign(static_cast<size_t>(sw) * 3, 0);
        m_x0.resize(dw);
        m_ax.resize(dw);
        m_lastColumn.resize(dw);
        m_rowNeeded.assign(sh, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The rows that produce_row will read, worked out as finish_band works them out.
    for (uint32_t i = 0; i < dh; ++i) {
        const double fy = m_areaY + static_cast<int>(i) / m_ry;
        const auto y0 = static_cast<uint32_t>(static_cast<int>(fy));
        m_rowNeeded[y0] = 1;
        if (!(fy >= static_cast<int>(sh) - 1)) m_rowNeeded[y0 + 1] = 1;
    }
    for (uint32_t j = 0; j < dw; ++j) {
        const double fx = area.x + static_cast<int>(j) / rx;
        const int x0 = static_cast<int>(fx);
        m_x0[j] = static_cast<uint32_t>(x0);
        m_ax[j] = fx - x0;
        m_lastColumn[j] = fx >= static_cast<int>(sw) - 1;
    }
    return true;
}

uint8_t* BandedBilinearScaler::band_row(uint32_t y) {
    if (y < m_bandTop || y - m_bandTop >= m_bandRows || y >= m_sh) return nullptr;
    return &m_band[static_cast<size_t>(y - m_bandTop) * m_sw * 3];
}

const uint8_t* BandedBilinearScaler::source_row(uint32_t y) const {
    if (y >= m_bandTop) return &m_band[static_cast<size_t>(y - m_bandTop) * m_sw * 3];
    return m_above.data();  // y == m_bandTop - 1: nothing older is ever asked for
}

void BandedBilinearScaler::finish_band(uint32_t lastRow) {
    while (m_nextDestRow < m_dh) {
        const double fy = m_areaY + static_cast<int>(m_nextDestRow) / m_ry;
        const uint32_t y0 = static_cast<uint32_t>(static_cast<int>(fy));
        const bool onLastRow = fy >= static_cast<int>(m_sh) - 1;
        const uint32_t needed = onLastRow ? y0 : y0 + 1;
        if (needed > lastRow) break;
        if (y0 + 1 < m_bandTop) break;  // cannot happen: rows are asked for in order
        produce_row(m_nextDestRow, fy);
        ++m_nextDestRow;
    }
    std::memcpy(m_above.data(), source_row(lastRow), m_above.size());
    m_bandTop = lastRow + 1;
}

void BandedBilinearScaler::produce_row(uint32_t i, double fy) {
    const int y0 = static_cast<int>(fy);
    const double ay = fy - y0;
    const bool lastRow = fy >= static_cast<int>(m_sh) - 1;
    const uint8_t* row0 = source_row(static_cast<uint32_t>(y0));
    const uint8_t* row1 = lastRow ? row0 : source_row(static_cast<uint32_t>(y0) + 1);
    uint8_t* out = m_dst + static_cast<size_t>(i) * m_dw * 4;
    for (uint32_t j = 0; j < m_dw; ++j, out += 4) {
        const bool lastColumn = m_lastColumn[j] != 0;
        const size_t a = static_cast<size_t>(m_x0[j]) * 3;
        const size_t b = lastColumn ? a : a + 3;
        for (size_t k = 0; k < 3; ++k) {
            out[k] = to_byte(blend(row0[a + k], row0[b + k], row1[a + k], row1[b + k], m_ax[j], ay,
                                   lastColumn, lastRow));
        }
    }
}

}  // namespace orvelo
