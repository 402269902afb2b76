// Decoding on two threads. Baseline entropy decoding is serial: each code starts where the
// last one ended. So one thread does only that, into a ring of bands of quantised blocks,
// while the caller's thread dequantises, transforms, converts and emits the bands already
// decoded. The ring has a fixed size, whatever the picture's width, and each side sleeps only
// when the other is a batch of bands behind, so that they wake each other once per batch.
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "picture/jpeg/jpeg_scan_steps.h"

namespace orvelo::jpeg_detail {

namespace {

constexpr unsigned kBands = 8;
constexpr unsigned kBandBlocks = 256;  // 32 KB of coefficients a band
// A waiting side sleeps until the other has this many bands for it: the caller's thread,
// usually the faster one, until the ring is nearly full, so that each wake-up is worth more;
// the entropy thread until half the ring is free again.
constexpr unsigned kBandsToWake = kBands - 2;
constexpr unsigned kRoomToWake = kBands / 2;

class BandRing {
public:
    bool allocate(unsigned blocksPerMcu, unsigned coefficientsPerBlock) {
        m_mcusPerBand = kBandBlocks / blocksPerMcu;
        m_blocksPerBand = m_mcusPerBand * blocksPerMcu;
        m_stride = coefficientsPerBlock;
        m_blocks.reset(new (std::nothrow) int16_t[size_t(kBands) * m_blocksPerBand * m_stride]());
        m_dcOnly.reset(new (std::nothrow) uint8_t[size_t(kBands) * m_blocksPerBand]);
        return m_blocks && m_dcOnly;
    }
    unsigned mcus_per_band() const { return m_mcusPerBand; }
    int16_t* blocks(unsigned band) {
        return m_blocks.get() + size_t(band % kBands) * m_blocksPerBand * m_stride;
    }
    uint8_t* dc_only(unsigned band) {
        return m_dcOnly.get() + size_t(band % kBands) * m_blocksPerBand;
    }

    // The entropy thread: room for band number `band`; false when the caller's thread has
    // stopped taking bands.
    bool wait_for_room(unsigned band) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (band - m_taken < kBands) return !m_stopped;
        m_roomAt = band - (kBands - kRoomToWake);
        m_roomCv.wait(lock, [&] { return m_stopped || band - m_taken <= kBands - kRoomToWake; });
        return !m_stopped;
    }
    // The entropy thread: band number `band` holds `mcus` MCUs; `last` when no band follows,
    // with `result` saying why.
    void hand_over(unsigned band, unsigned mcus, bool last, JpegResult result) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_mcus[band % kBands] = mcus;
        m_given = band + 1;
        if (last) {
            m_finished = true;
            m_result = result;
        }
        if (m_finished || m_given >= m_givenAt) m_givenCv.notify_one();
    }
    // The entropy thread's end without a last band: the caller's thread stopped first.
    void give_up() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finished = true;
        m_givenCv.notify_one();
    }

    // The caller's thread: waits for band number `band`; false when there is none, the
    // entropy decoding having ended before it.
    bool wait_for_band(unsigned band, unsigned& mcus) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_given <= band && !m_finished) {
            m_givenAt = band + kBandsToWake;
            m_givenCv.wait(lock, [&] { return m_finished || m_given >= m_givenAt; });
        }
        if (m_given <= band) return false;
        mcus = m_mcus[band % kBands];
        return true;
    }
    // The caller's thread: band number `band` is done with; with `stop`, no more are wanted.
    void take_back(unsigned band, bool stop) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_taken = band + 1;
        m_stopped = m_stopped || stop;
        if (m_stopped || m_taken >= m_roomAt) m_roomCv.notify_one();
    }
    // The caller's thread: no more bands are wanted.
    void stop() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopped = true;
        m_roomCv.notify_one();
    }
    // After the entropy thread has been joined.
    JpegResult entropy_result() const { return m_result; }

