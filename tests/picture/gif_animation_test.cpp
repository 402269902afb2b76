/*
 * Runs picture conversion end to end on files in a temporary folder: a picture goes in by path,
 * and a file at the output path and the pixels in a PictureState canvas come out. A GIF also
 * starts a thread in the PictureState that plays it and hands each frame to a callback; FrameLog
 * collects these under a lock, so that the test thread can wait for a number of them. A log is
 * declared before the page that calls it, so it is destroyed after it. The schedule tests at the
 * end use neither files nor threads and check due times on made-up clock values.
 */
#include <gtest/gtest.h>
#if ORVELO_POSIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "app/texts/picture_words.h"
#include "picture/gif/frame_schedule.h"
#include "picture/gif_builder.h"
#include "picture/jpeg/jpeg_decoder.h"
#include "picture/picture_conversion.h"
#include "platform/process_flags.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

using namespace orvelo;
using namespace orvelo::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The colour table of the GIFs built here. Image data names a colour by its index: 0 is red, 1
// green and 2 blue.
const std::vector<uint32_t> kFour = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};

// Collects the frames the animation hands out.
class FrameLog {
public:
    // The returned function holds a pointer to this log and runs on the animation's thread, so the
    // log has to outlive that thread. It keeps two pixels and the delay rather than the whole
    // canvas, which is enough to tell the frames apart.
    PictureState::FrameFn callback() {
        return [this](const PictureCanvas& frame, uint16_t delay) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frames.push_back({frame.at(0, 0), frame.at(1, 0), delay});
            m_cond.notify_all();
        };
    }
    struct Entry {
        uint32_t first, second;
        uint16_t delay;
    };
    // Returns a copy of all frames so far, possibly more than n. After 60 seconds it returns what
    // there is, so a caller checks the size before it indexes the result.
    std::vector<Entry> wait_for(size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested before sleeping and after each wake-up, so frames that came
        // before this call count and a spurious wake-up does no harm.
        m_cond.wait_for(lock, 60s, [&] { return m_frames.size() >= n; });
        return m_frames;
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<Entry> m_frames;
};

class GifAnimationTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        return m_temp.write(name, bytes);
    }
    std::string path(const std::string& name) const { return m_temp.path(name); }
    std::string out() const { return path("jpg.bin"); }

    TempDir m_temp{"gif"};
    // Has to stay below m_temp: members are initialised in the order of declaration, and this one
    // asks m_temp for its path.
    fs::path m_dir = path_from_utf8(m_temp.path(""));
};

// Frame 1 paints pixel (0,0) red, frame 2 paints pixel (1,0) green, 10 ms apart.
std::vector<uint8_t> two_frames(uint16_t delay = 1) {
    // The delay counts hundredths of a second, so 1 is 10 ms and 60000 is ten minutes. An image is
    // given as left, top, width, height and colour indices: {1, 0, 1, 1, {1}} is one green pixel
    // at x = 1. Only the first image has a graphic control before it, yet the tests expect its
    // delay with both frames.
    GifBuilder gif;
    gif.header(2, 1, kFour)
        .graphic_control(delay)
        .image({0, 0, 1, 1, {0}})
        .image({1, 0, 1, 1, {1}})
        .trailer();
    return gif.bytes();
}

}  // namespace

TEST_F(GifAnimationTest, PlaysOverAndOverFromAWhiteCanvasAndCopiesTheFile) {
    const std::vector<uint8_t> bytes = two_frames();
    FrameLog log;
    PictureState page(log.callback());
    ConversionResult r = convert_picture(page, write("a.gif", bytes), out());
    ASSERT_TRUE(r.ok) << conversion_reason(r);
    EXPECT_EQ(read_file_bytes(out()), bytes);

    std::vector<FrameLog::Entry> frames = log.wait_for(4);
    for (int i = 0; i < 20; ++i) {
        const PictureCanvas seen = page.snapshot();  // a reader beside the animation's writes
        // Pixel (0,0) is red in both frames, so a snapshot at any moment has to show red; white
        // here would mean that the clearing between two passes can be seen from outside. The mask
        // drops the top byte, which is set in the canvas's white but not in the painted colours.
        EXPECT_EQ(seen.at(0, 0) & 0xFFFFFF, 0xFF0000u);
    }
    stop_gif_picture(page);
    ASSERT_GE(frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[i].first, 0xFF0000u) << i;
        // Even entries are the first frame of a pass, odd ones the second. Entry 2 opens the
        // second pass and has to be white again at x = 1; without a fresh canvas it would still
        // show the green of entry 1.
        EXPECT_EQ(frames[i].second, i % 2 == 0 ? 0xFFFFFFFFu : 0x00FF00u) << i;
        EXPECT_EQ(frames[i].delay, 1) << i;
    }
    // Stopping has to join the thread and also take the stop flag back, or the next animation
    // would find it set.
    EXPECT_FALSE(page.m_pGifThread.joinable());
    EXPECT_EQ(page.m_bStopGif.load(), 0u);
}

