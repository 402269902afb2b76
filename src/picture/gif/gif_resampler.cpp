#include "picture/gif/gif_resampler.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVELO_RESAMPLE_AVX2 1
#endif

namespace orvelo {

namespace {

// Blue, green, red and the words' top byte (always 0): four doubles a pixel, two at a time in
// vector registers where there are any, the same products and sums in the same order.
constexpr int kChannels = 4;

// sum = w * row, or sum += w * row, element by element.
void add_weighted(double* sum, const double* row, size_t n, double w, bool first) {
#if defined(__SSE2__)
    const __m128d weight = _mm_set1_pd(w);
    if (first) {
        for (size_t k = 0; k < n; k += 2)
            _mm_storeu_pd(sum + k, _mm_mul_pd(weight, _mm_loadu_pd(row + k)));
        return;
    }
    for (size_t k = 0; k < n; k += 2)
        _mm_storeu_pd(sum + k,
                      _mm_add_pd(_mm_loadu_pd(sum + k), _mm_mul_pd(weight, _mm_loadu_pd(row + k))));
#else
    for (size_t k = 0; k < n; ++k) sum[k] = first ? w * row[k] : sum[k] + w * row[k];
#endif
}

#if ORVELO_RESAMPLE_AVX2

#define ORVELO_AVX2 __attribute__((target("avx2")))

// The same products and sums as above, four doubles at a time: AVX multiplies and adds each
// element as SSE2 does (no fused multiply-add), so the screen comes out bit for bit the same.
ORVELO_AVX2 void add_weighted_avx2(double* sum, const double* row, size_t n, double w, bool first) {
    const __m256d weight = _mm256_set1_pd(w);
    if (first) {
        for (size_t k = 0; k < n; k += 4)
            _mm256_storeu_pd(sum + k, _mm256_mul_pd(weight, _mm256_loadu_pd(row + k)));
        return;
    }
    for (size_t k = 0; k < n; k += 4)
        _mm256_storeu_pd(sum + k, _mm256_add_pd(_mm256_loadu_pd(sum + k),
                                                _mm256_mul_pd(weight, _mm256_loadu_pd(row + k))));
}

// One screen column's weighted sum of its source pixels: a pixel's four bytes widened to four
// doubles at once.
ORVELO_AVX2 void reduce_across_avx2(const uint32_t* row, const int* first, const uint32_t* offset,
                                    const double* weight, int x0, int x1, double* out) {
    for (int j = x0; j < x1; ++j, out += kChannels) {
        const auto jj = static_cast<size_t>(j);
        const uint32_t* p = row + first[jj];
        __m256d sum = _mm256_setzero_pd();
        for (uint32_t n = offset[jj]; n < offset[jj + 1]; ++n, ++p) {
            const __m256d v =
                _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(*p))));
            sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(weight[n]), v));
        }
        _mm256_storeu_pd(out, sum);
    }
}

bool has_avx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

#endif

uint8_t rounded(double value) {
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return static_cast<uint8_t>(value + 0.5);
}

}  // namespace

// As the area scaler builds its axes: both edges of a screen pixel from one formula, so
// neighbours share their edge exactly and no source sliver is counted twice or lost.
void GifResampler::Axis::build(double start, double length, int outputs, int limit) {
    first.assign(static_cast<size_t>(outputs), 0);
    count.assign(static_cast<size_t>(outputs), 0);
    offset.assign(static_cast<size_t>(outputs) + 1, 0);
    weight.clear();
    const double end = static_cast<double>(limit);
    const auto edge = [&](int i) {
        return std::clamp(start + length * (static_cast<double>(i) / outputs), 0.0, end);
    };
    double a = edge(0);
    for (int i = 0; i < outputs; ++i) {
        const double b = edge(i + 1);
        const auto n = static_cast<size_t>(i);
        if (b > a) {
            const int c0 = static_cast<int>(std::floor(a));
            const int c1 = std::min(limit, static_cast<int>(std::ceil(b)));
            first[n] = c0;
            for (int c = c0; c < c1; ++c)
                weight.push_back(std::min(b, c + 1.0) - std::max(a, static_cast<double>(c)));
        } else {
            // A pixel that lies outside the source altogether: the nearest source pixel.
            first[n] = std::min(limit - 1, static_cast<int>(a));
            weight.push_back(1.0);
        }
        offset[n + 1] = static_cast<uint32_t>(weight.size());
        count[n] = static_cast<int>(offset[n + 1] - offset[n]);
        a = b;
    }
}

void GifResampler::Axis::over(int a, int b, int& from, int& to) const {
    const int outputs = static_cast<int>(first.size());
    from = 0;
    while (from < outputs &&
           first[static_cast<size_t>(from)] + count[static_cast<size_t>(from)] <= a)
        ++from;
    to = from;
    while (to < outputs && first[static_cast<size_t>(to)] < b) ++to;
}

