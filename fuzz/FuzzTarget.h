/*
 * Builds fuzzing seeds for both ends of the decoder's socket protocol. playEnd plays one end of a
 * socket pair from raw input on its own thread. picture, bytesOf, request and toFit frame small
 * encoded images behind request heads or in the batch layout. requestSeeds and replySeeds join
 * these into exchanges, several requests or one operation byte plus reply per seed.
 */
#pragma once
// What the fuzz targets share: seeds that are whole, sound exchanges of
// the decoder's protocol, which the fuzzer then bends.

#include "DecoderProtocol.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QtEndian>

#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

// Each fuzz target gives its seeds.
QList<QByteArray> fuzzSeeds();

namespace FuzzTarget {

// One end of the exchange played from the input: sends it all, ends its
// side, then reads whatever comes back until the other end lets go.
inline std::thread playEnd(int fd, const uint8_t *data, size_t size)
{
    return std::thread([fd, data, size] {
        for (size_t sent = 0; sent < size;) {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a zero or negative return
            // stops sending early.
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        ::shutdown(fd, SHUT_WR);
        // Replies are read and dropped until the peer closes or an error occurs.
        char back[65536];
        while (::read(fd, back, sizeof back) > 0) {
        }
    });
}

inline QByteArray picture(const char *format, int width = 24, int height = 16)
{
    // With the default 24 by 16, red reaches 230 and green 225, so both stay within 0 to 255; blue
    // is kept in range by the modulo.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 15, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // If no writer exists for the format, the write fails and bytes stays empty.
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

template<typename Head>
QByteArray bytesOf(const Head &head)
{
    // Copies the head's raw bytes in host layout, padding included.
    return QByteArray(reinterpret_cast<const char *>(&head), sizeof head);
}

inline QByteArray request(DecoderProtocol::Operation operation, const QByteArray &bytes, quint32 flags = 0)
{
    DecoderProtocol::RequestHead head;
    head.operation = operation;
    head.flags = flags;
    head.scaleDenominator = 2;
    head.part[0] = 2;
    head.part[1] = 2;
    // DecodeToFit reads part[2] and part[3] as the box to fit, here 16 by 8; other operations see
    // the rectangle 2, 2, 8, 8.
    head.part[2] = operation == DecoderProtocol::DecodeToFit ? 16 : 8;
    head.part[3] = 8;
    head.length = quint64(bytes.size());
    return bytesOf(head) + bytes;
}

inline QByteArray toFit(const QList<QByteArray> &pictures)
{
    // Little-endian count, each picture's length, then the pictures themselves; three pictures
    // give a 16-byte prefix.
    QByteArray bytes(4, '\0');
    qToLittleEndian(quint32(pictures.size()), bytes.data());
    for (const QByteArray &p : pictures) {
        char length[4];
        qToLittleEndian(quint32(p.size()), length);
        bytes.append(length, 4);
    }
    for (const QByteArray &p : pictures)
        bytes += p;
    return bytes;
}

// Requests of every kind, for pictures of every format, one after another.
inline QList<QByteArray> requestSeeds()
{
    using namespace DecoderProtocol;
    const QByteArray jpeg = picture("jpeg");
    QList<QByteArray> seeds;
    for (const char *format : {"jpeg", "png", "bmp", "gif", "tiff", "webp"}) {
        // gif gets a fixed 13-byte literal rather than an encoded picture.
        const QByteArray bytes = format == QByteArray("gif") ? QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13)
                                                              : picture(format);
        seeds.append(request(Decode, bytes) + request(Size, bytes));
        seeds.append(request(DecodePart, bytes) + request(CheckHeader, bytes));
    }
    seeds.append(request(Decode, jpeg, kStreamed) + request(MakeThumbnail, jpeg));
    // Half a JPEG exercises a picture cut short.
    seeds.append(request(Decode, jpeg.left(jpeg.size() / 2)));
    // The third entry cannot be decoded as any picture.
    seeds.append(request(DecodeToFit, toFit({jpeg, picture("png"), QByteArray("junk")})));
    return seeds;
}

// A helper's answers: a failure, pixels, a thumbnail, pictures made to fit.
inline QList<QByteArray> replySeeds()
{
    using namespace DecoderProtocol;
    QList<QByteArray> seeds;
    ReplyHead failed;
    failed.failed = 1;
    failed.code = 53;
    const QByteArray text("图片已损坏,无法显示\n(详细信息: JPEG error #53)");
    failed.textLength = quint32(text.size());
    // Each reply seed starts with one byte naming the operation asked, then the reply head, its
    // text and its payload.
    seeds.append(QByteArray(1, char(Decode)) + bytesOf(failed) + text);
    ReplyHead pixels;
    pixels.width = 4;
    pixels.height = 3;
    // 4 by 3 pixels at 4 bytes each is 48 bytes.
    pixels.payloadLength = 4 * 3 * 4;
    seeds.append(QByteArray(1, char(Decode)) + bytesOf(pixels) + QByteArray(48, '\x7f'));
    seeds.append(QByteArray(1, char(DecodePart)) + bytesOf(pixels) + QByteArray(48, '\x10'));
    ReplyHead size;
    size.width = 640;
    size.height = 480;
    seeds.append(QByteArray(1, char(Size)) + bytesOf(size));
    const QByteArray thumbnail = picture("jpeg");
    ReplyHead made;
    made.payloadLength = quint64(thumbnail.size());
    seeds.append(QByteArray(1, char(MakeThumbnail)) + bytesOf(made) + thumbnail);
    // Width 2 and height 2, then their 16 pixel bytes, then 8 zero bytes that read as a second, 0
    // by 0 picture.
    QByteArray fit(8, '\0');
    qToLittleEndian(qint32(2), fit.data());
    qToLittleEndian(qint32(2), fit.data() + 4);
    fit += QByteArray(16, '\x33') + QByteArray(8, '\0');
    ReplyHead fitted;
    fitted.payloadLength = quint64(fit.size());
    seeds.append(QByteArray(1, char(DecodeToFit)) + bytesOf(fitted) + fit);
    return seeds;
}

} // namespace FuzzTarget
