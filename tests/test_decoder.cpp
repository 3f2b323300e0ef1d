// Pictures are decoded in confined helper processes: the pixels that come
// back (whole, scaled, in parts, as the bytes arrive, from a file cut
// short), what is said of a picture that cannot be decoded (in the
// program's language), the confinement the helpers run under, the budgets
// of size and time, and helpers that fail (missing, dying, too slow,
// cancelled) told as a picture that cannot be shown while the next picture
// is decoded again.

#include "ConfinedDecoder.h"
#include "JpegFixtures.h"
#include "Language.h"
#include "StreamedBytes.h"
#include "OtherFormats.h"
#include "PictureCodec.h"
#include "Thumbnail.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <thread>

#include <unistd.h>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray box(const char *type, const QByteArray &content)
{
    return bigEndian32(quint32(8 + content.size())) + QByteArray(type, 4) + content;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG that says it is width x height and holds no pixels at all.
QByteArray declaredPng(quint32 width, quint32 height)
{
    const QByteArray ihdr =
        QByteArray("IHDR") + bigEndian32(width) + bigEndian32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // An empty deflate stream: the reader reads the header up to here.
    const QByteArray idat = QByteArray("IDAT") + QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian32(13) + ihdr + bigEndian32(crc32(ihdr)) + bigEndian32(8)
           + idat + bigEndian32(crc32(idat)) + bigEndian32(0) + "IEND" + bigEndian32(0xae426082u);
}

// A HEIF whose primary picture is a grid declared width x height, in a few
// hundred bytes.
QByteArray declaredHeifGrid(quint16 width, quint16 height)
{
    const QByteArray full = QByteArray(4, '\0'); // version 0, no flags
    const QByteArray hdlr = box("hdlr", full + QByteArray(4, '\0') + "pict" + QByteArray(13, '\0'));
    const QByteArray pitm = box("pitm", full + QByteArray("\x00\x01", 2));
    const QByteArray infe =
        box("infe", QByteArray("\x02\x00\x00\x00", 4) + QByteArray("\x00\x01\x00\x00", 4) + "grid" + QByteArray(1, '\0'));
    const QByteArray iinf = box("iinf", full + QByteArray("\x00\x01", 2) + infe);
    const QByteArray ispe = box("ispe", full + bigEndian32(width) + bigEndian32(height));
    const QByteArray ipma = box("ipma", full + bigEndian32(1) + QByteArray("\x00\x01\x01\x81", 4));
    const QByteArray iprp = box("iprp", box("ipco", ispe) + ipma);
    const QByteArray grid = QByteArray("\x00\x00\x7f\x7f", 4) + QByteArray(1, char(width >> 8))
                            + QByteArray(1, char(width & 0xff)) + QByteArray(1, char(height >> 8))
                            + QByteArray(1, char(height & 0xff));
    const QByteArray ftyp = box("ftyp", QByteArray("heic") + bigEndian32(0) + "mif1heic");
    // The grid's bytes follow the meta box, in mdat; iloc points there.
    QByteArray iloc;
    QByteArray meta;
    for (int pass = 0; pass < 2; ++pass) {
        const quint32 offset = quint32(ftyp.size() + meta.size() + 8);
        iloc = box("iloc", full + QByteArray("\x44\x00", 2) + QByteArray("\x00\x01", 2) + QByteArray("\x00\x01", 2)
                               + QByteArray("\x00\x00", 2) + QByteArray("\x00\x01", 2) + bigEndian32(offset)
                               + bigEndian32(quint32(grid.size())));
        meta = box("meta", full + hdlr + pitm + iloc + iinf + iprp);
    }
    return ftyp + meta + box("mdat", grid);
}

// The helpers this process has started, as the system sees them.
QList<int> helperIds()
{
    QList<int> ids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.contains("(quilbo-decoder)") && fields.value(1).toInt() == int(::getpid()))
            ids.append(entry.toInt());
    }
    return ids;
}

QByteArray statusLine(int pid, const char *name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed();
    return QByteArray();
}

