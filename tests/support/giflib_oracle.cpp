/*
 * Reads a GIF record by record through giflib and paints each image's rows onto one running
 * canvas, copying it out after each complete image. One Compositor lives for the whole file, so
 * whatever a record sets stays in force until a later one overwrites it. Each record ends in a
 * Step: go on, stop as the device would, or report a giflib error. Both kinds of stop keep the
 * frames gathered so far, but only the giflib error leaves giflibOk false.
 */
#include "support/giflib_oracle.h"

#include "support/test_files.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>

namespace orvelo::test {

namespace {

struct GifCloser {
    void operator()(GifFileType* g) const {
        int error = 0;
        DGifCloseFile(g, &error);
    }
};

uint32_t word_of(const GifColorType& c) {
    return static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
}

// The state that carries from one image to the next.
struct Compositor {
    PictureCanvas canvas;
    // A colour map overwrites only its first ColorCount entries; the rest keep the colours of
    // earlier maps, or 0 if never set.
    uint32_t table[256] = {};
    int transIndex = -1;
    uint16_t delay = 0;

    void span(int y, int x0, int x1, int index) {
        if (index == transIndex || y < 0 || y >= kCanvasHeight) return;
        for (int x = std::max(x0, 0); x <= std::min(x1, kCanvasWidth - 1); ++x)
            canvas.at(x, y) = table[index];
    }

    // One row as the device writes it: runs of equal indices; false at an index outside the
    // table, with the runs completed before it written.
    bool row(const GifImageDesc& d, int r, const std::vector<GifPixelType>& line, int bound) {
        int runStart = 0, runIndex = -1;
        for (int i = 0; i < d.Width; ++i) {
            if (line[static_cast<size_t>(i)] >= bound) return false;
            if (line[static_cast<size_t>(i)] != runIndex) {
                if (runIndex >= 0) span(d.Top + r, d.Left + runStart, d.Left + i - 1, runIndex);
                runStart = i;
                runIndex = line[static_cast<size_t>(i)];
            }
        }
        if (runIndex >= 0) span(d.Top + r, d.Left + runStart, d.Left + d.Width - 1, runIndex);
        return true;
    }
};

// Rows in the order the file stores them. Interlaced at height 10 that is 0 8, 4, 2 6, then 1 3 5
// 7 9.
std::vector<int> row_order(const GifImageDesc& d) {
    std::vector<int> order;
    if (d.Interlace) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int r = start[p]; r < d.Height; r += step[p]) order.push_back(r);
    } else {
        for (int r = 0; r < d.Height; ++r) order.push_back(r);
    }
    return order;
}

enum class Step { kGoOn, kDeviceStops, kGiflibFailed };

// A graphic control block must be one sub-block of 4 bytes; anything else stops the device.
Step read_extension(GifFileType* gif, Compositor& c) {
    int code = 0;
    GifByteType* data = nullptr;
    if (DGifGetExtension(gif, &code, &data) == GIF_ERROR) return Step::kGiflibFailed;
    const bool control = code == GRAPHICS_EXT_FUNC_CODE;
    // giflib puts the sub-block's length in data[0], so the fields themselves start at data[1].
    bool acceptable = !control || (data != nullptr && data[0] == 4);
    if (control && acceptable) {
        c.delay = static_cast<uint16_t>(data[2] | data[3] << 8);
        if (data[1] & 1) c.transIndex = data[4];
    }
    // The first sub-block is already in hand. The rest are read even once the block is
    // unacceptable, so giflib ends up at the next record.
    for (int blocks = 0; data != nullptr; ++blocks) {
        if (control && blocks > 0) acceptable = false;
        if (DGifGetExtensionNext(gif, &data) == GIF_ERROR) return Step::kGiflibFailed;
    }
    return acceptable ? Step::kGoOn : Step::kDeviceStops;
}

Step read_image(GifFileType* gif, Compositor& c, int headerCount) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return Step::kGiflibFailed;
    const GifImageDesc& d = gif->Image;
    // A local map changes the bound for this image only, though its colours stay in the shared
    // table.
    int bound = headerCount;
    if (const ColorMapObject* local = d.ColorMap) {
        bound = local->ColorCount;
        for (int i = 0; i < local->ColorCount; ++i) c.table[i] = word_of(local->Colors[i]);
    }
    std::vector<GifPixelType> line(static_cast<size_t>(std::max(d.Width, 1)));
    bool stopped = false;
    for (int r : row_order(d)) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return Step::kGiflibFailed;
        // After a bad index the remaining lines are still read but not painted, so a giflib error
        // further down still takes precedence.
        if (!stopped && !c.row(d, r, line, bound)) stopped = true;
    }
    return stopped ? Step::kDeviceStops : Step::kGoOn;
}

}  // namespace

ReferenceAnimation giflib_reference(const std::string& path) {
    ReferenceAnimation result;
    const std::vector<uint8_t> bytes = read_file_bytes(path);
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif || bytes.size() < 13) return result;
    Compositor c;
    // The low three bits of the header's packed byte give the table size: 0 means 2 colours, 7
    // means 256.
    const int headerCount = 2 << (bytes[10] & 7);
    if (gif->SColorMap != nullptr) {
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i)
            c.table[i] = word_of(gif->SColorMap->Colors[i]);
    }
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return result;
        Step step = Step::kGoOn;
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) step = read_extension(gif.get(), c);
        if (type == IMAGE_DESC_RECORD_TYPE) {
            step = read_image(gif.get(), c, headerCount);
            if (step == Step::kGoOn) result.frames.push_back({c.canvas, c.delay});
        }
        if (step == Step::kGiflibFailed) return result;
        if (step == Step::kDeviceStops) break;
    }
    result.giflibOk = true;
    return result;
}

}  // namespace orvelo::test
