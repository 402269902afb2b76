// Writes a GIF89a animation with giflib into memory, one frame at a time, in the form the
// device plays as every other decoder does: each frame with its own graphic control extension
// (delay, transparency flag always set, "do not dispose"), and every colour table of one size,
// since the device reads a local table with the size of the header's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "picture/gif/gif_palette.h"

namespace orvelo {

struct GifFrameOut {
    int x = 0, y = 0, width = 0, height = 0;
    // width x height, row after row; giflib masks each row in place to the table's bits, which
    // leaves indices below the table's size as they are.
    uint8_t* indices = nullptr;
    uint16_t delay = 0;                      // hundredths of a second
    int transparent = 0;                     // the index left undrawn
    const GifColours* localTable = nullptr;  // null: the global one
};

class GifWriter {
public:
    GifWriter();
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Starts the file: screen size, the global table padded to `tableSize` entries (a power of
    // 2, 2 to 256), and the loop count (-1: no loop extension). The output may grow to at most
    // `limit` bytes.
    bool open(int width, int height, const GifColours& global, int tableSize, int loopCount,
              size_t limit);
    bool add_frame(const GifFrameOut& frame);
    // Ends the file with its trailer and hands over the bytes.
    bool close(std::vector<uint8_t>& out);

    // Why the last call failed: the output outgrew its limit, or giflib's own words.
    bool too_large() const { return m_tooLarge; }
    const std::string& error() const { return m_error; }

    struct Output;  // the bytes so far, for giflib's write callback

private:
    bool fail(int code);

    std::unique_ptr<Output> m_out;
    void* m_gif = nullptr;  // GifFileType, kept out of this header
    int m_tableSize = 0;
    bool m_tooLarge = false;
    std::string m_error;
};

}  // namespace orvelo
