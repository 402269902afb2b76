#include "picture/gif/gif_fit.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "picture/gif/gif_frame_source.h"
#include "picture/gif/gif_large_buffer.h"
#include "picture/gif/gif_palette.h"
#include "picture/gif/gif_writer.h"

namespace orvelo {

namespace {

using Rect = GifFrameSource::Rect;

constexpr size_t kScreenPixels = size_t{kCanvasWidth} * kCanvasHeight;
// A frame whose colours the shared table serves worse than this (mean squared distance over
// the pixels it changes) gets a table of its own, when that is at least twice as close.
constexpr double kLocalTableError = 3 * 8 * 8;
// ... and when it changes enough of the screen to be worth the table's 768 bytes.
constexpr size_t kLocalTablePixels = kScreenPixels / 8;
// Tables stop growing once they serve the colours this well (mean squared distance over R, G
// and B; about 38 dB): fewer entries make shorter codes and longer repeats, so the file
// shrinks while the eye sees no difference.
constexpr double kEnoughError = 3 * 3.0 * 3.0;
// A pixel already on the screen stays (transparent) when it is this close to its new colour
// (squared distance over R, G and B), or not farther than the new colour's entry by more than
// the margin: the small changes that resampling makes around a moving part are left out.
constexpr int kCloseEnough = 3 * 2 * 2;
constexpr int kStayMargin = 3 * 6 * 6;

size_t at(int x, int y) {
    return static_cast<size_t>(y) * kCanvasWidth + static_cast<size_t>(x);
}

template <typename Fn>
void for_each_pixel(const Rect& r, Fn&& fn) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) fn(at(x, y));
}

// The changed parts of the resampled frames, kept from the first pass for the second while
// they take little room (most animations change a small part of the screen a frame), so that
// the file is decoded once; beyond the limit the second pass decodes it again.
class FrameReplay {
public:
    // Three bytes a pixel: 24 MiB, some 400 frames that change all of the screen.
    static constexpr size_t kMostPixels = size_t{8} << 20;

    explicit FrameReplay(size_t mostPixels) : m_mostPixels(mostPixels) {}

    void keep(const PictureCanvas& screen, const Rect& changed, uint16_t delay) {
        if (!m_keeping) return;
        const auto area = static_cast<size_t>(changed.w) * static_cast<size_t>(changed.h);
        if (m_pixels + area > m_mostPixels) {
            m_keeping = false;
            m_chunks.clear();
            m_frames = {};
            return;
        }
        m_pixels += area;
        // A frame's bytes lie together, in chunks that are never moved: a growing vector would
        // copy all that was kept each time it doubled.
        const size_t bytes = 3 * area;
        if (bytes > m_room) {
            m_room = std::max(kChunkBytes, bytes);
            m_chunks.push_back(make_large_buffer<uint8_t>(m_room));
            m_free = m_chunks.back().get();
        }
        uint8_t* out = m_free;
        m_free += bytes;
        m_room -= bytes;
        m_frames.push_back({changed, delay, out});
        for_each_pixel(changed, [&](size_t p) {
            const uint32_t c = screen.pixels[p];
            out[0] = static_cast<uint8_t>(c >> 16);
            out[1] = static_cast<uint8_t>(c >> 8);
            out[2] = static_cast<uint8_t>(c);
            out += 3;
        });
    }

    bool complete() const { return m_keeping; }

