// Writes a GIF89a animation into memory, one frame at a time, in the form the device plays as
// every other decoder does: each frame with its own graphic control extension (delay,
// transparency flag always set, "do not dispose"), and every colour table of one size, since
// the device reads a local table with the size of the header's. The bytes are the ones giflib
// writes for the same calls (its encoder's codes, its field values), without its per-image
// table clearing and calls per row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "picture/gif/gif_lzw_encoder.h"
#include "picture/gif/gif_palette.h"

namespace orvelo {

struct GifFrameOut {
    int x = 0, y = 0, width = 0, height = 0;
    // width x height, row after row; indices are taken below the table's size.
    const uint8_t* indices = nullptr;
    uint16_t delay = 0;                      // hundredths of a second
    int transparent = 0;                     // the index left undrawn
    const GifColours* localTable = nullptr;  // null: the global one
};

class GifWriter {
public:
    // Starts the file: screen size, the global table padded to `tableSize` entries (a power of
    // 2, 2 to 256), and the loop count (-1: no loop extension). The output may grow to at most
    // `limit` bytes.
    bool open(int width, int height, const GifColours& global, int tableSize, int loopCount,
              size_t limit);
    bool add_frame(const GifFrameOut& frame);
    // Ends the file with its trailer and hands over the bytes.
    bool close(std::vector<uint8_t>& out);

    // Why the last call failed: the output outgrew its limit (the only way it fails), in
    // words for the error() the conversion reports.
    bool too_large() const { return m_tooLarge; }
    const std::string& error() const { return m_error; }

private:
    bool within_limit();
    void word(int value);
    void table(const GifColours& colours);

    std::vector<uint8_t> m_bytes;
    size_t m_limit = 0;
    int m_tableSize = 0;
    int m_tableBits = 0;
    bool m_tooLarge = false;
    std::string m_error;
    std::unique_ptr<GifLzwEncoder> m_lzw = std::make_unique<GifLzwEncoder>();
};

}  // namespace orvelo
