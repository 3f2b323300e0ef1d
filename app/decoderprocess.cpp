// quilbo-decoder: decodes pictures for the program (see ConfinedDecoder.h),
// one request at a time on the socket it is given as its standard input.
// Everything it will need is loaded first (Qt's image readers, libheif's
// decoders, the English texts); then it confines itself and touches
// nothing but that socket. What it says of a picture it cannot decode is
// in the language the program shows.

#include "ConfinedDecoder.h"
#include "Confinement.h"
#include "OtherFormats.h"
#include "StreamedBytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QTranslator>

#include <libheif/heif.h>
#include <seccomp.h>

#include <csignal>
#include <cstring>
#include <thread>
#include <cstdlib>
#include <malloc.h>

namespace {

// A tiny picture of each format, read once, so that every reader's
// library is loaded while files can still be opened.
void loadEveryReader()
{
    QImage tiny(2, 2, QImage::Format_ARGB32);
    tiny.fill(Qt::red);
    for (const char *format : {"png", "webp", "tiff", "bmp"}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (!writer.write(tiny))
            continue;
        try {
            OtherFormats::decode(buffer.data(), JpegCodec::DecodeOptions());
        } catch (const std::exception &) {
        }
    }
    // A 1 x 1 GIF: Qt writes none.
    static const unsigned char gif[] = {'G',  'I',  'F',  '8',  '9',  'a',  1,    0,    1,    0,    0x80, 0,
                                        0,    0xff, 0,    0,    0,    0,    0,    0x2c, 0,    0,    0,    0,
                                        1,    0,    1,    0,    0,    2,    2,    0x44, 1,    0,    0x3b};
    try {
        OtherFormats::decode(QByteArray(reinterpret_cast<const char *>(gif), sizeof gif), JpegCodec::DecodeOptions());
    } catch (const std::exception &) {
    }
    heif_init(nullptr);
    // And a JPEG, as it arrives, so that the first picture finds the
    // decoder's tables made and its reading thread's stack mapped.
    try {
        const QByteArray jpeg = JpegCodec::encode(tiny.convertToFormat(QImage::Format_RGB32), 90);
        StreamedBytes arriving;
        std::memcpy(arriving.begin(jpeg.size()), jpeg.constData(), size_t(jpeg.size()));
        std::thread([&] { arriving.arrived(jpeg.size()); }).join();
        JpegCodec::decode(arriving, JpegCodec::DecodeOptions());
    } catch (const std::exception &) {
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_DFL);
    QCoreApplication application(argc, argv);
    QTranslator english;
    const bool haveEnglish = english.load(QStringLiteral("quilbo_en"), QStringLiteral(":/i18n"));
    // One heap shared by its threads: address space for the pictures, not
    // for arenas. A picture's bytes and its decoder's buffers come from a
    // heap kept between pictures, touched once here while the program
    // starts: memory touched for the first time costs more than the decode
    // of a camera's picture at a small size.
    ::mallopt(M_ARENA_MAX, 2);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    if (auto *heap = static_cast<volatile char *>(std::malloc(ConfinedDecoder::KeptHeapBytes))) {
        for (size_t at = 0; at < ConfinedDecoder::KeptHeapBytes; at += 4096)
            heap[at] = 0;
        std::free(const_cast<char *>(heap));
    }
    ConfinedDecoder::becomeHelper();
    loadEveryReader();
    Confinement::Limits limits;
    // The budget beyond what it holds now, with room for the threads'
    // stacks.
    limits.addressSpace = Confinement::addressSpaceInUse() + rlim_t(OtherFormats::MemoryBudget) + (rlim_t(128) << 20);
    limits.threads = true;
    if (!Confinement::confine(limits, {SCMP_SYS(getrusage), SCMP_SYS(setrlimit), SCMP_SYS(prlimit64)}))
        return 3;
    bool inEnglish = false;
    return ConfinedDecoder::serve(0, [&](bool wanted) {
        if (wanted == inEnglish || !haveEnglish)
            return;
        inEnglish = wanted;
        if (wanted)
            QCoreApplication::installTranslator(&english);
        else
            QCoreApplication::removeTranslator(&english);
    });
}
