#pragma once
// What the program and a decoder helper (ConfinedDecoder) say to each other
// over their socket, one exchange at a time: a RequestHead and the
// picture's bytes (for DecodeToFit: a count, each one's length, then their
// bytes, all little-endian); then a ReplyHead, a text (what went wrong, in
// the program's language) and a payload (RGB32 pixels, a thumbnail's
// JPEG bytes, or for DecodeToFit each picture's width, height and pixels).
// Both ends run on the same machine: the heads are sent as they lie in
// memory.

#include <QtGlobal>

namespace DecoderProtocol {

constexpr quint32 kMagic = 0x51444543; // "QDEC"
enum Operation : quint32 { CheckHeader = 1, Size = 2, Decode = 3, DecodePart = 4, MakeThumbnail = 5, DecodeToFit = 6 };

// The bytes are sent as they arrive, and decoded as they come in.
constexpr quint32 kStreamed = 1;
// The program shows its texts in English.
constexpr quint32 kEnglish = 2;
// The picture came from a file cut short (JpegCodec::isFromDamagedFile).
constexpr quint32 kDamaged = 1;

struct RequestHead
{
    quint32 magic = kMagic;
    quint32 operation = 0;
    quint32 flags = 0;
    qint32 scaleDenominator = 1;
    qint32 blockAverages = 0;
    qint32 eighths = 8;
    qint32 part[4] = {0, 0, 0, 0};
    quint64 length = 0;
};

struct ReplyHead
{
    quint32 magic = kMagic;
    qint32 failed = 0;
    qint32 code = 0;
    qint32 width = 0;
    qint32 height = 0;
    quint32 flags = 0;
    quint32 textLength = 0;
    quint32 reserved = 0;
    quint64 payloadLength = 0;
};

} // namespace DecoderProtocol