private:
    unsigned m_mcusPerBand = 0;
    unsigned m_blocksPerBand = 0;
    unsigned m_stride = 64;               // coefficients a block
    std::unique_ptr<int16_t[]> m_blocks;  // all zero between uses
    std::unique_ptr<uint8_t[]> m_dcOnly;

    std::mutex m_lock;
    std::condition_variable m_givenCv;  // the caller's thread waits for bands
    std::condition_variable m_roomCv;   // the entropy thread waits for room
    unsigned m_mcus[kBands] = {};
    unsigned m_given = 0;    // bands handed over
    unsigned m_taken = 0;    // bands given back
    unsigned m_givenAt = 1;  // the caller's thread sleeps until this many are handed over
    unsigned m_roomAt = 0;   // the entropy thread sleeps until this many are given back
    bool m_finished = false;
    bool m_stopped = false;
    JpegResult m_result = DEC_OK;
};

// The entropy thread. Nothing in it throws: the decoder's steps are plain code, and the lock
// and the condition variable fail only on a broken program.
void decode_entropy(JpegDecoder& d, BandRing& ring, EntropyState& state, uint32_t total) noexcept {
    uint32_t next = 0;
    for (unsigned band = 0;; ++band) {
        if (!ring.wait_for_room(band)) {
            ring.give_up();
            return;
        }
        const uint32_t left = total - next;
        const unsigned want = left < ring.mcus_per_band() ? unsigned(left) : ring.mcus_per_band();
        unsigned done = 0;
        const JpegResult r =
            decode_quantised_mcus(d, state, want, ring.blocks(band), ring.dc_only(band), done);
        next += done;
        const bool last = r != DEC_OK || next == total;
        ring.hand_over(band, done, last, r);
        if (last) return;
    }
}

// The caller's thread: every band in turn until the entropy thread's last one, or a refusal
// of `emit`.
JpegResult emit_bands(JpegDecoder& d, BandRing& ring, JpegEmitFn emit) {
    uint32_t first = 0;
    for (unsigned band = 0;; ++band) {
        unsigned mcus = 0;
        if (!ring.wait_for_band(band, mcus)) return DEC_OK;
        const JpegResult r =
            emit_quantised_mcus(d, emit, ring.blocks(band), ring.dc_only(band), first, mcus);
        first += mcus;
        ring.take_back(band, r != DEC_OK);
        if (r != DEC_OK) return r;
    }
}

}  // namespace

JpegResult decode_on_two_cores(JpegDecoder& d, JpegEmitFn emit, EntropyState& state, bool& ran) {
    ran = false;
    // Nothing here may throw at the decoder's caller: memory that cannot be had, like a
    // thread that cannot be started, means decoding on one thread.
    std::unique_ptr<BandRing> ring(new (std::nothrow) BandRing);
    if (!ring || !ring->allocate(blocks_per_mcu(d), coefficients_per_block(d))) return DEC_OK;
    const uint32_t total = mcus_in_picture(d);
    if (total == 0) return DEC_OK;
    const JpegRefusal refusalBefore = d.refusal;
    std::thread entropy;
    try {
        entropy =
            std::thread([&d, &ring, &state, total] { decode_entropy(d, *ring, state, total); });
    } catch (const std::exception&) {  // no thread to be had, or no memory for one
        return DEC_OK;
    }
    ran = true;
    JpegResult emitted = DEC_OK;
    try {
        emitted = emit_bands(d, *ring, emit);
    } catch (...) {
        // The caller's emit threw: the entropy thread is stopped and joined before it goes on.
        ring->stop();
        entropy.join();
        throw;
    }
    entropy.join();
    if (emitted != DEC_OK) {
        // The entropy thread may have run into damage beyond the point where the emit
        // stopped; the one-thread path would never have got there.
        d.refusal = refusalBefore;
        return emitted;
    }
    return ring->entropy_result();
}

}  // namespace orvelo::jpeg_detail
