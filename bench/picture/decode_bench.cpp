// Decodes pictures one after another, REPEAT times over, either through the picture decoder
// on the formats' own libraries or through Qt's image readers, to compare the two on the
// same files in one run:
//   decode_bench lib|qt REPEAT FILE...
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture/picture_decoder.h"

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "lib") != 0 && std::strcmp(argv[1], "qt") != 0)) {
        std::fprintf(stderr, "usage: decode_bench lib|qt REPEAT FILE...\n");
        return 2;
    }
    const bool qt = std::strcmp(argv[1], "qt") == 0;
    const int repeat = std::atoi(argv[2]);
    std::vector<QByteArray> files;
    for (int i = 3; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "decode_bench: cannot open %s\n", argv[i]);
            return 2;
        }
        files.push_back(file.readAll());
    }
    long long pixels = 0;
    for (int r = 0; r < repeat; ++r) {
        for (const QByteArray& data : files) {
            if (qt) {
                const QImage image = QImage::fromData(data);
                if (image.isNull()) return 1;
                pixels += image.width() * qint64(image.height());
            } else {
                const tarvelon::DecodedPicture picture = tarvelon::DecodePicture(
                    {reinterpret_cast<const std::uint8_t*>(data.constData()),
                     std::size_t(data.size())});
                if (!picture.ok()) return 1;
                pixels += picture.widthPx * qint64(picture.heightPx);
            }
        }
    }
    std::printf("%lld pixels\n", pixels);
}
