// Decoding on two threads. Baseline entropy decoding is serial: each code starts where the
// last one ended. So one thread does only that, into a ring of bands of quantised blocks,
// while the caller's thread dequantises, transforms, converts and emits the bands already
// decoded. The ring has a fixed size, whatever the picture's width, and each side sleeps only
// when the other is a batch of bands behind, so that they wake each other once per batch.
//
// Where the picture has restart markers, its intervals can be decoded apart, and the caller's
// thread, which has less to do per MCU, takes some of them: the entropy thread copies runs of
// intervals from the input a little ahead of itself, and the caller's thread, whenever it finds
// itself waiting for bands, reserves the next run that nobody has claimed and decodes it whole
// when its turn to be emitted comes.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "picture/jpeg/jpeg_scan_steps.h"

namespace orvelo::jpeg_detail {

namespace {

// Sixteen bands: enough for the entropy thread to go on while the caller's thread decodes a
// run of intervals of its own (with eight it waited a fifth of the time, measured).
constexpr unsigned kBands = 16;
// 32 KB of coefficients a band: 256 blocks at full size; at 1/8 size, where a block keeps its
// DC coefficient alone, 64 times as many, so that a band is worth a hand-over there too.
constexpr unsigned kBandCoefficients = 256 * 64;
// A waiting side sleeps until the other has this many bands for it: the caller's thread,
// usually the faster one, until the ring is nearly full, so that each wake-up is worth more;
// the entropy thread until half the ring is free again.
constexpr unsigned kBandsToWake = kBands - 2;
constexpr unsigned kRoomToWake = kBands / 2;

// Coefficients that start all zero. calloc, unlike new[] with (), leaves fresh pages from the
// system as they come, already zero, to be touched first where they are written: zeroing the
// ring on the caller's thread before the entropy thread starts cost 1.5 ms of a 30 ms decode
// (measured).
struct FreeCoefficients {
    void operator()(int16_t* p) const { std::free(p); }
};
using ZeroedCoefficients = std::unique_ptr<int16_t[], FreeCoefficients>;

ZeroedCoefficients zeroed_coefficients(size_t count) {
    return ZeroedCoefficients(static_cast<int16_t*>(std::calloc(count, sizeof(int16_t))));
}

class BandRing {
public:
    bool allocate(unsigned blocksPerMcu, unsigned coefficientsPerBlock) {
        m_mcusPerBand = kBandCoefficients / coefficientsPerBlock / blocksPerMcu;
        m_blocksPerBand = m_mcusPerBand * blocksPerMcu;
        m_stride = coefficientsPerBlock;
        m_blocks = zeroed_coefficients(size_t(kBands) * m_blocksPerBand * m_stride);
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
        m_roomAt = kNever;
        return !m_stopped;
    }
    // The entropy thread: band number `band` holds `mcus` MCUs; `runEnd` when it ends a run
    // of intervals; `last` when no band follows, with `result` and `refusal` saying why.
    void hand_over(unsigned band, unsigned mcus, bool runEnd, bool last, JpegResult result,
                   JpegRefusal refusal = JpegRefusal::None) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_mcus[band % kBands] = mcus;
        m_runEnd[band % kBands] = runEnd;
        m_given = band + 1;
        if (last) {
            m_finished = true;
            m_result = result;
            m_refusal = refusal;
        }
        // The end of a run wakes the caller's thread at once: the next run may be its own.
        if (m_finished || m_given >= m_givenAt || runEnd) m_givenCv.notify_one();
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
        bool runEnd = false, last = false;
        return wait_for_band(band, mcus, runEnd, last);
    }
    // The same, telling whether the band ends a run, and whether it is the last of all.
    bool wait_for_band(unsigned band, unsigned& mcus, bool& runEnd, bool& last) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_given <= band && !m_finished) {
            m_givenAt = band + kBandsToWake;
            m_givenCv.wait(lock, [&] {
                return m_finished || m_given >= m_givenAt ||
                       (m_given > band && m_runEnd[(m_given - 1) % kBands]);
            });
            m_givenAt = kNever;
        }
        if (m_given <= band) return false;
        mcus = m_mcus[band % kBands];
        runEnd = m_runEnd[band % kBands];
        last = m_finished && band + 1 == m_given;
        return true;
    }
    // The caller's thread: whether band number `band` has been handed over (or none will be).
    bool band_there(unsigned band) {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_given > band || m_finished;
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
    JpegRefusal entropy_refusal() const { return m_refusal; }

private:
    unsigned m_mcusPerBand = 0;
    unsigned m_blocksPerBand = 0;
    unsigned m_stride = 64;       // coefficients a block
    ZeroedCoefficients m_blocks;  // all zero between uses
    std::unique_ptr<uint8_t[]> m_dcOnly;

    std::mutex m_lock;
    std::condition_variable m_givenCv;  // the caller's thread waits for bands
    std::condition_variable m_roomCv;   // the entropy thread waits for room
    static constexpr unsigned kNever = ~0u;
    unsigned m_mcus[kBands] = {};
    bool m_runEnd[kBands] = {};
    unsigned m_given = 0;         // bands handed over
    unsigned m_taken = 0;         // bands given back
    unsigned m_givenAt = kNever;  // the caller's thread sleeps until this many are handed over
    unsigned m_roomAt = kNever;   // the entropy thread sleeps until this many are given back
    bool m_finished = false;
    bool m_stopped = false;
    JpegResult m_result = DEC_OK;
    JpegRefusal m_refusal = JpegRefusal::None;
};

