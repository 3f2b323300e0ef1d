#pragma once
// Pictures of the formats taken besides JPEG, decoded in this process: PNG,
// WebP, TIFF, GIF (its first frame) and BMP through Qt's image readers,
// HEIC/HEIF through libheif. Only the confined decoder process calls these
// (see ConfinedDecoder.h); the program itself reaches them through
// PictureCodec, which sends the bytes there. Every picture is bounded by a
// memory budget checked from its header before any pixel is made.

#include "JpegCodec.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace OtherFormats {

// What one decode may take, all copies counted; the decoder's process holds
// no more than this beyond what it needs to run.
constexpr qint64 MemoryBudget = qint64(512) << 20;
// Bytes a pixel may cost while decoded: the reader's image, the library's
// own planes, the copy on white.
constexpr qint64 BytesPerPixel = 10;
constexpr qint64 MaxPixels = MemoryBudget / BytesPerPixel;

// The format from the first bytes alone ("png", "webp", "tiff", "gif",
// "bmp", "heic"); empty when none of them. Reads only the signature, so it
// is safe on any bytes in any process.
QByteArray formatOf(const QByteArray &data);

// A failure with its text in the program's own words (the untranslated
// source, translated by whoever shows it) and a technical detail.
class Failure : public JpegCodec::JpegError
{
public:
    Failure(int code, const QByteArray &text, const QString &detail);
    const QByteArray &text() const { return m_text; }
    const QString &detail() const { return m_detail; }

private:
    QByteArray m_text;
    QString m_detail;
};

// The code of a Failure for bytes that are no picture, or a damaged one
// (JPEG's own "not a JPEG" number, so that every caller tells it as before).
constexpr int NotAPicture = 53;

// Throws a Failure when the picture cannot be shown, from its header: not a
// picture of these formats, an implausible size, over the budget.
void checkHeader(const QByteArray &data);
// The size as shown (upright); empty when it is no picture.
QSize uprightSize(const QByteArray &data);
// Decodes to RGB32, upright, a transparent picture on white; at about 1/n
// of the size for options.scaleDenominator n. Throws a Failure.
QImage decode(const QByteArray &data, const JpegCodec::DecodeOptions &options);

} // namespace OtherFormats
