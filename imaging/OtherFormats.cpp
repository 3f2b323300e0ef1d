/*
 * Decodes and checks the pictures that are not JPEG. The first bytes pick the path: HEIC/HEIF goes
 * through a libheif context and its primary image handle, and everything else goes through one of
 * Qt's readers, limited to the listed formats. Each path measures the picture and passes it
 * through checkSize before decoding. It then decodes, scales by the options' denominator with
 * sizes rounded up, and flattens any transparency onto white in RGB32. Every refusal is a Failure
 * thrown by fail, and a raised cancel flag is only seen once decoding has finished.
 */
#include "OtherFormats.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>

#include <libheif/heif.h>

#include <memory>

namespace OtherFormats {

// The shown message is the translated text followed by the detail, while text and detail are also
// kept apart, so the untranslated source can travel on and be translated wherever it is shown.
Failure::Failure(int code, const QByteArray &text, const QString &detail)
    : JpegCodec::JpegError(code, QCoreApplication::translate("PictureCodec", "%1\n(详细信息: %2)")
                                     .arg(QCoreApplication::translate("PictureCodec", text.constData()), detail)
                                     .toStdString()),
      m_text(text), m_detail(detail)
{}

namespace {

// The formats Qt's readers take here, as they name them.
const QByteArrayList kReaderFormats = {"png", "webp", "tiff", "gif", "bmp"};

// Marked noreturn so callers can throw from any branch without a return after it.
[[noreturn]] void fail(int code, const char *text, const QString &detail)
{
    throw Failure(code, QByteArray(text), detail);
}

// HEIC/HEIF, read with libheif: its brands, as its 'ftyp' box names them.
bool isHeif(const QByteArray &data)
{
    // Only the box type at bytes 4 to 7 and the major brand at bytes 8 to 11 are compared; brands
    // listed later in the box are not looked at.
    static const QByteArrayList brands = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
    return data.size() >= 12 && data.mid(4, 4) == "ftyp" && brands.contains(data.mid(8, 4));
}

// Reads the bytes in place without a copy, so the QByteArray must outlive the object. When the
// context cannot be made, the read fails or no primary image is found, handle stays null and
// size() is empty. handle, declared after context, is released before the context it came from.
struct HeifFile
{
    explicit HeifFile(const QByteArray &data) : context(heif_context_alloc(), heif_context_free)
    {
        if (!context)
            return;
        const heif_error read = heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                                           size_t(data.size()), nullptr);
        heif_image_handle *primary = nullptr;
        if (read.code == heif_error_Ok && heif_context_get_primary_image_handle(context.get(), &primary).code == heif_error_Ok)
            handle.reset(primary);
        else
            error = QString::fromUtf8(read.message);
    }
    // Its size as shown, its turns applied.
    QSize size() const
    {
        return handle ? QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()))
                      : QSize();
    }
    std::unique_ptr<heif_context, void (*)(heif_context *)> context;
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle *)> handle{nullptr, heif_image_handle_release};
    QString error;
};