// The entropy thread. Nothing in it throws: the decoder's steps are plain code, and the lock
// and the condition variable fail only on a broken program. It works on a copy of the record:
// the input position and the bit buffer change with every few codes, and in the record they
// would share cache lines with what the caller's thread reads for every block, which then
// travel between the cores all the time (a third more CPU time on each thread, measured).
void decode_entropy(const JpegDecoder& record, BandRing& ring, EntropyState& state,
                    uint32_t total) noexcept {
    JpegDecoder d = record;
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
        ring.hand_over(band, done, false, last, r, d.refusal);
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

// Runs of intervals are copied into these many slots, so that the entropy thread can copy the
// next run while the one before is still being decoded on either thread.
constexpr unsigned kSlots = 8;
// A run that is longer than this is not copied further: from there on the entropy thread
// decodes straight from the input, as on the path without restarts. It bounds the memory
// that damaged data (a missing marker) or a very wide picture could take.
constexpr size_t kRunCap = size_t(128) << 10;
// Runs are made of whole intervals and of at least this many MCUs, so that claiming one costs
// little beside decoding it.
constexpr uint32_t kRunMcus = 128;

// The geometry of the runs.
struct Runs {
    uint32_t total = 0;      // MCUs of the picture
    unsigned intervals = 0;  // restart intervals per run
    uint32_t mcus = 0;       // MCUs per run (the last run may have fewer)
    unsigned count = 0;      // runs
};

Runs runs_of(const JpegDecoder& d) {
    Runs r;
    r.total = mcus_in_picture(d);
    const uint32_t interval = d.restartInterval;
    if (interval == 0) return r;
    r.intervals = unsigned((kRunMcus + interval - 1) / interval);
    r.mcus = r.intervals * interval;
    r.count = unsigned((r.total + r.mcus - 1) / r.mcus);
    return r;
}

// Who decodes a run.
enum class Owner { kCaller, kEntropy, kTail };

// The runs, their copies and who decodes each. The entropy thread copies run after run from
// the input (never the last one, which it decodes straight from the input); a run is decoded by
// whichever thread claims it first: the entropy thread takes them in order, the caller's
// thread the one it has reserved, or the one it has reached when nobody has claimed that yet.
class RunBoard {
public:
    explicit RunBoard(unsigned count) : m_tail(count - 1) {}

    // The entropy thread: a free slot for run `run`, false when stopped.
    bool wait_for_slot(unsigned run) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_entropyCv.wait(lock, [&] { return m_stopped || !m_busy[run % kSlots]; });
        m_busy[run % kSlots] = !m_stopped;
        return !m_stopped;
    }
    std::vector<uint8_t>& slot(unsigned run) { return m_slots[run % kSlots]; }

    // The entropy thread: run `run` is copied whole, or (`whole` false) only its start: from
    // there on it decodes straight from the input.
    void copied(unsigned run, bool whole) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (whole) {
            m_ready = run + 1;
        } else {
            m_tail = run;
            m_tailCopied = true;
        }
        m_callerCv.notify_one();
    }
    // The entropy thread: the next run to copy, or false when enough are copied for now
    // (up to one beyond `current`) or none is left to copy.
    bool next_to_copy(unsigned current, unsigned& run) {
        std::lock_guard<std::mutex> lock(m_lock);
        run = m_ready;
        return !m_stopped && run < m_tail && run <= current + 1;
    }
    // The entropy thread: whether run `run` is its own to decode; kTail from the tail on.
    Owner claim(unsigned run, bool& tailCopied) {
        std::lock_guard<std::mutex> lock(m_lock);
        tailCopied = m_tailCopied;
        if (run >= m_tail) return Owner::kTail;
        if (m_claimed != run) return Owner::kCaller;
        m_claimed = run + 1;
        m_callerCv.notify_one();
        return Owner::kEntropy;
    }
    bool stopped() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_stopped;
    }

    // The caller's thread, reaching run `run`: who decodes it. Waits while the entropy thread
    // has neither copied nor claimed it.
    Owner owner(unsigned run) {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            if (run == m_reserved) {
                m_reserved = kNone;
                return Owner::kCaller;
            }
            if (run >= m_tail) return Owner::kTail;
            if (run < m_claimed) return Owner::kEntropy;
            if (run == m_claimed && run < m_ready) {
                m_claimed = run + 1;
                return Owner::kCaller;
            }
            m_callerCv.wait(lock);
        }
    }
    // The caller's thread, about to wait for bands: takes the next run nobody has claimed,
    // to decode it when its turn comes, unless it has one waiting already.
    void reserve() {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_reserved != kNone || m_claimed >= m_ready || m_claimed >= m_tail) return;
        m_reserved = m_claimed++;
    }
    // Either thread: the run's copy is no longer needed.
    void release(unsigned run) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_busy[run % kSlots] = false;
        m_entropyCv.notify_one();
    }
    void stop() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopped = true;
        m_entropyCv.notify_one();
    }

