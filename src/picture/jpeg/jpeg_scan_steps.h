// The picture data's two halves, for decoding it on two threads: the entropy decoding, which
// has to read the data in order, and everything after it (dequantising, the inverse DCT, the
// colour conversion, the scaling and the emit). The one-thread path in jpeg_scan.cpp does
// both for each MCU in turn; jpeg_two_cores.cpp runs them side by side over a ring of bands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/jpeg/jpeg_decoder.h"

namespace orvelo::jpeg_detail {

// Sets the record up for jpeg_decoder_decode at `scale`: predictors, bit buffer, buffers.
void start_scan(JpegDecoder& d, uint8_t scale);

// Whether this decode should run on two threads: two cores and a picture worth a thread, or
// as jpeg_decoder_set_cores says.
bool two_cores_wanted(const JpegDecoder& d);

// Where the entropy decoding is between calls of decode_quantised_mcus.
struct EntropyState {
    unsigned sinceRestart = 0;  // MCUs since the last restart marker
    unsigned sequence = 0;      // of the next restart marker
    // 1/8 size: the AC tables' skip lookups (null where the pool had no room for one).
    const uint16_t* skip[2] = {nullptr, nullptr};
};

// The skip lookups of 1/8 size, from the pool, into `state`.
void prepare_skipping(JpegDecoder& d, EntropyState& state);

// Blocks of each MCU: its luminance blocks, then Cb and Cr.
unsigned blocks_per_mcu(const JpegDecoder& d);
// Coefficients kept of each block between the halves: 64, or at 1/8 size the DC one alone.
unsigned coefficients_per_block(const JpegDecoder& d);
// MCUs of the whole picture.
uint32_t mcus_in_picture(const JpegDecoder& d);

// Entropy-decodes the next `count` MCUs: each block's 64 quantised coefficients in raster
// order into `blocks` (blocks_per_mcu blocks an MCU of coefficients_per_block each, all zero
// on entry), and into `dcOnly` for each block whether it ended right after its DC
// value. `done` tells how many MCUs were
// decoded whole; a result other than DEC_OK is why the next one was not.
JpegResult decode_quantised_mcus(JpegDecoder& d, EntropyState& state, unsigned count,
                                 int16_t* blocks, uint8_t* dcOnly, unsigned& done);

// The rest for `count` MCUs that decode_quantised_mcus gave, the first being MCU number
// `first` of the picture: dequantised, transformed, converted and emitted in order. Leaves
// `blocks` all zero again.
JpegResult emit_quantised_mcus(JpegDecoder& d, JpegEmitFn emit, int16_t* blocks,
                               const uint8_t* dcOnly, uint32_t first, unsigned count);

// Pictures with restart markers, whose intervals can be entropy-decoded apart. A run of whole
// intervals is copied from the input and then decoded from memory as the input itself would
// be: the copy runs from just after a restart marker to the end of the marker that closes it,
// so that the decoding sees exactly the bytes that it would see in the input, and stops where
// it would stop. How a copy ended:
enum class IntervalsEnd {
    kRestarts,  // with the last of the restart markers asked for
    kOther,     // with another marker, or where the input ended: nothing after it is copied
    kFull,      // at `cap` bytes (or where memory ran out), in the middle of an interval
};

// Copies from the input (the record's buffer, then its read callback) into `out` up to and
// including the `markers`-th restart marker, or until one of the other ends.
IntervalsEnd copy_intervals(JpegDecoder& d, std::vector<uint8_t>& out, unsigned markers,
                            size_t cap) noexcept;

// Points a copy of the record at `size` bytes that start just after a restart marker (or at
// the start of the picture data), with `read` for what follows them, and resets what a
// restart resets.
void start_intervals(JpegDecoder& d, const uint8_t* bytes, uint32_t size, JpegReadFn read);

// The restart step that is due after the last MCU of an interval, taken now rather than
// before the next MCU: for a run of intervals decoded apart from the one that follows it.
JpegResult take_due_restart(JpegDecoder& d, EntropyState& state);

// Decodes the picture with the entropy decoding on a thread of its own, a band ahead of the
// caller's thread, which does the rest and calls `emit`. `ran` is false, with nothing read or
// emitted, when the band ring or the thread could not be had; the caller then decodes on one
// thread.
JpegResult decode_on_two_cores(JpegDecoder& d, JpegEmitFn emit, EntropyState& state, bool& ran);

}  // namespace orvelo::jpeg_detail
