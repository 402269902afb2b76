// Repainting the 160 x 128 preview from the canvas, beside the ways it could also be drawn, in
// the same run (offscreen platform, one QApplication):
//   PreviewRepaint        our widget's whole repaint() into its window's backing store
//   PreviewRenderScale1   our paint into a 160 x 128 picture (no window around it)
//   PreviewRenderScale2   the same on a density-2 picture: each pixel a 2 x 2 square
//   RowReversedCopyDraw   the bottom-up bitmap way: the rows copied upside down into a second
//                         buffer, then drawn flipped (what StretchDIBits of a bottom-up DIB does)
//   PixmapFromImageDraw   the common Qt way: a QPixmap made from the canvas each time, drawn
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <cstring>
#include <memory>

#include "gui/picture_preview.h"

using orvelo::kCanvasHeight;
using orvelo::kCanvasWidth;
using orvelo::PictureCanvas;
using orvelo::gui::PicturePreview;

namespace {

PictureCanvas pattern() {
    PictureCanvas c;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            c.at(x, y) = static_cast<uint32_t>((x * 7) << 16 | (y * 3) << 8 | (x ^ y)) & 0xFFFFFF;
    return c;
}

QImage canvas_image(const PictureCanvas& c) {
    return QImage(reinterpret_cast<const uchar*>(c.pixels.data()), kCanvasWidth, kCanvasHeight,
                  kCanvasWidth * 4, QImage::Format_RGB32);
}

void PreviewRepaint(benchmark::State& state) {
    PicturePreview preview;
    preview.SetFrame(pattern());
    preview.resize(preview.sizeHint());
    preview.show();
    QApplication::processEvents();
    for (auto _ : state) preview.repaint();
}
BENCHMARK(PreviewRepaint)->Unit(benchmark::kMicrosecond);

void PreviewRender(benchmark::State& state, int scale) {
    PicturePreview preview;
    preview.SetFrame(pattern());
    preview.resize(preview.sizeHint());
    QImage target(kCanvasWidth * scale, kCanvasHeight * scale, QImage::Format_RGB32);
    target.setDevicePixelRatio(scale);
    for (auto _ : state) {
        preview.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
void PreviewRenderScale1(benchmark::State& state) {
    PreviewRender(state, 1);
}
void PreviewRenderScale2(benchmark::State& state) {
    PreviewRender(state, 2);
}
BENCHMARK(PreviewRenderScale1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PreviewRenderScale2)->Unit(benchmark::kMicrosecond);

void RowReversedCopyDraw(benchmark::State& state) {
    const PictureCanvas canvas = pattern();
    auto dib = std::make_unique<PictureCanvas>();
    QImage target(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int r = 0; r < kCanvasHeight; ++r)
            std::memcpy(&dib->pixels[static_cast<size_t>(r * kCanvasWidth)],
                        &canvas.pixels[static_cast<size_t>((kCanvasHeight - 1 - r) * kCanvasWidth)],
                        kCanvasWidth * 4);
        QPainter painter(&target);
        painter.translate(0, kCanvasHeight);
        painter.scale(1, -1);
        painter.drawImage(QPoint(0, 0), canvas_image(*dib));
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(RowReversedCopyDraw)->Unit(benchmark::kMicrosecond);

void PixmapFromImageDraw(benchmark::State& state) {
    const PictureCanvas canvas = pattern();
    QImage target(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawPixmap(0, 0, QPixmap::fromImage(canvas_image(canvas)));
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(PixmapFromImageDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