private:
    static constexpr unsigned kNone = ~0u;
    std::mutex m_lock;
    std::condition_variable m_entropyCv;  // the entropy thread waits for a slot
    std::condition_variable m_callerCv;   // the caller's thread waits for a run's owner
    std::vector<uint8_t> m_slots[kSlots];
    bool m_busy[kSlots] = {};
    unsigned m_ready = 0;         // runs before this one are copied whole
    unsigned m_claimed = 0;       // runs before this one have their decoder
    unsigned m_tail;              // from this run on the entropy thread reads the input
    bool m_tailCopied = false;    // whether the tail's start is in its slot
    unsigned m_reserved = kNone;  // the caller's thread's next run of its own
    bool m_stopped = false;
};

// The caller's thread's band for the runs it decodes itself.
class OwnBand {
public:
    bool allocate(unsigned blocksPerMcu, unsigned coefficientsPerBlock) {
        m_mcus = kBandCoefficients / coefficientsPerBlock / blocksPerMcu;
        const size_t blocks = size_t(m_mcus) * blocksPerMcu;
        m_blocks = zeroed_coefficients(blocks * coefficientsPerBlock);
        m_dcOnly.reset(new (std::nothrow) uint8_t[blocks]);
        return m_blocks && m_dcOnly;
    }
    unsigned mcus() const { return m_mcus; }
    int16_t* blocks() { return m_blocks.get(); }
    uint8_t* dc_only() { return m_dcOnly.get(); }

private:
    unsigned m_mcus = 0;
    ZeroedCoefficients m_blocks;  // all zero between uses
    std::unique_ptr<uint8_t[]> m_dcOnly;
};

// Reads nothing: a copied run ends where its copy ends.
unsigned no_more_input(JpegDecoder*, uint8_t*, unsigned) {
    return 0;
}

// The tail's read: what is left in the record's input buffer after the copying, then the
// record's own read. `d` is the tail's copy of the record, whose device is the original record.
unsigned read_after_copies(JpegDecoder* d, uint8_t* buffer, unsigned count) {
    JpegDecoder& original = *static_cast<JpegDecoder*>(d->device);
    if (buffer == nullptr) return 0;  // the picture data is never skipped
    if (original.bytesLeft == 0) return original.read(&original, buffer, count);
    const unsigned n = count < original.bytesLeft ? count : original.bytesLeft;
    std::memmove(buffer, original.readPos, n);
    original.readPos += n;
    original.bytesLeft -= n;
    return n;
}