// The picture's size checked against the decoder's limits.
void checkSize(const QSize &size, const QString &detail)
{
    // An empty or invalid size counts as damaged. A picture is too large when its pixels exceed
    // MaxPixels (the 512 MB budget over 10 bytes a pixel, about 53.7 million) or either side
    // exceeds JpegCodec::MaxSide; then the size replaces the reader's message as the detail.
    if (!size.isValid() || size.isEmpty())
        fail(NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片已损坏,无法显示"), detail);
    if (qint64(size.width()) * size.height() > MaxPixels || size.width() > JpegCodec::MaxSide
        || size.height() > JpegCodec::MaxSide)
        fail(NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片太大,无法显示"),
             QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
}

// Transparent parts show as the viewer's white page.
QImage onWhite(const QImage &image)
{
    // Pictures without alpha are only converted; the others are painted over a white-filled RGB32
    // image, so a half-transparent pixel ends up blended with white.
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

QImage decodeHeif(const QByteArray &data, const JpegCodec::DecodeOptions &options)
{
    const HeifFile file(data);
    // The size comes from the handle and is checked before heif_decode_image, so a picture over
    // the limits allocates no pixels.
    checkSize(file.size(), file.error);
    heif_image *decoded = nullptr;
    const heif_error error = heif_decode_image(file.handle.get(), &decoded, heif_colorspace_RGB,
                                               heif_chroma_interleaved_RGBA, nullptr);
    // Owns the decoded image whatever the outcome, so it is released also when fail throws below.
    const std::unique_ptr<heif_image, void (*)(const heif_image *)> image(decoded, heif_image_release);
    if (error.code != heif_error_Ok || !image)
        fail(NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片已损坏,无法显示"),
             QString::fromUtf8(error.message));
    // The flag is only read after libheif has decoded the whole picture, so a cancel still waits
    // for that decode.
    if (options.cancel && options.cancel->load())
        throw JpegCodec::JpegError(JpegCodec::Cancelled, "the decode was cancelled");
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0)
        fail(NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片已损坏,无法显示"),
             QStringLiteral("no pixels"));
    // The QImage borrows libheif's plane without copying. Since RGBA8888 has an alpha channel,
    // onWhite always paints it into a new image, which stays valid after the heif image is
    // released at return.
    QImage shown = onWhite(QImage(pixels, width, height, stride, QImage::Format_RGBA8888));
    if (options.scaleDenominator > 1) {
        const int d = options.scaleDenominator;
        // Each side is rounded up, so none reaches zero: 1001 x 750 at 1/4 gives 251 x 188.
        shown = shown.scaled((width + d - 1) / d, (height + d - 1) / d, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return shown;
}

// A reader on the bytes, limited as the JPEG decoder is.
struct Reader
{
    // The buffer reads the caller's bytes in place, so data must outlive the Reader. The
    // allocation limit is the budget in megabytes (512), and auto-transform makes read() return
    // the picture upright. reader is declared after buffer, so it is destroyed first.
    explicit Reader(const QByteArray &data) : buffer(const_cast<QByteArray *>(&data))
    {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setAutoTransform(true);
        reader.setAllocationLimit(int(MemoryBudget >> 20));
    }
    QBuffer buffer;
    QImageReader reader;
};

// Swaps width and height when the transformation includes a quarter turn, so a 4000 x 3000 picture
// stored on its side reports 3000 x 4000.
QSize uprightOf(QImageReader &reader)
{
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

QImage decodeOther(const QByteArray &data, const JpegCodec::DecodeOptions &options)
{
    if (isHeif(data))
        return decodeHeif(data, options);
    Reader r(data);
    const QByteArray format = r.reader.format();
    // Only the listed formats go on, so a reader for any other format Qt may have is never used
    // here.
    if (!kReaderFormats.contains(format))
        fail(NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "这不是本程序能显示的图片"),
             QStringLiteral("unknown format"));
    const QSize size = r.reader.size();
    checkSize(size, r.reader.errorString());
    // The scaled size must be set before read() so the reader produces the smaller image; it is
    // rounded up as for HEIF.
    if (options.scaleDenominator > 1 && size.isValid()) {
        const int d = options.scaleDenominator;
        r.reader.setScaledSize(QSize((size.width() + d - 1) / d, (size.height() + d - 1) / d));
    }
    const QImage image = r.reader.read();
    if (image.isNull())
        fail(NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片已损坏,无法显示"), r.reader.errorString());
    // As for HEIF, cancelling is only noticed after the whole read.
    if (options.cancel && options.cancel->load())
        throw JpegCodec::JpegError(JpegCodec::Cancelled, "the decode was cancelled");
    return onWhite(image);
}

} // namespace

// Looks at signatures only. The TIFF signatures are built with QByteArrayLiteral because they
// contain a NUL byte, where a plain string argument would stop. WebP also needs its form type at
// bytes 8 to 11, and BMP needs at least 26 bytes after its two letters match.
QByteArray formatOf(const QByteArray &data)
{
    if (isHeif(data))
        return QByteArrayLiteral("heic");
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    if (data.startsWith(QByteArrayLiteral("II*\0")) || data.startsWith(QByteArrayLiteral("MM\0*")))
        return QByteArrayLiteral("tiff");
    if (data.size() >= 26 && data.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    return QByteArray();
}

// Refuses from the header alone, as decode would, without reading pixels. Unlike decodeOther, it
// checks the upright size, which has the same pixel count and sides.
void checkHeader(const QByteArray &data)
{
    if (isHeif(data)) {
        const HeifFile file(data);
        checkSize(file.size(), file.error);
        return;
    }
    Reader r(data);
    if (!kReaderFormats.contains(r.reader.format()))
        fail(NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "这不是本程序能显示的图片"), QStringLiteral("unknown format"));
    checkSize(uprightOf(r.reader), r.reader.errorString());
}

// No limits are checked here; the size is empty when libheif finds no primary image or the reader
// cannot tell it.
QSize uprightSize(const QByteArray &data)
{
    if (isHeif(data))
        return HeifFile(data).size();
    Reader r(data);
    return uprightOf(r.reader);
}

// All formats share the one path in decodeOther, including HEIF.
QImage decode(const QByteArray &data, const JpegCodec::DecodeOptions &options) { return decodeOther(data, options); }

} // namespace OtherFormats
