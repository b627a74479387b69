// Renders one of the program's SVG pictures to PNG at a given size, or to a
// Windows icon (.ico) at several sizes. Runs at build time on the build
// machine, so that the program shows pictures without an SVG renderer of its
// own and their texts come out in the same font on every system.
//   zelk20-svg-to-png IN.svg OUT.png WIDTH HEIGHT SCALE
//   zelk20-svg-to-png IN.svg OUT.ico SIZE...
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

// The picture fitted into width × height logical pixels with its aspect kept
// and centred, as the windows place it, at scale device pixels per pixel.
QImage render(QSvgRenderer& svg, int width, int height, int scale) {
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    svg.setAspectRatioMode(Qt::KeepAspectRatio);
    svg.render(&painter, QRectF(0, 0, width, height));
    return image;
}

QByteArray png_bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

template <typename T>
void put(QByteArray& out, T value) {
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// An icon file whose entries are PNGs, as Windows reads them since Vista.
QByteArray icon_file(QSvgRenderer& svg, const std::vector<int>& sizes) {
    std::vector<QByteArray> images;
    for (const int size : sizes) images.push_back(png_bytes(render(svg, size, size, 1)));
    QByteArray out;
    put<quint16>(out, 0);
    put<quint16>(out, 1);  // an icon, not a cursor
    put<quint16>(out, static_cast<quint16>(sizes.size()));
    auto offset = static_cast<quint32>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto side = static_cast<quint8>(sizes[i] >= 256 ? 0 : sizes[i]);  // 0 stands for 256
        out.append(static_cast<char>(side));
        out.append(static_cast<char>(side));
        out.append('\0');  // no palette
        out.append('\0');
        put<quint16>(out, 1);   // colour planes
        put<quint16>(out, 32);  // bits per pixel
        put<quint32>(out, static_cast<quint32>(images[i].size()));
        put<quint32>(out, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images) out.append(image);
    return out;
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char* argv[]) {
    // Text in the pictures needs a font database, which needs a platform; the
    // offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool icon = args.size() >= 4 && args[2].endsWith(".ico");
    if (!icon && args.size() != 6) {
        std::fputs("usage: zelk20-svg-to-png IN.svg OUT.png WIDTH HEIGHT SCALE | IN.svg OUT.ico SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer svg(args[1]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "zelk20-svg-to-png: %s is not a picture\n", qPrintable(args[1]));
        return 1;
    }
    std::vector<int> numbers;
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        numbers.push_back(args[i].toInt(&ok));
        if (!ok || numbers.back() < 1 || numbers.back() > 4096) {
            std::fprintf(stderr, "zelk20-svg-to-png: bad number %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    const QByteArray bytes = icon ? icon_file(svg, numbers) : png_bytes(render(svg, numbers[0], numbers[1], numbers[2]));
    if (!write_file(args[2], bytes)) {
        std::fprintf(stderr, "zelk20-svg-to-png: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
