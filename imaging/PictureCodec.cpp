/*
 * Routes each picture to a decoder by its first bytes: data starting FF D8 FF, and data that
 * OtherFormats names no format for, goes to JpegCodec, and the rest goes to OtherFormats. Outside
 * the confined helper process, every decode, every partial decode of JPEG data and the header and
 * size checks of other formats are handed to ConfinedDecoder. Inside the helper, the decoders are
 * called directly. JPEG header checks and upright sizes are always read in this process. Formats
 * without partial decoding are decoded whole and then cut and scaled by partOf.
 */
#include "PictureCodec.h"
#include <QCoreApplication>

#include "ConfinedDecoder.h"
#include "OtherFormats.h"
#include "StreamedBytes.h"

namespace PictureCodec {

namespace {

// Pictures are decoded in a confined helper, unless this is it; a JPEG's
// header alone is read here.
bool here() { return ConfinedDecoder::isHelper(); }

} // namespace

bool isJpeg(const QByteArray &data)
{
    // Fewer than three bytes is never JPEG.
    return data.size() >= 3 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8 && uchar(data[2]) == 0xFF;
}

QByteArray otherFormat(const QByteArray &data)
{
    // Empty both for JPEG data and for bytes that no other reader recognises, so callers treat
    // both alike.
    return isJpeg(data) ? QByteArray() : OtherFormats::formatOf(data);
}

void checkHeader(const QByteArray &data, qint64 fileSize)
{
    // Empty data, JPEG data and unrecognised formats all get JPEG's header check, so its error is
    // the one that describes them.
    if (data.isEmpty() || isJpeg(data) || otherFormat(data).isEmpty()) {
        JpegCodec::checkHeader(data, fileSize);
        return;
    }
    if (here())
        OtherFormats::checkHeader(data);
    else
        ConfinedDecoder::checkHeader(data);
}

QSize uprightSize(const QByteArray &data)
{
    if (isJpeg(data) || otherFormat(data).isEmpty())
        return JpegCodec::uprightSize(data);
    return here() ? OtherFormats::uprightSize(data) : ConfinedDecoder::uprightSize(data);
}

QImage decode(const QByteArray &data, const DecodeOptions &options)
{
    if (!here())
        return ConfinedDecoder::decode(data, options);
    if (isJpeg(data) || otherFormat(data).isEmpty())
        return JpegCodec::decode(data, options);
    return OtherFormats::decode(data, options);
}

QImage decode(const StreamedBytes &data, const DecodeOptions &options)
{
    if (!here())
        return ConfinedDecoder::decode(data, options);
    // The first bytes tell the format.
    qsizetype have = 0;
    // Waits for up to 16 bytes, or the whole file if it is shorter, at most one second per wait; a
    // timeout returns the same count and the loop waits again.
    while (have < qMin<qsizetype>(16, data.size())) {
        const qsizetype now = data.waitBeyond(have, 1000);
        if (now < 0)
            break; // the JPEG decoder tells what is wrong
        have = now;
    }
    // A count of zero means nothing arrived: either the data is empty or it failed before its
    // first byte.
    if (have <= 0 || isJpeg(QByteArray::fromRawData(data.data(), have)))
        return JpegCodec::decode(data, options);
    // Other formats are decoded only whole, so every byte is awaited, and cancellation is checked
    // at least once a second between waits.
    while (have >= 0 && have < data.size()) {
        if (options.cancel && options.cancel->load())
            throw DecodeError(JpegCodec::Cancelled, "the decode was cancelled");
        have = data.waitBeyond(have, 1000);
    }
    // A negative count means the writer called fail(), so the rest will never come.
    if (have < 0)
        throw OtherFormats::Failure(OtherFormats::NotAPicture,
                                    QT_TRANSLATE_NOOP("PictureCodec", "图片数据读取失败,无法显示"),
                                    QStringLiteral("the bytes did not arrive"));
    // Whole bytes: a format of no reader here is told as JPEG's decoder
    // tells it.
    const QByteArray whole = QByteArray::fromRawData(data.data(), data.size());
    // This is the QByteArray overload; since here() already holds, it routes the bytes by format.
    return PictureCodec::decode(whole, options);
}

bool decodesParts(const QByteArray &data) { return isJpeg(data) || otherFormat(data).isEmpty(); }

QImage decodePart(const QByteArray &data, const QRect &part, int eighths, const DecodeOptions &options)
{
    if (decodesParts(data))
        return here() ? JpegCodec::decodePart(data, part, eighths, options)
                      : ConfinedDecoder::decodePart(data, part, eighths, options);
    // The whole picture is decoded, possibly in the helper, and then the part is cut out of it
    // here.
    return partOf(PictureCodec::decode(data, options), part, eighths);
}

QImage partOf(const QImage &whole, const QRect &part, int eighths)
{
    // A part reaching outside the picture is clipped to it; a part wholly outside gives a null
    // image.
    const QRect inside = part.intersected(whole.rect());
    if (inside.isEmpty())
        return QImage();
    const QImage cut = whole.copy(inside);
    // Eight or more eighths means full size, never enlarged.
    if (eighths >= 8)
        return cut;
    // Rounded up: a cut 100 pixels wide at 3 eighths gives (300 + 7) / 8 = 38.
    const QSize scaled((cut.width() * eighths + 7) / 8, (cut.height() * eighths + 7) / 8);
    // At least 1×1, so 0 eighths still gives (0 + 7) / 8 = 0, raised to 1.
    return cut.scaled(scaled.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace PictureCodec
