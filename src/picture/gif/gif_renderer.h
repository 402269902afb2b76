// Plays a GIF file held in memory onto the 160 x 128 canvas, one image per call, each image
// drawn over what the earlier ones left, as the device's own renderer shows it.
//
// Deliberately like the device: one colour table that a local table overwrites (later images
// without a table of their own use it), no disposal, and the transparent index and the delay of
// the last graphic control extension carry over to later images. Images are clipped to the
// canvas.
//
// The canvas need not be the device's: fitting a larger GIF to the screen composites its frames
// by the same rules on a canvas of the GIF's own size (set_canvas with a size).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "picture/gif/gif_byte_reader.h"
#include "picture/gif/gif_lzw.h"
#include "picture/picture_canvas.h"

namespace orvelo {

class GifRenderer {
public:
    void set_canvas(PictureCanvas* canvas) {
        set_canvas(canvas == nullptr ? nullptr : canvas->pixels.data(), kCanvasWidth,
                   kCanvasHeight);
    }
    // Rows of `width` words 0x00RRGGBB, one after the other.
    void set_canvas(uint32_t* pixels, int width, int height) {
        m_pixels = pixels;
        m_canvasWidth = width;
        m_canvasHeight = height;
    }

    // Starts (again) at the top of `data`, which the caller keeps alive while it plays.
    // 0 header read; 1 not a GIF or damaged, and then next_frame() gives 1 as well.
    int read_header(const uint8_t* data, size_t length);

    // 0: the next image is drawn and `delay` holds its delay in hundredths of a second.
    // 1: no further image (trailer, end of data, or damage). The canvas keeps whatever was
    // drawn, including part of a damaged image.
    int next_frame(int xOffset, int yOffset, uint16_t& delay);

    uint16_t screen_width() const { return m_screenWidth; }
    uint16_t screen_height() const { return m_screenHeight; }

    // The canvas rectangle the last image drawn covers, clipped to the canvas; pixels outside
    // it are as the image before left them. Empty (w or h 0) when it lies outside.
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Rect last_image_rect() const { return m_lastRect; }

    // The loop count of the first NETSCAPE2.0 (or ANIMEXTS1.0) extension read since the header,
    // 0 for forever; -1 when none was read. The device itself loops forever either way.
    int loop_count() const { return m_loopCount; }

private:
    struct Descriptor {
        int left = 0;
        int top = 0;
        int xSize = 0;
        int ySize = 0;
        int flags = 0;
        int numColors = 0;  // from the header; bounds the indices of images without a table
    };

    bool read_colour_table(int count);
    bool read_extension();
    bool read_application_extension();
    int read_image(int xOffset, int yOffset, uint16_t& delay);
    bool draw_image(int xStart, int yStart, int numColors);
    bool draw_rows(int xStart, int yStart);
    void enter_row();
    bool next_row();
    void put(const uint8_t* indices, int count);
    void fill(int from, int to, int index);
    void note_image_rect(int xStart, int yStart);

    // The image being drawn: where its rows land, and what the row being filled has so far.
    // The run of equal indices at the end of a row's indices is held back until the row goes
    // on: an image that ends inside a row leaves that run undrawn, as the device does.
    struct Rows {
        int xStart = 0, yStart = 0;  // the image's top-left corner on the canvas
        int visibleFrom = 0;         // the image's columns that land on the canvas
        int visibleTo = 0;
        int number = 0;            // the row being filled, in the file's order
        uint32_t* line = nullptr;  // its canvas row; null when it does not show
        int x = 0;                 // indices the row has
        int held = 0;              // where the run held back starts
        int heldIndex = 0;
    };

    uint32_t* m_pixels = nullptr;
    int m_canvasWidth = 0;
    int m_canvasHeight = 0;
    Rect m_lastRect;
    int m_loopCount = -1;
    GifByteReader m_reader;
    GifLzwDecoder m_lzw;
    Rows m_rows;
    bool m_playing = false;  // a header was read and no final result given since
    uint16_t m_screenWidth = 0;
    uint16_t m_screenHeight = 0;
    std::array<uint32_t, 256> m_colorTable{};  // canvas words 0x00RRGGBB
    Descriptor m_descriptor;
    int m_transIndex = -1;
    uint16_t m_delay = 0;
};

// The row that the `n`-th row of an interlaced image of `height` rows (0 .. height - 1, in the
// order of the file) is drawn on: every eighth row from 0, every eighth from 4, every fourth
// from 2, then every second from 1.
int gif_interlaced_row(int n, int height);

}  // namespace orvelo