// A copy of the record for decoding run `run`, whose bytes start at `bytes`.
JpegDecoder run_decoder(const JpegDecoder& d, const uint8_t* bytes, size_t size, JpegReadFn read) {
    JpegDecoder u = d;
    start_intervals(u, bytes, uint32_t(size), read);
    return u;
}

EntropyState run_state(const EntropyState& state, const Runs& runs, unsigned run) {
    EntropyState s = state;
    s.sinceRestart = 0;
    s.sequence = run * runs.intervals;
    return s;
}

// The entropy thread: `mcus` MCUs into bands from `band` on; with `closed`, the restart step
// after them too. False when no band is to follow.
bool decode_run_into_bands(JpegDecoder& u, EntropyState& s, BandRing& ring, unsigned& band,
                           uint32_t mcus, bool closed) {
    uint32_t left = mcus;
    while (left > 0) {
        if (!ring.wait_for_room(band)) {
            ring.give_up();
            return false;
        }
        const unsigned want = left < ring.mcus_per_band() ? unsigned(left) : ring.mcus_per_band();
        unsigned done = 0;
        JpegResult r =
            decode_quantised_mcus(u, s, want, ring.blocks(band), ring.dc_only(band), done);
        left -= done;
        if (r == DEC_OK && left == 0 && closed) r = take_due_restart(u, s);
        const bool last = r != DEC_OK || (left == 0 && !closed);
        ring.hand_over(band, done, left == 0 || last, last, r, u.refusal);
        ++band;
        if (last) return false;
    }
    return true;
}

// The entropy thread of a picture with restart markers.
void decode_runs(const JpegDecoder& record, BandRing& ring, RunBoard& board,
                 const EntropyState& state, const Runs& runs) noexcept {
    JpegDecoder d = record;  // the input's position, kept apart from the caller's reads
    unsigned band = 0;
    for (unsigned run = 0;; ++run) {
        unsigned copy = 0;
        while (board.next_to_copy(run, copy)) {
            if (!board.wait_for_slot(copy)) break;
            const IntervalsEnd end = copy_intervals(d, board.slot(copy), runs.intervals, kRunCap);
            board.copied(copy, end == IntervalsEnd::kRestarts);
        }
        if (board.stopped()) {
            ring.give_up();
            return;
        }
        bool tailCopied = false;
        const Owner owner = board.claim(run, tailCopied);
        if (owner == Owner::kCaller) continue;
        if (owner == Owner::kTail) {
            // The tail's copy of the record reads through the original, whose device it takes.
            const std::vector<uint8_t>& start = board.slot(run);
            JpegDecoder u = run_decoder(d, tailCopied ? start.data() : nullptr,
                                        tailCopied ? start.size() : 0, read_after_copies);
            u.device = &d;
            EntropyState s = run_state(state, runs, run);
            decode_run_into_bands(u, s, ring, band, runs.total - run * runs.mcus, false);
            return;
        }
        const std::vector<uint8_t>& bytes = board.slot(run);
        JpegDecoder u = run_decoder(d, bytes.data(), bytes.size(), no_more_input);
        EntropyState s = run_state(state, runs, run);
        const bool more = decode_run_into_bands(u, s, ring, band, runs.mcus, true);
        board.release(run);
        if (!more) return;
    }
}

// The caller's thread: a run of its own, decoded and emitted piece by piece through its own
// band. `refusal` is set where the decoding fails.
JpegResult decode_own_run(JpegDecoder& d, JpegEmitFn emit, RunBoard& board,
                          const EntropyState& state, const Runs& runs, unsigned run, OwnBand& own,
                          JpegRefusal& refusal) {
    const std::vector<uint8_t>& bytes = board.slot(run);
    JpegDecoder u = run_decoder(d, bytes.data(), bytes.size(), no_more_input);
    EntropyState s = run_state(state, runs, run);
    uint32_t first = run * runs.mcus;
    uint32_t left = runs.mcus;
    JpegResult r = DEC_OK;
    while (left > 0 && r == DEC_OK) {
        const unsigned want = left < own.mcus() ? unsigned(left) : own.mcus();
        unsigned done = 0;
        r = decode_quantised_mcus(u, s, want, own.blocks(), own.dc_only(), done);
        const JpegResult emitted =
            emit_quantised_mcus(d, emit, own.blocks(), own.dc_only(), first, done);
        if (emitted != DEC_OK) {
            refusal = d.refusal;
            return emitted;
        }
        first += done;
        left -= done;
    }
    if (r == DEC_OK) r = take_due_restart(u, s);
    if (r != DEC_OK) refusal = u.refusal;
    board.release(run);
    return r;
}

