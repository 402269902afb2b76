#include "picture/gif/gif_writer.h"

#include <gif_lib.h>

#include <array>
#include <cstring>

namespace orvelo {

struct GifWriter::Output {
    std::vector<uint8_t> bytes;
    size_t limit = 0;
    bool tooLarge = false;
};

namespace {

constexpr uint8_t kDoNotDispose = 1 << 2;
constexpr uint8_t kTransparentFlag = 1;

int write_to_memory(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<GifWriter::Output*>(gif->UserData);
    const auto n = static_cast<size_t>(length);
    if (out->bytes.size() + n > out->limit) {
        out->tooLarge = true;
        return 0;
    }
    out->bytes.insert(out->bytes.end(), data, data + n);
    return length;
}

// A giflib colour map of `size` entries: the table, then black.
ColorMapObject* make_map(const GifColours& table, int size) {
    std::array<GifColorType, 256> colours{};
    for (size_t i = 0; i < table.size() && i < colours.size(); ++i) {
        colours[i].Red = static_cast<GifByteType>(table[i] >> 16);
        colours[i].Green = static_cast<GifByteType>(table[i] >> 8);
        colours[i].Blue = static_cast<GifByteType>(table[i]);
    }
    return GifMakeMapObject(size, colours.data());
}

GifFileType* as_gif(void* p) {
    return static_cast<GifFileType*>(p);
}

}  // namespace

GifWriter::GifWriter() = default;

GifWriter::~GifWriter() {
    if (m_gif != nullptr) EGifCloseFile(as_gif(m_gif), nullptr);
}

bool GifWriter::fail(int code) {
    if (m_out && m_out->tooLarge) m_tooLarge = true;
    const char* words = GifErrorString(code);
    m_error = words != nullptr ? words : "giflib error " + std::to_string(code);
    return false;
}

bool GifWriter::open(int width, int height, const GifColours& global, int tableSize, int loopCount,
                     size_t limit) {
    m_out = std::make_unique<Output>();
    m_out->limit = limit;
    m_tableSize = tableSize;
    int error = 0;
    GifFileType* gif = EGifOpen(m_out.get(), write_to_memory, &error);
    if (gif == nullptr) return fail(error);
    m_gif = gif;
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = make_map(global, tableSize);
    if (map == nullptr) return fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    const int put = EGifPutScreenDesc(gif, width, height, 8, 0, map);
    GifFreeMapObject(map);
    if (put != GIF_OK) return fail(gif->Error);
    if (loopCount < 0) return true;
    const GifByteType loop[3] = {1, static_cast<GifByteType>(loopCount & 0xFF),
                                 static_cast<GifByteType>(loopCount >> 8 & 0xFF)};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK)
        return fail(gif->Error);
    return true;
}

bool GifWriter::add_frame(const GifFrameOut& f) {
    GifFileType* gif = as_gif(m_gif);
    const GifByteType control[4] = {static_cast<GifByteType>(kDoNotDispose | kTransparentFlag),
                                    static_cast<GifByteType>(f.delay & 0xFF),
                                    static_cast<GifByteType>(f.delay >> 8),
                                    static_cast<GifByteType>(f.transparent)};
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK)
        return fail(gif->Error);
    ColorMapObject* local = f.localTable ? make_map(*f.localTable, m_tableSize) : nullptr;
    const int put = EGifPutImageDesc(gif, f.x, f.y, f.width, f.height, false, local);
    if (local != nullptr) GifFreeMapObject(local);
    if (put != GIF_OK) return fail(gif->Error);
    for (int row = 0; row < f.height; ++row) {
        GifPixelType* line = f.indices + static_cast<size_t>(row) * static_cast<size_t>(f.width);
        if (EGifPutLine(gif, line, f.width) != GIF_OK) return fail(gif->Error);
    }
    return true;
}

bool GifWriter::close(std::vector<uint8_t>& out) {
    int error = 0;
    const int closed = EGifCloseFile(as_gif(m_gif), &error);
    m_gif = nullptr;
    if (closed != GIF_OK) return fail(error);
    out = std::move(m_out->bytes);
    return true;
}

}  // namespace orvelo