    // Plays the kept frames: fn(screen, changed, delay) for each, false as soon as fn is.
    template <typename Fn>
    bool play(Fn&& fn) const {
        auto screen = std::make_unique<PictureCanvas>();
        for (const Frame& f : m_frames) {
            const uint8_t* in = f.bytes;
            for_each_pixel(f.changed, [&](size_t p) {
                screen->pixels[p] =
                    static_cast<uint32_t>(in[0]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[2];
                in += 3;
            });
            if (!fn(*screen, f.changed, f.delay)) return false;
        }
        return true;
    }

private:
    static constexpr size_t kChunkBytes = size_t{2} << 20;  // a huge page
    struct Frame {
        Rect changed;
        uint16_t delay;
        const uint8_t* bytes;
    };
    size_t m_mostPixels;
    bool m_keeping = true;
    std::vector<Frame> m_frames;
    std::vector<LargeBuffer<uint8_t>> m_chunks;
    size_t m_pixels = 0;  // kept so far
    uint8_t* m_free = nullptr;
    size_t m_room = 0;  // bytes left at m_free
};

// Pass one: every colour the screen shows, weighted by the number of frames it stays, so
// that the table serves the played frames best.
struct ColourCount {
    explicit ColourCount(size_t replayPixels) : replay(replayPixels) {}
    ColourHistogram histogram;
    size_t frames = 0;
    int loopCount = -1;  // read on the way, with the frames
    FrameReplay replay;
};

void count_colours(GifFrameSource& source, ColourCount& count) {
    auto shown = std::make_unique<PictureCanvas>();
    std::vector<uint32_t> since(kScreenPixels, 0);
    uint16_t delay = 0;
    Rect changed;
    while (source.next(delay, changed)) {
        const PictureCanvas& screen = source.screen();
        const auto frame = static_cast<uint32_t>(count.frames);
        if (count.frames == 0) *shown = screen;
        for_each_pixel(changed, [&](size_t p) {
            if (screen.pixels[p] == shown->pixels[p]) return;
            count.histogram.add(shown->pixels[p], frame - since[p]);
            shown->pixels[p] = screen.pixels[p];
            since[p] = frame;
        });
        count.replay.keep(screen, changed, delay);
        ++count.frames;
    }
    for (size_t p = 0; p < kScreenPixels; ++p)
        count.histogram.add(shown->pixels[p], count.frames - since[p]);
    count.loopCount = source.loop_count();
}

int table_size_for(size_t entries) {
    int size = 2;
    while (static_cast<size_t>(size) < entries) size *= 2;
    return size;
}

// What the screen holds when the fit leaves a border: its colour must come out exactly.
std::optional<uint32_t> border_colour(const GifFrameSource& source, const PictureOptions& o) {
    const FitPlacement& p = source.placement();
    if (p.dw < kCanvasWidth || p.dh < kCanvasHeight) return o.background & 0xFFFFFF;
    return std::nullopt;
}

// Pass two: each frame against what the device shows after the frame before.
class FrameEncoder {
public:
    // `mostLocal`: the most colours a frame's own table may have (0: no own tables).
    FrameEncoder(GifWriter& writer, GifColours global, size_t mostLocal)
        : m_writer(writer),
          m_global(std::move(global)),
          m_nearest(m_global),
          m_tablesMayChange(mostLocal > 0),
          m_mostLocal(mostLocal) {}

    bool add(const PictureCanvas& screen, const Rect& changed, uint16_t delay) {
        const GifColours* table = &m_global;
        NearestColour* nearest = &m_nearest;
        if (m_tablesMayChange && own_table_is_better(screen, changed)) {
            table = &m_local;
            nearest = m_localNearest.get();
        }
        const Rect box = choose_indices(screen, changed, *table, *nearest);
        return write(box, delay, *table);
    }

private:
    // Mean squared distance of the changed pixels from their nearest entries.
    static double error_of(const PictureCanvas& screen, const Rect& r, const GifColours& table,
                           NearestColour& nearest) {
        double sum = 0;
        for_each_pixel(r, [&](size_t p) {
            const uint32_t c = screen.pixels[p];
            sum += NearestColour::distance(c, table[static_cast<size_t>(nearest(c))]);
        });
        return sum / static_cast<double>(std::max(r.w * r.h, 1));
    }

    bool own_table_is_better(const PictureCanvas& screen, const Rect& r) {
        if (static_cast<size_t>(r.w * r.h) < kLocalTablePixels) return false;
        const double shared = error_of(screen, r, m_global, m_nearest);
        if (shared <= kLocalTableError) return false;
        ColourHistogram& histogram = *m_frameColours;
        histogram.clear();
        for_each_pixel(r, [&](size_t p) { histogram.add(screen.pixels[p], 1); });
        m_local = histogram.exact_colours();
        if (m_local.empty() || m_local.size() > m_mostLocal)
            m_local = histogram.reduce(m_mostLocal, std::nullopt, kEnoughError);
        if (m_localNearest)
            m_localNearest->assign(m_local);
        else
            m_localNearest = std::make_unique<NearestColour>(m_local);
        return error_of(screen, r, m_local, *m_localNearest) * 2 <= shared;
    }