TEST_F(GifAnimationTest, StopEndsEvenALongDelayAndANewGifStartsOnWhite) {
    FrameLog log;
    PictureState page(log.callback());
    // Ten minutes per frame: stopping must not wait for the delay to run out.
    ASSERT_TRUE(convert_picture(page, write("slow.gif", two_frames(60000)), out()).ok);
    log.wait_for(1);

    GifBuilder second;
    // This GIF leaves pixel (0,0) unpainted, so whatever the canvas held at the start stays
    // visible there: white if it was cleared, red if the slow GIF's frame was left behind.
    second.header(2, 1, kFour).image({1, 0, 1, 1, {2}}).trailer();
    ASSERT_TRUE(convert_picture(page, write("b.gif", second.bytes()), out()).ok);
    // The log is shared by both GIFs. Entry 0 is the slow one's only frame, as its next is ten
    // minutes away and the wait ends after one, so entry 1 belongs to the second GIF.
    std::vector<FrameLog::Entry> frames = log.wait_for(2);
    stop_gif_picture(page);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[1].first, 0xFFFFFFFFu) << "the second GIF starts on a white canvas";
    EXPECT_EQ(frames[1].second, 0x0000FFu);
    EXPECT_EQ(read_file_bytes(out()), second.bytes());
}

TEST_F(GifAnimationTest, EndsWhenTheProgramCloses) {
    FrameLog log;
    PictureState page(log.callback());
    // Delays of 0: within a pass no pause, between passes the idle pause.
    ASSERT_TRUE(convert_picture(page, write("fast.gif", two_frames(0)), out()).ok);
    // A pass has two frames, so the third proves that the animation has been through the pause
    // between passes.
    log.wait_for(3);
    g_exitRequested.store(1);
    // Joined directly rather than through stop_gif_picture, which would end the thread by another
    // route and hide a missed exit flag. The flag is global to the process and is put back below
    // for the tests that follow.
    page.m_pGifThread.join();  // ends by itself
    g_exitRequested.store(0);
    EXPECT_EQ(page.m_bStopGif.load(), 0u);
}