// The caller's thread of a picture with restart markers: run after run in order, its own ones
// decoded here, the others taken from the ring. Where it ends with a failure of its own,
// `refusal` says why.
JpegResult emit_runs(JpegDecoder& d, JpegEmitFn emit, BandRing& ring, RunBoard& board,
                     const EntropyState& state, const Runs& runs, OwnBand& own,
                     JpegRefusal& refusal) {
    unsigned band = 0;
    uint32_t first = 0;
    for (unsigned run = 0; run < runs.count; ++run) {
        const Owner owner = board.owner(run);
        if (owner == Owner::kCaller) {
            const JpegResult r = decode_own_run(d, emit, board, state, runs, run, own, refusal);
            if (r != DEC_OK) return r;
            first += runs.mcus;
            continue;
        }
        // The entropy thread's bands up to the end of the run; where it ended the decoding,
        // its result is the decoder's.
        for (bool runEnd = false, last = false; !runEnd; ++band) {
            if (!ring.band_there(band)) board.reserve();
            unsigned mcus = 0;
            if (!ring.wait_for_band(band, mcus, runEnd, last)) return DEC_OK;
            const JpegResult r =
                emit_quantised_mcus(d, emit, ring.blocks(band), ring.dc_only(band), first, mcus);
            first += mcus;
            ring.take_back(band, r != DEC_OK);
            if (r != DEC_OK) {
                refusal = d.refusal;
                return r;
            }
            if (last) return DEC_OK;
        }
        if (owner == Owner::kTail) return DEC_OK;
    }
    return DEC_OK;
}

}  // namespace

namespace {

// Runs the entropy thread `work` beside the caller's `emit_all`, which returns what the
// emitting ended with; stops and joins the thread whatever happens. `ran` false when no thread
// could be had.
template <class Work, class EmitAll, class Stop>
JpegResult run_beside(Work work, EmitAll emit_all, Stop stop, bool& ran) {
    std::thread entropy;
    try {
        entropy = std::thread(work);
    } catch (const std::exception&) {  // no thread to be had, or no memory for one
        return DEC_OK;
    }
    ran = true;
    JpegResult emitted = DEC_OK;
    try {
        emitted = emit_all();
    } catch (...) {
        // The caller's emit threw: the entropy thread is stopped and joined before it goes on.
        stop();
        entropy.join();
        throw;
    }
    if (emitted != DEC_OK) stop();
    entropy.join();
    return emitted;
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

    const Runs runs = runs_of(d);
    if (runs.count >= 3) {
        std::unique_ptr<RunBoard> board(new (std::nothrow) RunBoard(runs.count));
        std::unique_ptr<OwnBand> own(new (std::nothrow) OwnBand);
        if (!board || !own || !own->allocate(blocks_per_mcu(d), coefficients_per_block(d)))
            return DEC_OK;
        JpegRefusal refusal = d.refusal;
        const JpegResult emitted = run_beside(
            [&] { decode_runs(d, *ring, *board, state, runs); },
            [&] { return emit_runs(d, emit, *ring, *board, state, runs, *own, refusal); },
            [&] {
                ring->stop();
                board->stop();
            },
            ran);
        if (!ran) return DEC_OK;
        // A failure met on the caller's thread comes first in the picture: the entropy
        // thread's own, if any, lies beyond it.
        if (emitted != DEC_OK) {
            d.refusal = refusal;
            return emitted;
        }
        if (ring->entropy_result() != DEC_OK) d.refusal = ring->entropy_refusal();
        return ring->entropy_result();
    }

    const JpegResult emitted =
        run_beside([&] { decode_entropy(d, *ring, state, total); },
                   [&] { return emit_bands(d, *ring, emit); }, [&] { ring->stop(); }, ran);
    if (!ran) return DEC_OK;
    // The entropy thread may have run into damage beyond the point where the emit stopped;
    // the one-thread path would never have got there.
    if (emitted != DEC_OK) return emitted;
    if (ring->entropy_result() != DEC_OK) d.refusal = ring->entropy_refusal();
    return ring->entropy_result();
}

}  // namespace orvelo::jpeg_detail
