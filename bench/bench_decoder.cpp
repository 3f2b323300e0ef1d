// What decoding in a confined helper process costs, against the same
// decode in the program's own process: the bytes sent, the pixels sent
// back, a helper kept running between pictures. Each pair is run
// alternately, A B A B. The viewer's first picture and a grid's thumbnails
// (decoded many in one exchange, as the grid asks for them) may cost at
// most 10 % more in a helper.
//   bench_decoder [runs]

#include "BenchUtil.h"
#include "ConfinedDecoder.h"
#include "LargeBuffers.h"
#include "OtherFormats.h"
#include "Thumbnail.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdio>

namespace {

JpegCodec::DecodeOptions atScale(int denominator)
{
    JpegCodec::DecodeOptions options;
    options.scaleDenominator = denominator;
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBuffers();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 15;
    const QByteArray camera = Bench::cameraJpeg();
    const QByteArray thumbnail = Thumbnail::make(camera);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        JpegCodec::decode(camera).save(&buffer, "PNG", 90);
    }
    std::printf("a 12-megapixel camera picture (%.1f MB as JPEG, %.1f MB as PNG), its %d-byte thumbnail; "
                "%d runs each, load %.2f\n\n",
                double(camera.size()) / 1e6, double(png.size()) / 1e6, int(thumbnail.size()), runs,
                Bench::loadAverage());
    // The helper started once, as the program does at its start.
    ConfinedDecoder::decode(thumbnail);

    struct Case
    {
        const char *what;
        const char *baseline;
        std::function<void()> confined;
        std::function<void()> inProcess;
        double limit;
    };
    const std::vector<Case> cases = {
        {"JPEG at 1/8 in a helper", "the same in process", [&] { ConfinedDecoder::decode(camera, atScale(8)); },
         [&] { JpegCodec::decode(camera, atScale(8)); }, 1.10},
        {"JPEG at 1/2 in a helper", "the same in process", [&] { ConfinedDecoder::decode(camera, atScale(2)); },
         [&] { JpegCodec::decode(camera, atScale(2)); }, 1.10},
        {"JPEG whole in a helper", "the same in process", [&] { ConfinedDecoder::decode(camera); },
         [&] { JpegCodec::decode(camera); }, 0},
        {"far corner part in a helper", "the same in process",
         [&] { ConfinedDecoder::decodePart(camera, QRect(2400, 1800, 1600, 1200), 8); },
         [&] { JpegCodec::decodePart(camera, QRect(2400, 1800, 1600, 1200), 8); }, 1.10},
        // One alone: a round trip's own cost (a grid asks for many at once).
        {"one thumbnail alone in a helper", "the same in process", [&] { ConfinedDecoder::decode(thumbnail); },
         [&] { JpegCodec::decode(thumbnail); }, 0},
        {"64 grid thumbnails in a helper", "the same in process",
         [&] { ConfinedDecoder::decodeToFit(QList<QByteArray>(64, thumbnail), QSize(128, 96)); },
         [&] {
             for (int i = 0; i < 64; ++i) {
                 const QSize size = JpegCodec::uprightSize(thumbnail);
                 JpegCodec::DecodeOptions options;
                 options.scaleDenominator = JpegCodec::scaleDenominatorFor(size, size.scaled(128, 96, Qt::KeepAspectRatio));
                 const QImage fitted = JpegCodec::decode(thumbnail, options)
                                           .scaled(128, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                 Q_UNUSED(fitted);
             }
         },
         1.10},
        {"thumbnail made in a helper", "the same in process", [&] { ConfinedDecoder::thumbnail(camera); },
         [&] { Thumbnail::make(camera); }, 1.10},
        {"PNG whole in a helper", "the same in process", [&] { ConfinedDecoder::decode(png); },
         [&] { OtherFormats::decode(png, JpegCodec::DecodeOptions()); }, 1.10},
    };
    for (const Case &c : cases) {
        const auto [confined, inProcess] = Bench::alternate(runs, c.confined, c.inProcess);
        Bench::reportRuns(c.what, confined, c.baseline, inProcess, c.limit);
        std::printf("\n");
    }
    return Bench::exitStatus();
}