// A refused picture, or one whose "jpg.bin" cannot be written, changes nothing: not the
// file, not the canvas, not an animation that plays. Every case from both states: a JPEG
// shown, and a GIF playing.
TEST_F(GifAnimationTest, RefusedPicturesChangeNothing) {
    const std::string photo = testdata_path("jpeg/baseline/peacock_420_100x75.jpg");
    std::vector<uint8_t> damaged = read_file_bytes(photo);
    // Half of the file keeps a valid start, so the decoder gets going and then runs out of input.
    damaged.resize(damaged.size() / 2);
    GifBuilder empty;
    // A header and a trailer with no image between them: well formed, but nothing to draw.
    empty.header(2, 1, kFour).trailer();
    fs::create_directories(m_dir / "folder.gif");

    struct Case {
        // The words are a part that the refusal's reason has to contain; an empty text is found in
        // any reason, so such a case checks only that there is one. The output is set for each
        // case because some refusals come from the destination and not from the picture.
        std::string name, path, output, words;
    };
    std::vector<Case> cases = {
        {"a damaged JPEG", write("damaged.jpg", damaged), out(),
         std::string(
             jpeg_result_words(DEC_INPUT_ERROR, JpegRefusal::Truncated, Language::kEnglish))},
        {"a progressive JPEG", testdata_path("jpeg/refuse/prog_sof2_ijg_420.jpg"), out(),
         std::string(
             jpeg_result_words(DEC_UNSUPPORTED, JpegRefusal::Progressive, Language::kEnglish))},
        {"text named .jpg", write("text.jpg", {'t', 'e', 'x', 't'}), out(),
         std::string(jpeg_result_words(DEC_INPUT_ERROR, JpegRefusal::NotJpeg, Language::kEnglish))},
        {"a GIF named .jpg", write("gif.jpg", two_frames()), out(), "holds a GIF"},
        {"a missing JPEG", path("missing.jpg"), out(), no_such_file_words()},
        {"a JPEG to a folder that does not exist", photo, path("missing/jpg.bin"),
         "does not exist"},
        {"not a GIF", write("not.gif", {'J', 'F', 'I', 'F', 0, 1, 2, 3, 4, 5, 6, 7}), out(), ""},
        {"a GIF without a frame that can be drawn", write("empty.gif", empty.bytes()), out(),
         "no frame"},
        {"a missing GIF", path("missing.gif"), out(), no_such_file_words()},
        {"a GIF to a folder that does not exist", write("ok.gif", two_frames()),
         path("missing/jpg.bin"), "does not exist"},
        {"a JPEG named .gif", write("photo.gif", read_file_bytes(photo)), out(), "holds a JPEG"},
        {"a folder", path("folder.gif"), out(), "folder"},
        {"a name the device does not take", write("photo.png", read_file_bytes(photo)), out(),
         ".png"},
    };
#if ORVELO_POSIX  // FIFOs and modes
    const std::string unreadable = write("locked.gif", two_frames());
    fs::permissions(unreadable, fs::perms::none);
    fs::create_directories(m_dir / "ro");
    // Read and search are left on so that the folder can be listed at the end; without write
    // permission no file can be created in it, not even a temporary one.
    fs::permissions(m_dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string fifo = path("pipe.gif");
    // Opening a FIFO for reading blocks while nobody has it open for writing, so a conversion that
    // tried to read this one would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({"a FIFO", fifo, out(), "FIFO"});
    if (::geteuid() != 0) {  // root reads and writes anything
        cases.push_back({"an unreadable GIF", unreadable, out(), "Permission"});
        cases.push_back({"a GIF to an unwritable folder", write("ok.gif", two_frames()),
                         path("ro/jpg.bin"), "Permission"});
        cases.push_back(
            {"a JPEG to an unwritable folder", photo, path("ro/jpg.bin"), "Permission"});
    }
#endif
    for (const bool playing : {false, true}) {
        FrameLog log;
        PictureState page(log.callback());
        const std::string shown = playing ? write("playing.gif", two_frames()) : photo;
        ASSERT_TRUE(convert_picture(page, shown, out()).ok);
        // The state to be kept is recorded once, before the loop: each refusal has to leave it as
        // it is, so a change made by one case also shows in the ones after it.
        const std::vector<uint8_t> earlier = read_file_bytes(out());
        const PictureCanvas before = page.snapshot();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (playing ? ", a GIF playing" : ", a JPEG shown"));
            const size_t framesBefore = log.count();
            const ConversionResult r = convert_picture(page, c.path, c.output);
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(conversion_reason(r).empty());
            EXPECT_NE(conversion_reason(r).find(c.words), std::string::npos)
                << conversion_reason(r);
            EXPECT_EQ(read_file_bytes(out()), earlier);
            EXPECT_EQ(page.m_pGifThread.joinable(), playing);
            if (playing) {
                // Counted from before the refused call, so frames drawn earlier cannot pass for an
                // animation that goes on.
                EXPECT_GE(log.wait_for(framesBefore + 2).size(), framesBefore + 2)
                    << "the animation plays on";
                // A playing GIF keeps changing its canvas, so only the pixel that is red in both
                // frames can be compared; the JPEG's canvas has to match in full.
                EXPECT_EQ(page.snapshot().at(0, 0) & 0xFFFFFF, 0xFF0000u);
            } else {
                EXPECT_EQ(page.snapshot().pixels, before.pixels);
            }
        }
    }
#if ORVELO_POSIX
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "ro"), fs::directory_iterator()), 0)
        << "no temporary file is left behind";
#endif
}

TEST_F(GifAnimationTest, OpeningAJpegStopsTheAnimationAndStaysInTheCanvas) {
    GifBuilder gif;
    gif.header(2, 1, {0xFF0000, 0x00FF00}).graphic_control(1).image({0, 0, 2, 1, {0, 1}}).trailer();
    PictureState page;
    ASSERT_TRUE(convert_picture(page, write("a.gif", gif.bytes()), out()).ok);
    const std::string picture = testdata_path("jpeg/baseline/peacock_444_100x75.jpg");
    ASSERT_TRUE(convert_picture(page, picture, out()).ok);
    EXPECT_FALSE(page.m_pGifThread.joinable());
    const CheckedPicture expected = check_picture(picture);
    ASSERT_TRUE(expected.result.ok);
    // check_picture decodes the same JPEG without a page, which gives the pixels to expect. A
    // frame drawn late by the old animation would show up here as a difference.
    EXPECT_EQ(page.snapshot().pixels, expected.canvas->pixels);
}

