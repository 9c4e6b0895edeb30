// Build-time tool: writes the program's icon at one of the sizes a desktop's icon theme wants.
//   mossgrab-scale-icon SOURCE.png SIZE OUTPUT.png
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE.png SIZE OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QImage source = QImage(QString::fromLocal8Bit(argv[1]))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int size = std::atoi(argv[2]);
    if (source.isNull() || source.width() != source.height() || size <= 0) {
        std::fprintf(stderr, "%s: need a square picture and a positive size\n", argv[1]);
        return 1;
    }
    // The icon is 32 px pixel art with on/off transparency. Whole multiples of it are scaled
    // pixel for pixel, which keeps its edges crisp at 64, 128 and 256 (they gain no detail);
    // other sizes are filtered.
    const bool wholeMultiple = size % source.width() == 0;
    const QImage scaled =
        source.scaled(size, size, Qt::IgnoreAspectRatio,
                      wholeMultiple ? Qt::FastTransformation : Qt::SmoothTransformation);
    if (!scaled.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
