// Renders res/orvelo.svg to the PNG sizes of the icon and res/picture-tab.svg to the 24 x 24
// tab image (and its double size for HiDPI screens). Run by scripts/render-icons.sh after an SVG
// changes; the PNGs are kept in res/.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

static bool render(const QString& svg, int size, const QString& png) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return false;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image.save(png);
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString res = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("res");
    bool ok = true;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok &= render(res + "/orvelo.svg", size, res + QString("/orvelo-%1.png").arg(size));
    ok &= render(res + "/picture-tab.svg", 24, res + "/picture-tab.png");
    ok &= render(res + "/picture-tab.svg", 48, res + "/picture-tab-48.png");  // HiDPI screens
    if (!ok) std::fprintf(stderr, "render-icons: a picture could not be rendered or saved\n");
    return ok ? 0 : 1;
}