// The picture page's one decision, shared with orvelo-cli's convert and inspect: the name
// chooses the path, the content must be of that kind, only a regular file is read, and the GIF
// path refuses only what cannot be drawn or sent.
TEST_F(GifAnimationTest, OneDecisionByNameAndContent) {
    const std::string photo = testdata_path("jpeg/baseline/peacock_444_100x75.jpg");
    const std::string gif = testdata_path("gif/valid/pygif_depth1.gif");
    fs::create_directories(m_dir / "folder.jpg");
    struct Case {
        std::string name;
        std::string source;  // copied to `name`; empty: `name` is made above
        PictureKind kind;
        bool ok;
        std::string words;
    };
    std::vector<Case> cases = {
        {"a.jpg", photo, PictureKind::kJpeg, true, ""},
        {"a.JPEG", photo, PictureKind::kJpeg, true, ""},
        {"b.Gif", gif, PictureKind::kGif, true, ""},
        {"wide.gif", testdata_path("gif/valid/pygif_max_width_65535x1.gif"), PictureKind::kGif,
         true, ""},
        {"c.gif", photo, PictureKind::kGif, false, "this file holds a JPEG but is named .gif"},
        {"d.jpg", gif, PictureKind::kJpeg, false, "this file holds a GIF but is named .jpg"},
        {"e", photo, PictureKind::kOther, false,
         "this file holds a JPEG but its name has no extension"},
        {"f.png", gif, PictureKind::kOther, false, "this file holds a GIF but is named .png"},
        {"g.txt", testdata_path("MANIFEST.tsv"), PictureKind::kOther, false,
         "not a picture the device takes"},
        {"empty.gif", testdata_path("gif/corrupt/wuffs_no_frames.gif"), PictureKind::kGif, false,
         "no frame"},
        {"folder.jpg", "", PictureKind::kJpeg, false, "not a regular file (it is a folder)"},
    };
#if ORVELO_POSIX
    ASSERT_EQ(::mkfifo((m_dir / "pipe.jpg").c_str(), 0600), 0);
    cases.push_back(
        {"pipe.jpg", "", PictureKind::kJpeg, false, "not a regular file (it is a FIFO)"});
#endif
    PictureState page;
    for (const Case& c : cases) {
        // The this-> is needed: the local variable is already in scope in its own initialiser and
        // hides the member function of the same name.
        const std::string path = this->path(c.name);
        if (!c.source.empty()) write(c.name, read_file_bytes(c.source));
        const ConversionResult classified = classify_picture(path);
        const ConversionResult checked = check_picture(path).result;
        // The kind follows from the name alone: c.gif holds a JPEG and is still kGif. The content
        // only decides whether the picture is accepted.
        EXPECT_EQ(picture_kind(path), c.kind) << c.name;
        EXPECT_EQ(classified.kind, c.kind) << c.name;
        EXPECT_EQ(checked.ok, c.ok) << c.name << ": " << conversion_reason(checked);
        EXPECT_NE(conversion_reason(checked).find(c.words), std::string::npos)
            << c.name << ": " << conversion_reason(checked);
        const ConversionResult converted = convert_picture(page, path, out());
        // Ends the animation an accepted GIF has just started, so that each case begins with
        // nothing playing.
        stop_gif_picture(page);
        EXPECT_EQ(converted.ok, c.ok) << c.name << ": " << conversion_reason(converted);
        // Checking and converting have to agree on the reason too, so that a picture is refused in
        // the same words whichever way it is looked at.
        EXPECT_EQ(conversion_reason(converted), conversion_reason(checked)) << c.name;
        if (c.ok && c.kind == PictureKind::kGif) {
            EXPECT_EQ(read_file_bytes(out()), read_file_bytes(c.source)) << c.name;
        }
    }
}

