#include "picture/area_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvelo {

namespace {

template <typename Picture>
bool usable(const Picture& p, unsigned channels) {
    return p.pixels != nullptr && p.width != 0 && p.height != 0 &&
           p.stride >= static_cast<size_t>(p.width) * channels;
}

// An area with a size and some overlap with the source; NaN fails every comparison.
bool overlaps(const SourceArea& a, uint32_t width, uint32_t height) {
    return a.width > 0 && a.height > 0 && a.x < width && a.y < height && a.x + a.width > 0 &&
           a.y + a.height > 0 && std::isfinite(a.x + a.width) && std::isfinite(a.y + a.height);
}

inline uint8_t rounded(double value) {
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return static_cast<uint8_t>(value + 0.5);
}

}  // namespace

bool BandedAreaScaler::Axis::build(double start, double length, uint32_t outputs, uint32_t limit) {
    try {
        first.assign(outputs, 0);
        offset.assign(static_cast<size_t>(outputs) + 1, 0);
        weight.clear();
        weight.reserve(static_cast<size_t>(outputs) * static_cast<size_t>(length / outputs + 2));
        const double end = static_cast<double>(limit);
        // Both edges of every destination pixel come from one formula, so neighbours share
        // their edge exactly and no source sliver is counted twice or lost.
        auto edge = [&](uint32_t i) {
            return std::clamp(start + length * (static_cast<double>(i) / outputs), 0.0, end);
        };
        double a = edge(0);
        for (uint32_t i = 0; i < outputs; ++i) {
            const double b = edge(i + 1);
            if (b > a) {
                const uint32_t c0 = static_cast<uint32_t>(std::floor(a));
                const uint32_t c1 = std::min(limit, static_cast<uint32_t>(std::ceil(b)));
                first[i] = c0;
                for (uint32_t c = c0; c < c1; ++c)
                    weight.push_back(std::min(b, c + 1.0) - std::max(a, static_cast<double>(c)));
            } else {
                // A pixel that lies outside the source altogether: the nearest source pixel.
                first[i] = std::min(limit - 1, static_cast<uint32_t>(a));
                weight.push_back(1.0);
            }
            offset[i + 1] = static_cast<uint32_t>(weight.size());
            a = b;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool BandedAreaScaler::start(uint32_t srcWidth, uint32_t srcHeight, unsigned channels,
                             const SourceArea& area, const AreaPicture& dst) {
    if ((channels != 3 && channels != 4) || srcWidth == 0 || srcHeight == 0 ||
        !usable(dst, channels) || !overlaps(area, srcWidth, srcHeight))
        return false;
    m_dst = dst;
    m_channels = channels;
    m_srcWidth = srcWidth;
    m_nextOut = 0;
    if (!m_x.build(area.x, area.width, dst.width, srcWidth) ||
        !m_y.build(area.y, area.height, dst.height, srcHeight))
        return false;
    // Across, each destination pixel's weights sum to one: what is left out of a row is
    // left out of its average, not counted as black.
    for (uint32_t j = 0; j < dst.width; ++j) {
        double total = 0;
        for (uint32_t n = m_x.offset[j]; n < m_x.offset[j + 1]; ++n) total += m_x.weight[n];
        for (uint32_t n = m_x.offset[j]; n < m_x.offset[j + 1]; ++n) m_x.weight[n] /= total;
    }
    // Which destination pixels have at least three source pixels, the middle ones of equal
    // weight (whole pixels, as all but the edges are).
    try {
        m_evenMiddle.assign(dst.width, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t j = 0; j < dst.width; ++j) {
        const uint32_t begin = m_x.offset[j], end = m_x.offset[j + 1];
        bool even = end - begin >= 3;
        for (uint32_t n = begin + 2; even && n + 1 < end; ++n)
            even = m_x.weight[n] == m_x.weight[begin + 1];
        m_evenMiddle[j] = even ? 1 : 0;
    }
    m_firstRow = m_y.first.front();
    m_endRow = m_y.first.back() + (m_y.offset.back() - m_y.offset[dst.height - 1]);
    try {
        m_row.assign(static_cast<size_t>(dst.width) * channels, 0.0);
        m_sumRows = rows_in_progress();
        m_sum.assign(static_cast<size_t>(dst.width) * m_sumRows * channels, 0.0);
        m_weightSum.assign(dst.height, 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The channel count fixed at compile time, so that each pixel's channels are summed side by side.
template <unsigned kChannels>
void BandedAreaScaler::reduce_across(const uint8_t* row) {
    if constexpr (kChannels == 3) {
        reduce_across_with_middles(row);
        return;
    }
    const uint32_t* first = m_x.first.data();
    const uint32_t* offset = m_x.offset.data();
    const double* weight = m_x.weight.data();
    double* out = m_row.data();
    for (uint32_t j = 0; j < m_dst.width; ++j, out += kChannels) {
        double acc[kChannels] = {};
        const uint8_t* p = row + static_cast<size_t>(first[j]) * kChannels;
        for (uint32_t n = offset[j]; n < offset[j + 1]; ++n, p += kChannels) {
            const double w = weight[n];
            for (unsigned k = 0; k < kChannels; ++k) acc[k] += w * p[k];
        }
        for (unsigned k = 0; k < kChannels; ++k) out[k] = acc[k];
    }
}

#if defined(__SSE2__)
// Four channels (the GIF canvas's words) two by two in vector registers: the same products and
// sums in the same order as above, so the same results.
template <>
void BandedAreaScaler::reduce_across<4>(const uint8_t* row) {
    const uint32_t* first = m_x.first.data();
    const uint32_t* offset = m_x.offset.data();
    const double* weight = m_x.weight.data();
    double* out = m_row.data();
    const __m128i zero = _mm_setzero_si128();
    for (uint32_t j = 0; j < m_dst.width; ++j, out += 4) {
        __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
        const uint8_t* p = row + static_cast<size_t>(first[j]) * 4;
        for (uint32_t n = offset[j]; n < offset[j + 1]; ++n, p += 4) {
            int32_t bytes;
            std::memcpy(&bytes, p, 4);
            const __m128i wide =
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
            const __m128d w = _mm_set1_pd(weight[n]);
            low = _mm_add_pd(low, _mm_mul_pd(w, _mm_cvtepi32_pd(wide)));
            high = _mm_add_pd(high, _mm_mul_pd(w, _mm_cvtepi32_pd(_mm_shuffle_epi32(wide, 0xEE))));
        }
        _mm_storeu_pd(out, low);
        _mm_storeu_pd(out + 2, high);
    }
}
#endif

// A destination pixel covering many source pixels weighs all but its two edge pixels alike:
// those are summed as integers, exactly, and weighed once.
void BandedAreaScaler::reduce_across_with_middles(const uint8_t* row) {
    const uint32_t* first = m_x.first.data();
    const uint32_t* offset = m_x.offset.data();
    const double* weight = m_x.weight.data();
    double* out = m_row.data();
    for (uint32_t j = 0; j < m_dst.width; ++j, out += 3) {
        const uint32_t begin = offset[j], end = offset[j + 1];
        const uint8_t* p = row + static_cast<size_t>(first[j]) * 3;
        if (m_evenMiddle[j] == 0) {
            double acc[3] = {};
            for (uint32_t n = begin; n < end; ++n, p += 3)
                for (unsigned k = 0; k < 3; ++k) acc[k] += weight[n] * p[k];
            for (unsigned k = 0; k < 3; ++k) out[k] = acc[k];
            continue;
        }
        uint32_t sum[3] = {};
        const uint8_t* middle = p + 3;
        const uint8_t* last = p + static_cast<size_t>(end - begin - 1) * 3;
        for (const uint8_t* q = middle; q < last; q += 3) {
            sum[0] += q[0];
            sum[1] += q[1];
            sum[2] += q[2];
        }
        const double w0 = weight[begin], wm = weight[begin + 1], wl = weight[end - 1];
        for (unsigned k = 0; k < 3; ++k) out[k] = w0 * p[k] + wm * sum[k] + wl * last[k];
    }
}

void BandedAreaScaler::add_row(uint32_t y, const uint8_t* row) {
    if (!needs_row(y)) return;
    auto last_row = [this](uint32_t i) {
        return m_y.first[i] + (m_y.offset[i + 1] - m_y.offset[i]) - 1;
    };
    while (m_nextOut < m_dst.height && last_row(m_nextOut) < y) finish_row(m_nextOut++);

    if (m_channels == 4) {
        reduce_across<4>(row);
    } else {
        reduce_across<3>(row);
    }
    const unsigned ch = m_channels;
    for (uint32_t i = m_nextOut; i < m_dst.height && m_y.first[i] <= y; ++i) {
        const double w = m_y.weight[m_y.offset[i] + (y - m_y.first[i])];
        double* sum = &m_sum[static_cast<size_t>(i % m_sumRows) * m_dst.width * ch];
        for (size_t n = 0; n < m_row.size(); ++n) sum[n] += w * m_row[n];
        m_weightSum[i] += w;
    }
    while (m_nextOut < m_dst.height && last_row(m_nextOut) <= y) finish_row(m_nextOut++);
}

void BandedAreaScaler::finish_row(uint32_t i) {
    const size_t n = static_cast<size_t>(m_dst.width) * m_channels;
    double* sum = &m_sum[(i % m_sumRows) * n];
    uint8_t* out = m_dst.pixels + static_cast<size_t>(i) * m_dst.stride;
    // No source row of this destination row arrived: black rather than anything made up.
    const double scale = m_weightSum[i] > 0 ? 1.0 / m_weightSum[i] : 0.0;
    for (size_t k = 0; k < n; ++k) {
        out[k] = rounded(sum[k] * scale);
        sum[k] = 0;  // for the row that takes these sums over
    }
}

uint32_t BandedAreaScaler::rows_in_progress() const {
    // Destination row i takes source rows first[i] .. last(i); rows i .. j are in progress at
    // once when row j starts before row i ends. Rows end in order, so the sums of at most the
    // largest such run are needed at a time: a few rows when shrinking, instead of all.
    const uint32_t h = m_dst.height;
    uint32_t most = 1;
    for (uint32_t i = 0, j = 0; i < h; ++i) {
        const uint32_t last = m_y.first[i] + (m_y.offset[i + 1] - m_y.offset[i]) - 1;
        if (j < i) j = i;
        while (j + 1 < h && m_y.first[j + 1] <= last) ++j;
        most = std::max(most, j - i + 1);
    }
    return most;
}

bool area_average(const AreaSource& src, unsigned channels, const SourceArea& area,
                  const AreaPicture& dst) {
    if (!usable(src, channels)) return false;
    BandedAreaScaler scaler;
    if (!scaler.start(src.width, src.height, channels, area, dst)) return false;
    for (uint32_t y = scaler.first_row(); y < scaler.end_row(); ++y)
        scaler.add_row(y, src.pixels + static_cast<size_t>(y) * src.stride);
    return scaler.complete();
}

}  // namespace orvelo