QString failureOf(const std::function<void()> &decode)
{
    try {
        decode();
    } catch (const JpegCodec::JpegError &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

class TestDecoder : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        ConfinedDecoder::setTimeBudgetForTests(ConfinedDecoder::TimeBudgetMs);
        ConfinedDecoder::setProgramPath(QString());
    }

    // Each format comes back with its pixels, its size and its thumbnail,
    // decoded by a helper under seccomp with no new privileges and an
    // address-space bound, kept for the next picture.
    void formatsComeBackFromAConfinedHelper_data()
    {
        QTest::addColumn<QByteArray>("format");
        for (const char *format : {"png", "webp", "tiff", "bmp"})
            QTest::newRow(format) << QByteArray(format);
    }
    void formatsComeBackFromAConfinedHelper()
    {
        QFETCH(QByteArray, format);
        const QImage original = noise(300, 200);
        const QByteArray bytes = encoded(original, format.constData());
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(PictureCodec::otherFormat(bytes), format);
        QCOMPARE(PictureCodec::uprightSize(bytes), QSize(300, 200));
        PictureCodec::checkHeader(bytes);
        const QImage decoded = PictureCodec::decode(bytes);
        QCOMPARE(decoded.size(), original.size());
        if (format != "webp") // lossy by default
            QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), original);
        JpegCodec::DecodeOptions half;
        half.scaleDenominator = 2;
        QCOMPARE(PictureCodec::decode(bytes, half).size(), QSize(150, 100));
        QCOMPARE(JpegCodec::uprightSize(Thumbnail::make(bytes)), Thumbnail::sizeFor(QSize(300, 200)));

        const QList<int> helpers = helperIds();
        QVERIFY(!helpers.isEmpty());
        QVERIFY(helpers.size() <= 3);
        for (const int pid : helpers) {
            QCOMPARE(statusLine(pid, "Seccomp:"), QByteArray("2"));
            QCOMPARE(statusLine(pid, "NoNewPrivs:"), QByteArray("1"));
            QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
            QVERIFY(limits.open(QIODevice::ReadOnly));
            const QByteArray text = limits.readAll();
            const qsizetype at = text.indexOf("Max address space");
            QVERIFY(at >= 0);
            const qint64 bound = text.mid(at + 26).trimmed().split(' ').first().toLongLong();
            QVERIFY2(bound > OtherFormats::MemoryBudget && bound < OtherFormats::MemoryBudget * 3, text.constData());
        }
    }

    // A JPEG comes back as the decoder in this process makes it: whole, at
    // a scale, a part, from bytes still arriving, and from a file cut short
    // (marked so); what is said of one that cannot be decoded is the same
    // text, in the language the program shows.
    void jpegComesBackAsDecodedHere()
    {
        const QByteArray jpeg = JpegFixtures::make(noise(640, 480), JpegFixtures::Kind::Progressive);
        JpegCodec::DecodeOptions quarter;
        quarter.scaleDenominator = 4;
        QCOMPARE(PictureCodec::decode(jpeg), JpegCodec::decode(jpeg));
        QCOMPARE(PictureCodec::decode(jpeg, quarter), JpegCodec::decode(jpeg, quarter));
        const QRect part(100, 50, 300, 200);
        QCOMPARE(PictureCodec::decodePart(jpeg, part, 4), JpegCodec::decodePart(jpeg, part, 4));
        QVERIFY(PictureCodec::decodePart(jpeg, QRect(1000, 1000, 10, 10), 8).isNull());

        // Arriving a few kilobytes at a time while it is decoded.
        StreamedBytes stream;
        char *into = stream.begin(jpeg.size());
        std::thread writer([&] {
            for (qsizetype done = 0; done < jpeg.size();) {
                const qsizetype n = qMin<qsizetype>(4096, jpeg.size() - done);
                std::memcpy(into + done, jpeg.constData() + done, size_t(n));
                done += n;
                stream.arrived(done);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        const QImage streamed = PictureCodec::decode(stream, quarter);
        writer.join();
        QCOMPARE(streamed, JpegCodec::decode(jpeg, quarter));

        const QByteArray cut = JpegFixtures::make(noise(640, 480), JpegFixtures::Kind::Baseline).left(9000);
        const QImage part2 = PictureCodec::decode(cut);
        QVERIFY(JpegCodec::isFromDamagedFile(part2));
        QCOMPARE(part2, JpegCodec::decode(cut));

        const QByteArray broken = QByteArray("\xff\xd8\xff\xdb", 4) + QByteArray(40, '\x07');
        const QString here = failureOf([&] { JpegCodec::decode(broken); });
        QVERIFY(!here.isEmpty());
        QCOMPARE(failureOf([&] { PictureCodec::decode(broken); }), here);
        QVERIFY(Language::install(QStringLiteral("en")));
        const QString hereInEnglish = failureOf([&] { JpegCodec::decode(broken); });
        const QString inEnglish = failureOf([&] { PictureCodec::decode(broken); });
        Language::install(QStringLiteral("zh_CN"));
        QVERIFY(hereInEnglish != here);
        QCOMPARE(inEnglish, hereInEnglish);
    }

    // Pictures that declare more than a decode may take are refused from
    // their header, at once, whatever their few bytes: a PNG of 14000 x
    // 14000 and a HEIF grid of 30000 x 30000; so are bytes no reader takes.
    void hostileHeadersAreRefusedAtOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QTest::newRow("PNG of 196 megapixels") << declaredPng(14000, 14000) << QStringLiteral("图片太大,无法显示");
        QTest::newRow("HEIF grid of 900 megapixels")
            << declaredHeifGrid(30000, 30000) << QStringLiteral("图片太大,无法显示");
        QTest::newRow("PNG signature and nothing else")
            << QByteArray("\x89PNG\r\n\x1a\n", 8) << QStringLiteral("图片已损坏,无法显示");
        QTest::newRow("TIFF signature and garbage")
            << QByteArray("II*\0garbagegarbage", 18) << QStringLiteral("图片已损坏,无法显示");
    }
    void hostileHeadersAreRefusedAtOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        QVERIFY(!PictureCodec::otherFormat(bytes).isEmpty());
        QElapsedTimer clock;
        clock.start();
        const QString header = failureOf([&] { PictureCodec::checkHeader(bytes); });
        QVERIFY2(header.startsWith(said), qPrintable(header));
        const QString decode = failureOf([&] { PictureCodec::decode(bytes); });
        QVERIFY2(!decode.isEmpty(), "the decode must fail too");
        QVERIFY2(!failureOf([&] { Thumbnail::make(bytes); }).isEmpty(), "and the thumbnail");
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    // A helper out of time is killed and told as such; one cancelled stops
    // at once; one that cannot start or that dies is told as a picture that
    // cannot be shown. The next picture is decoded again by a new helper.
    void failingHelpersAreToldAndReplaced()
    {
        const QByteArray big = encoded(noise(2400, 1800), "png");
        const QByteArray small = encoded(noise(20, 10), "png");
        QVERIFY(!big.isEmpty() && !small.isEmpty());

        ConfinedDecoder::setTimeBudgetForTests(1);
        QString said = failureOf([&] { PictureCodec::decode(big); });
        QVERIFY2(said.startsWith(QStringLiteral("图片太大或已损坏,10 秒内无法显示")), qPrintable(said));
        ConfinedDecoder::setTimeBudgetForTests(ConfinedDecoder::TimeBudgetMs);
        QCOMPARE(PictureCodec::decode(small).size(), QSize(20, 10));

        std::atomic_bool cancel{true};
        JpegCodec::DecodeOptions cancelled;
        cancelled.cancel = &cancel;
        try {
            PictureCodec::decode(big, cancelled);
            QFAIL("a cancelled decode must not return");
        } catch (const JpegCodec::JpegError &e) {
            QCOMPARE(e.code(), JpegCodec::Cancelled);
        }
        QCOMPARE(PictureCodec::decode(small).size(), QSize(20, 10));

        // Cancelled while a helper decodes: its answer is dropped when it
        // comes and the helper kept, not killed.
        const QList<int> before = helperIds();
        // Few bytes to send, much to decode: the cancel comes while it decodes.
        QImage plain(5000, 4000, QImage::Format_RGB32);
        plain.fill(Qt::darkGreen);
        const QByteArray large = encoded(plain, "png");
        std::atomic_bool later{false};
        JpegCodec::DecodeOptions cancelledLater;
        cancelledLater.cancel = &later;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            later = true;
        });
        try {
            PictureCodec::decode(large, cancelledLater);
        } catch (const JpegCodec::JpegError &e) {
            QCOMPARE(e.code(), JpegCodec::Cancelled);
        }
        canceller.join();
        QTest::qWait(1500);
        QCOMPARE(helperIds(), before);
        QCOMPARE(PictureCodec::decode(small).size(), QSize(20, 10));

        ConfinedDecoder::setProgramPath(QStringLiteral("/bin/false"));
        said = failureOf([&] { PictureCodec::decode(small); });
        QVERIFY2(said.startsWith(QStringLiteral("图片已损坏或太大,无法显示")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("status 1")), qPrintable(said));
        ConfinedDecoder::setProgramPath(QString());
        QCOMPARE(PictureCodec::decode(small).size(), QSize(20, 10));
    }

    // Nothing of the program's process decodes a picture: with no helper to
    // be had, none is decoded at all.
    void noHelperNoDecode()
    {
        ConfinedDecoder::setProgramPath(QStringLiteral("/nonexistent/quilbo-decoder"));
        for (const QByteArray &bytes :
             {encoded(noise(8, 8), "png"), JpegFixtures::make(noise(8, 8), JpegFixtures::Kind::Baseline)}) {
            const QString said = failureOf([&] { PictureCodec::decode(bytes); });
            QVERIFY2(said.startsWith(QStringLiteral("无法启动图片解码程序")), qPrintable(said));
            QVERIFY(said.contains(QStringLiteral("/nonexistent/quilbo-decoder")));
            QVERIFY(!failureOf([&] { Thumbnail::make(bytes); }).isEmpty());
        }
    }
};

QTEST_MAIN(TestDecoder)
#include "test_decoder.moc"
