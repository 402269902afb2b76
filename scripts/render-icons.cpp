// Renders res/orvelo.svg to the PNG sizes of the icon and res/picture-tab.svg to the 24 x 24
// tab image (and its double size for HiDPI screens), and packs the icon's sizes into the Windows
// icon file res/windows/orvelo.ico. Run by scripts/render-icons.sh after an SVG changes; the
// pictures are kept in res/.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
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

// A Windows icon file whose images are PNG files as they stand, which Windows reads since Vista:
// a 6-byte header, one 16-byte entry per image, then the images. Sizes of 256 are written as 0.
static bool write_ico(const QList<QString>& pngs, const QString& ico) {
    QByteArray head(6, 0), images;
    qToLittleEndian<quint16>(1, head.data() + 2);  // type: icon
    qToLittleEndian<quint16>(static_cast<quint16>(pngs.size()), head.data() + 4);
    const int data_start = 6 + 16 * static_cast<int>(pngs.size());
    for (const QString& png : pngs) {
        QFile file(png);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = file.readAll();
        const QImage image = QImage::fromData(bytes, "PNG");
        if (image.isNull() || image.width() > 256) return false;
        QByteArray entry(16, 0);
        entry[0] = static_cast<char>(image.width() & 0xFF);
        entry[1] = static_cast<char>(image.height() & 0xFF);
        qToLittleEndian<quint16>(1, entry.data() + 4);   // colour planes
        qToLittleEndian<quint16>(32, entry.data() + 6);  // bits per pixel
        qToLittleEndian<quint32>(static_cast<quint32>(bytes.size()), entry.data() + 8);
        qToLittleEndian<quint32>(static_cast<quint32>(data_start + images.size()),
                                 entry.data() + 12);
        head += entry;
        images += bytes;
    }
    QDir().mkpath(ico.section('/', 0, -2));
    QFile out(ico);
    return out.open(QIODevice::WriteOnly) &&
           out.write(head + images) == head.size() + images.size();
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString res = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("res");
    bool ok = true;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok &= render(res + "/orvelo.svg", size, res + QString("/orvelo-%1.png").arg(size));
    ok &= render(res + "/picture-tab.svg", 24, res + "/picture-tab.png");
    ok &= render(res + "/picture-tab.svg", 48, res + "/picture-tab-48.png");  // HiDPI screens
    QList<QString> icon_sizes;
    for (int size : {16, 24, 32, 48, 64, 256})
        icon_sizes << res + QString("/orvelo-%1.png").arg(size);
    ok &= write_ico(icon_sizes, res + "/windows/orvelo.ico");
    if (!ok) std::fprintf(stderr, "render-icons: a picture could not be rendered or saved\n");
    return ok ? 0 : 1;
}
