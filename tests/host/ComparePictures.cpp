// qv-compare-pictures REFERENCE ACTUAL DIFF: compares a screenshot with its
// kept reference. A pixel differs when one of its channels is off by more than
// a little (a font's smoothing may vary); the pictures match when they have
// the same size and only a few pixels differ, fewer than a moved or missing
// widget, or a changed word, makes differ. When they do not match, DIFF shows
// the reference faded with the differing pixels in red.
// Exit status: 0 they match, 1 they differ, 2 a picture cannot be read or written.
#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace {

constexpr int kChannelTolerance = 40;
constexpr int kPixelTolerance = 12;

int ChannelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: qv-compare-pictures REFERENCE ACTUAL DIFF\n";
        return 2;
    }
    const QImage reference =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage actual =
        QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (reference.isNull() || actual.isNull()) {
        std::cerr << "cannot read " << (reference.isNull() ? argv[1] : argv[2]) << '\n';
        return 2;
    }
    const int width = std::max(reference.width(), actual.width());
    const int height = std::max(reference.height(), actual.height());
    QImage diff(width, height, QImage::Format_RGB32);
    diff.fill(Qt::white);
    long long differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inReference = x < reference.width() && y < reference.height();
            const bool inActual = x < actual.width() && y < actual.height();
            if (inReference && inActual &&
                ChannelDistance(reference.pixel(x, y), actual.pixel(x, y)) <= kChannelTolerance) {
                const int gray = qGray(reference.pixel(x, y));
                const int faded = 255 - (255 - gray) / 4;
                diff.setPixel(x, y, qRgb(faded, faded, faded));
            } else {
                ++differing;
                diff.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    }
    const bool sameSize = reference.size() == actual.size();
    std::cout << differing << " of " << static_cast<long long>(width) * height << " pixels differ"
              << " (at most " << kPixelTolerance << " may)";
    if (!sameSize) {
        std::cout << "; the picture is " << actual.width() << "x" << actual.height()
                  << ", the reference " << reference.width() << "x" << reference.height();
    }
    std::cout << '\n';
    if (sameSize && differing <= kPixelTolerance) {
        return 0;
    }
    if (!diff.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::cerr << "cannot write " << argv[3] << '\n';
        return 2;
    }
    return 1;
}
