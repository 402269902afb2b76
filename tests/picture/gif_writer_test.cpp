// The fitted GIF's writer against giflib writing the same frames with the same calls: the bytes
// must be the same, header, tables, extensions, codes and sub-blocks alike.
#include "picture/gif/gif_writer.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

using namespace orvelo;

namespace {

// One frame as both writers are given it. Indices run row by row, width * height of them, and
// local selects the test's local colour table instead of the global one.
struct Frame {
    int x, y, width, height;
    std::vector<uint8_t> indices;
    uint16_t delay;
    int transparent;
    bool local;
};

int write_to_vector(GifFileType* gif, const GifByteType* data, int length) {
    // UserData is the vector whose address went to EGifOpen. giflib takes a return value other
    // than length as a failed write, so the full length is returned.
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

ColorMapObject* giflib_map(const GifColours& table, int size) {
    // Zero-filled, because the tables passed in are one entry shorter than size: the slot of the
    // transparent index becomes black. GifMakeMapObject copies the entries and wants size to be a
    // power of two; the caller frees the map.
    std::array<GifColorType, 256> colours{};
    for (size_t i = 0; i < table.size(); ++i)
        colours[i] = {static_cast<GifByteType>(table[i] >> 16),
                      static_cast<GifByteType>(table[i] >> 8), static_cast<GifByteType>(table[i])};
    return GifMakeMapObject(size, colours.data());
}

// What giflib writes for the frames, called as the writer once called it.
std::vector<uint8_t> giflib_writes(const GifColours& global, const GifColours& local, int tableSize,
                                   int loopCount, std::vector<Frame> frames) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write_to_vector, &error);
    // Selects the GIF89a signature. It has to come before EGifPutScreenDesc, which writes the
    // signature out.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = giflib_map(global, tableSize);
    EXPECT_EQ(EGifPutScreenDesc(gif, 160, 128, 8, 0, map), GIF_OK);
    // EGifPutScreenDesc keeps a copy of its own, so this map can go at once.
    GifFreeMapObject(map);
    // A negative count leaves the extension out altogether, whereas 0 is written and means looping
    // without end.
    if (loopCount >= 0) {
        const GifByteType loop[3] = {1, static_cast<GifByteType>(loopCount & 0xFF),
                                     static_cast<GifByteType>(loopCount >> 8)};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        EGifPutExtensionBlock(gif, 3, loop);
        EGifPutExtensionTrailer(gif);
    }
    for (Frame& f : frames) {
        // The 5 is binary 101: disposal method 1, leave the image in place, in the bits from 2 up,
        // and the transparency flag in bit 0. The delay follows with its low byte first.
        const GifByteType control[4] = {5, static_cast<GifByteType>(f.delay & 0xFF),
                                        static_cast<GifByteType>(f.delay >> 8),
                                        static_cast<GifByteType>(f.transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        ColorMapObject* own = f.local ? giflib_map(local, tableSize) : nullptr;
        // giflib forgets the copy of the image before's own table, without freeing it, when
        // an image without one follows.
        if (own == nullptr && gif->Image.ColorMap != nullptr) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        EXPECT_EQ(EGifPutImageDesc(gif, f.x, f.y, f.width, f.height, false, own), GIF_OK);
        if (own != nullptr) GifFreeMapObject(own);
        for (int row = 0; row < f.height; ++row)
            EXPECT_EQ(EGifPutLine(gif, &f.indices[static_cast<size_t>(row * f.width)], f.width),
                      GIF_OK);
    }
    // Closing writes the trailer, so the vector is complete only after this call.
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    return out;
}

std::vector<uint8_t> ours(const GifColours& global, const GifColours& local, int tableSize,
                          int loopCount, const std::vector<Frame>& frames) {
    GifWriter writer;
    // The last argument limits the output size; 1 << 24 bytes is far above what these frames need.
    EXPECT_TRUE(writer.open(160, 128, global, tableSize, loopCount, 1 << 24));
    for (const Frame& f : frames) {
        GifFrameOut out;
        out.x = f.x;
        out.y = f.y;
        out.width = f.width;
        out.height = f.height;
        // Only a pointer into the frame is passed, and frames outlives the add_frame call.
        out.indices = f.indices.data();
        out.delay = f.delay;
        out.transparent = f.transparent;
        out.localTable = f.local ? &local : nullptr;
        EXPECT_TRUE(writer.add_frame(out));
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(writer.close(bytes));
    return bytes;
}

}  // namespace

TEST(GifWriter, WritesTheBytesGiflibWritesForTheSameFrames) {
    struct Case {
        const char* name;
        int tableSize;
        int runPercent;  // how often an index repeats the one before
        int loopCount;
    };
    const Case cases[] = {
        {"two entries, long runs", 2, 90, 0},
        {"four entries, noise", 4, 0, -1},
        {"sixteen entries", 16, 50, 3},
        {"128 entries, codes up to 12 bits and clear codes", 128, 10, 0},
        {"256 entries of noise, a clear code every few thousand pixels", 256, 0, 65535},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifColours global, local;
        // One colour fewer than the table's size, since the last index is the transparent one:
        // with two entries, index 0 is a colour and 1 is clear.
        for (int i = 0; i < c.tableSize - 1; ++i) {
            global.push_back(random() & 0xFFFFFF);
            local.push_back(random() & 0xFFFFFF);
        }
        std::vector<Frame> frames;
        // Position and size: the full screen, a single pixel, a strip ending at the right edge
        // (150 + 10 = 160), and an odd-sized block away from the edges.
        const int sizes[][4] = {{0, 0, 160, 128}, {5, 7, 1, 1}, {150, 0, 10, 128}, {3, 90, 97, 31}};
        // Eight frames use each size twice. Frames 2 and 5 carry a local table, so frames 3 and 6
        // cover the return to the global one.
        for (size_t n = 0; n < 8; ++n) {
            const int* s = sizes[n % 4];
            Frame f{s[0],      s[1], s[2], s[3], {}, static_cast<uint16_t>(n * 3), c.tableSize - 1,
                    n % 3 == 2};
            f.indices.resize(static_cast<size_t>(f.width * f.height));
            for (size_t i = 0; i < f.indices.size(); ++i)
                f.indices[i] =
                    i > 0 && static_cast<int>(random() % 100) < c.runPercent
                        ? f.indices[i - 1]
                        : static_cast<uint8_t>(random() % static_cast<unsigned>(c.tableSize));
            frames.push_back(std::move(f));
        }
        EXPECT_EQ(ours(global, local, c.tableSize, c.loopCount, frames),
                  giflib_writes(global, local, c.tableSize, c.loopCount, frames));
    }
}

TEST(GifWriter, OutgrowingTheLimitFails) {
    GifWriter writer;
    ASSERT_TRUE(writer.open(160, 128, {0x000000, 0xFFFFFF, 0x808080}, 4, -1, 2000));
    // Four equally likely values carry 2 bits a pixel, so 160 * 128 pixels hold about 5120 bytes
    // that compression cannot remove, well over the limit of 2000.
    std::vector<uint8_t> noise(160 * 128);
    std::mt19937 random(3);
    for (uint8_t& i : noise) i = static_cast<uint8_t>(random() % 4);
    GifFrameOut frame;
    frame.width = 160;
    frame.height = 128;
    frame.indices = noise.data();
    frame.transparent = 3;
    EXPECT_FALSE(writer.add_frame(frame));
    // Tells this failure apart from others that add_frame might report with the same false.
    EXPECT_TRUE(writer.too_large());
}