void GifResampler::start(const FitPlacement& place, int left, int top, int width, int height) {
    m_place = place;
    m_width = width;
    m_x.build(place.sx - left, place.sw, place.dw, width);
    m_y.build(place.sy - top, place.sh, place.dh, height);
    // Across, each screen pixel's weights sum to one; down, the sum divides at the end.
    for (size_t j = 0; j < m_x.first.size(); ++j) {
        double total = 0;
        for (uint32_t n = m_x.offset[j]; n < m_x.offset[j + 1]; ++n) total += m_x.weight[n];
        for (uint32_t n = m_x.offset[j]; n < m_x.offset[j + 1]; ++n) m_x.weight[n] /= total;
    }
    m_rowWeight.assign(m_y.first.size(), 0.0);
    for (size_t i = 0; i < m_y.first.size(); ++i)
        for (uint32_t n = m_y.offset[i]; n < m_y.offset[i + 1]; ++n)
            m_rowWeight[i] += m_y.weight[n];
    m_row.assign(static_cast<size_t>(place.dw) * kChannels, 0.0);
    m_sum = make_large_buffer<double>(static_cast<size_t>(place.dw) *
                                      static_cast<size_t>(place.dh) * kChannels);
}

GifResampler::Rect GifResampler::screen_rect_over(const Rect& r) const {
    if (r.w <= 0 || r.h <= 0) return {};
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    m_x.over(r.x, r.x + r.w, x0, x1);
    m_y.over(r.y, r.y + r.h, y0, y1);
    if (x0 >= x1 || y0 >= y1) return {};
    return {m_place.dx + x0, m_place.dy + y0, x1 - x0, y1 - y0};
}

// Screen columns [x0, x1) of one source row: each the weighted sum of its source pixels.
void GifResampler::reduce_across(const uint32_t* row, int x0, int x1, double* out) const {
#if ORVELO_RESAMPLE_AVX2
    if (has_avx2()) {
        reduce_across_avx2(row, m_x.first.data(), m_x.offset.data(), m_x.weight.data(), x0, x1,
                           out);
        return;
    }
#endif
    for (int j = x0; j < x1; ++j, out += kChannels) {
        const auto jj = static_cast<size_t>(j);
        const uint32_t* p = row + m_x.first[jj];
#if defined(__SSE2__)
        __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
        const __m128i zero = _mm_setzero_si128();
        for (uint32_t n = m_x.offset[jj]; n < m_x.offset[jj + 1]; ++n, ++p) {
            const __m128i wide = _mm_unpacklo_epi16(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(*p)), zero), zero);
            const __m128d w = _mm_set1_pd(m_x.weight[n]);
            low = _mm_add_pd(low, _mm_mul_pd(w, _mm_cvtepi32_pd(wide)));
            high = _mm_add_pd(high, _mm_mul_pd(w, _mm_cvtepi32_pd(_mm_shuffle_epi32(wide, 0xEE))));
        }
        _mm_storeu_pd(out, low);
        _mm_storeu_pd(out + 2, high);
#else
        double acc[kChannels] = {};
        for (uint32_t n = m_x.offset[jj]; n < m_x.offset[jj + 1]; ++n, ++p) {
            const double w = m_x.weight[n];
            for (int k = 0; k < kChannels; ++k)
                acc[k] += w * static_cast<double>(*p >> (8 * k) & 0xFF);
        }
        for (int k = 0; k < kChannels; ++k) out[k] = acc[k];
#endif
    }
}

void GifResampler::resample(const uint32_t* composite, const Rect& s, PictureCanvas& screen) {
    const int x0 = s.x - m_place.dx, x1 = x0 + s.w;
    const int y0 = s.y - m_place.dy, y1 = y0 + s.h;
    const size_t rowDoubles = static_cast<size_t>(s.w) * kChannels;
    const auto sum_of = [&](int i) {
        return &m_sum[(static_cast<size_t>(i) * static_cast<size_t>(m_place.dw) +
                       static_cast<size_t>(x0)) *
                      kChannels];
    };
    const int firstRow = m_y.first[static_cast<size_t>(y0)];
    const int endRow =
        m_y.first[static_cast<size_t>(y1 - 1)] + m_y.count[static_cast<size_t>(y1 - 1)];
    int low = y0;  // the first screen row still taking source rows
    for (int y = firstRow; y < endRow; ++y) {
        while (low < y1 &&
               m_y.first[static_cast<size_t>(low)] + m_y.count[static_cast<size_t>(low)] <= y)
            ++low;
        reduce_across(composite + static_cast<size_t>(y) * static_cast<size_t>(m_width), x0, x1,
                      m_row.data());
        for (int i = low; i < y1 && m_y.first[static_cast<size_t>(i)] <= y; ++i) {
            const auto ii = static_cast<size_t>(i);
            const double w = m_y.weight[m_y.offset[ii] + static_cast<uint32_t>(y - m_y.first[ii])];
            // A screen row's first source row starts its sums (0 + w x row is w x row).
#if ORVELO_RESAMPLE_AVX2
            if (has_avx2()) {
                add_weighted_avx2(sum_of(i), m_row.data(), rowDoubles, w, y == m_y.first[ii]);
                continue;
            }
#endif
            add_weighted(sum_of(i), m_row.data(), rowDoubles, w, y == m_y.first[ii]);
        }
    }
    for (int i = y0; i < y1; ++i) {
        const auto ii = static_cast<size_t>(i);
        const double scale = m_rowWeight[ii] > 0 ? 1.0 / m_rowWeight[ii] : 0.0;
        const double* sum = sum_of(i);
        for (int j = 0; j < s.w; ++j, sum += kChannels)
            screen.at(s.x + j, s.y + i - y0) =
                static_cast<uint32_t>(rounded(sum[2] * scale)) << 16 |
                static_cast<uint32_t>(rounded(sum[1] * scale)) << 8 | rounded(sum[0] * scale);
    }
}

}  // namespace orvelo