    // Indices for the changed pixels; a pixel whose shown colour is at least as close as its
    // nearest entry stays (transparent). Gives the rectangle of the pixels drawn.
    Rect choose_indices(const PictureCanvas& screen, const Rect& r, const GifColours& table,
                        NearestColour& nearest) {
        const auto transparent = static_cast<uint8_t>(table.size());
        int x0 = kCanvasWidth, y0 = kCanvasHeight, x1 = -1, y1 = -1;
        for (int y = r.y; y < r.y + r.h; ++y) {
            for (int x = r.x; x < r.x + r.w; ++x) {
                const size_t p = at(x, y);
                const uint32_t want = screen.pixels[p];
                const int i = nearest(want);
                const uint32_t got = table[static_cast<size_t>(i)];
                const uint32_t now = m_shown.pixels[p];
                const int stay = NearestColour::distance(now, want);
                if (m_started && (got == now || stay <= kCloseEnough ||
                                  stay <= NearestColour::distance(got, want) + kStayMargin)) {
                    m_indices[p] = transparent;
                    m_same[p] = got == now ? static_cast<uint8_t>(i) : transparent;
                    continue;
                }
                m_indices[p] = static_cast<uint8_t>(i);
                m_shown.pixels[p] = got;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
        if (x1 < 0) {
            // Nothing changes: one transparent pixel keeps the frame and its delay.
            m_indices[0] = transparent;
            return {0, 0, 1, 1};
        }
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

    bool write(const Rect& box, uint16_t delay, const GifColours& table) {
        // A pixel that stays may as well be drawn in its own colour where that continues the
        // run before it: longer runs make shorter codes.
        const auto transparent = static_cast<uint8_t>(table.size());
        size_t n = 0;
        uint8_t previous = transparent;
        for (int y = box.y; y < box.y + box.h; ++y)
            for (int x = box.x; x < box.x + box.w; ++x) {
                uint8_t index = m_indices[at(x, y)];
                if (index == transparent && m_same[at(x, y)] == previous) index = previous;
                m_packed[n++] = previous = index;
            }
        GifFrameOut frame;
        frame.x = box.x;
        frame.y = box.y;
        frame.width = box.w;
        frame.height = box.h;
        frame.indices = m_packed.data();
        frame.delay = delay;
        frame.transparent = static_cast<int>(table.size());
        // The device keeps the last table it read: after a frame of its own table, the shared
        // one is given again.
        const bool own = &table != &m_global;
        if (own || m_deviceHasLocal) frame.localTable = &table;
        m_deviceHasLocal = own;
        m_started = true;
        return m_writer.add_frame(frame);
    }

    GifWriter& m_writer;
    GifColours m_global;
    NearestColour m_nearest;
    bool m_tablesMayChange;
    size_t m_mostLocal;
    // A frame's own table, when it has one, and what finds its entries; both kept, with the
    // frame's colours, from frame to frame for their room.
    GifColours m_local;
    std::unique_ptr<NearestColour> m_localNearest;  // made when a frame first needs it
    std::unique_ptr<ColourHistogram> m_frameColours = std::make_unique<ColourHistogram>();
    bool m_deviceHasLocal = false;
    bool m_started = false;
    PictureCanvas m_shown;
    std::vector<uint8_t> m_indices = std::vector<uint8_t>(kScreenPixels);
    std::vector<uint8_t> m_packed = std::vector<uint8_t>(kScreenPixels);
    // For a pixel that stays: its entry when that is exactly the colour shown, else the
    // transparent index.
    std::vector<uint8_t> m_same = std::vector<uint8_t>(kScreenPixels);
};

bool write_failed(const GifWriter& writer, PictureRefusal& why) {
    why.kind = writer.too_large() ? RefusalKind::kGifFitTooLarge : RefusalKind::kGifFitFailed;
    why.system = writer.error();
    return false;
}

}  // namespace

bool fit_gif(const std::vector<uint8_t>& data, const PictureOptions& options,
             std::vector<uint8_t>& out, PictureRefusal& why) {
    return fit_gif(data, options, out, why, FrameReplay::kMostPixels);
}

bool fit_gif(const std::vector<uint8_t>& data, const PictureOptions& options,
             std::vector<uint8_t>& out, PictureRefusal& why, size_t replayPixels) {
    auto source = std::make_unique<GifFrameSource>();
    if (!source->start(data.data(), data.size(), options, why)) return false;
    auto count = std::make_unique<ColourCount>(replayPixels);
    count_colours(*source, *count);
    if (count->frames == 0) {
        why.kind = RefusalKind::kGifNoFrame;
        return false;
    }
    GifColours table = count->histogram.exact_colours();
    const bool exact = !table.empty();
    if (!exact)
        table = count->histogram.reduce(ColourHistogram::kMostColours,
                                        border_colour(*source, options), kEnoughError);
    // The transparent index follows the colours. A frame's own table has the same size, since
    // the device reads it with the size of the header's.
    const int tableSize = table_size_for(table.size() + 1);

    GifWriter writer;
    if (!writer.open(kCanvasWidth, kCanvasHeight, table, tableSize, count->loopCount,
                     kLargestFittedGif))
        return write_failed(writer, why);
    auto encoder = std::make_unique<FrameEncoder>(writer, table,
                                                  exact ? 0 : static_cast<size_t>(tableSize - 1));
    const auto add = [&](const PictureCanvas& screen, const Rect& changed, uint16_t delay) {
        return encoder->add(screen, changed, delay);
    };
    if (count->replay.complete()) {
        if (!count->replay.play(add)) return write_failed(writer, why);
    } else {
        source->restart();
        uint16_t delay = 0;
        Rect changed;
        for (size_t frame = 0; frame < count->frames && source->next(delay, changed); ++frame)
            if (!add(source->screen(), changed, delay)) return write_failed(writer, why);
    }
    std::vector<uint8_t> bytes;
    if (!writer.close(bytes)) return write_failed(writer, why);
    out = std::move(bytes);
    return true;
}

}  // namespace orvelo