// The download announces a picture's length in three bytes: that is the GIF path's only size
// limit, whatever the logical screen says.
TEST_F(GifAnimationTest, TheOnlySizeLimitIsTheDownloadsThreeByteLength) {
    GifBuilder gif;
    // The logical screen claims 65535 by 65535 pixels while the single image covers one, so a
    // limit taken from the screen's area would refuse this file.
    gif.header(65535, 65535, kFour).image({0, 0, 1, 1, {0}}).trailer();
    std::vector<uint8_t> bytes = gif.bytes();
    bytes.resize(0xFFFFFF, 0);  // anything after the trailer is passed over
    CheckedPicture picture = check_picture(write("largest.gif", bytes));
    ASSERT_TRUE(picture.result.ok) << conversion_reason(picture.result);
    EXPECT_EQ(picture.result.width, 65535);
    EXPECT_EQ(picture.gif->size(), 0xFFFFFFu);
    // 0xFFFFFF is 16777215, the largest length three bytes can hold; this one byte more makes
    // 16777216.
    bytes.push_back(0);
    picture = check_picture(write("too-large.gif", bytes));
    EXPECT_FALSE(picture.result.ok);
    EXPECT_NE(conversion_reason(picture.result).find("at most 16777215 bytes"), std::string::npos)
        << conversion_reason(picture.result);
    EXPECT_EQ(picture.gif, nullptr);
}

namespace {

FrameClock::time_point at_ms(int ms) {
    return FrameClock::time_point(std::chrono::milliseconds(ms));
}

}  // namespace

// The next due time is the last due time plus the delay, unless now lies more than one further
// delay beyond that; then it is now. With due 1000 and delay 100 the candidate is 1100: at 1200 it
// is 100 late and stays, at 1201 it is 101 late and gives way to 1201. A delay of 0 leaves no
// slack, so 3 ms late already gives 1003.
TEST(FrameSchedule, NextFrameIsDueOneDelayAfterTheLastWasDueUnlessFarBehind) {
    const struct {
        const char* name;
        int due, delay, now, next;
    } cases[] = {
        {"drawn in time", 1000, 100, 1007, 1100},
        {"woken a little early", 1000, 100, 990, 1100},
        {"late by less than a delay: at once, then catch up", 1000, 100, 1150, 1100},
        {"late by exactly a delay: still catches up", 1000, 100, 1200, 1100},
        {"late by more than a delay: start again from now", 1000, 100, 1201, 1201},
        {"far behind (a sleeping machine)", 1000, 100, 90000, 90000},
        {"delay 0 gives no pause", 1000, 0, 1003, 1003},
        {"delay 0 drawn at once", 1000, 0, 1000, 1000},
        {"the longest delay a GIF can give", 1000, 655350, 1004, 656350},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_frame_due(at_ms(c.due), std::chrono::milliseconds(c.delay), at_ms(c.now)),
                  at_ms(c.next))
            << c.name;
    }
}

// Frames played on a simulated clock: drawing takes its time, and still every frame appears
// one delay after the one before, instead of one delay plus the drawing time.
TEST(FrameSchedule, DrawingTimeDoesNotStretchTheIntervals) {
    const struct { int delay, drawing; } cases[] = {{50, 7}, {100, 30}, {20, 19}, {10, 1}};
    for (const auto& c : cases) {
        FrameClock::time_point now = at_ms(0);
        FrameClock::time_point due = now;
        std::vector<FrameClock::time_point> shown;
        for (int frame = 0; frame < 20; ++frame) {
            // A frame starts when it is due, or at once if that has passed, and appears when its
            // drawing is finished. With delay 50 and drawing 7, the first starts at 0 and appears
            // at 7, the next starts at 50 and appears at 57: 50 apart, not 57.
            now = std::max(now, due) + std::chrono::milliseconds(c.drawing);
            shown.push_back(now);
            due = next_frame_due(due, std::chrono::milliseconds(c.delay), now);
        }
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_EQ(shown[i] - shown[i - 1], std::chrono::milliseconds(c.delay))
                << "delay " << c.delay << " drawing " << c.drawing << " frame " << i;
    }
}

// Drawing slower than the delay: the schedule gives up catching up instead of showing frames
// back to back for ever, and a frame never waits once it is due.
TEST(FrameSchedule, DrawingSlowerThanTheDelayNeverWaitsAndNeverRunsAhead) {
    FrameClock::time_point now = at_ms(0);
    FrameClock::time_point due = now;
    for (int frame = 0; frame < 50; ++frame) {
        now = std::max(now, due) + std::chrono::milliseconds(35);
        // With 35 ms of drawing and a delay of 10, the first frame is done at 35 and the candidate
        // 10 is 25 late, so due becomes 35; the next is done at 70, the candidate is 45, and due
        // becomes 70.
        due = next_frame_due(due, std::chrono::milliseconds(10), now);
        // Due no later than now means that the next frame starts without a wait. The lower bound
        // limits the backlog to one delay, so lateness cannot pile up over the frames.
        EXPECT_LE(due, now) << frame;
        EXPECT_GE(due, now - std::chrono::milliseconds(10)) << frame;
    }
}
