/*
 * Reads and carries over a photo's EXIF facts with libexif. exifOf parses the start of a file, and
 * entryText turns one tag into plain one-line text; photoFacts builds the time taken and the
 * camera from these. withExifOf copies the original's EXIF into newly encoded JPEG data as an APP1
 * segment right after the start marker. Before that, it uses setNumber to rewrite orientation and
 * pixel dimensions so that they describe the new pixels.
 */
#include "PhotoFacts.h"

#include <QRegularExpression>

#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The EXIF block is near the start of the file, inside 64 KB.
constexpr qsizetype kLookedAt = 256 * 1024;

// A missing entry gives an empty string. The value is written into a zeroed 256-byte buffer, so
// what comes back is limited to that buffer.
QString entryText(ExifData *data, ExifIfd ifd, ExifTag tag)
{
    ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (!entry)
        return QString();
    char text[256] = {};
    exif_entry_get_value(entry, text, sizeof text);
    // Cameras pad with blanks and NULs; nothing else is shown.
    return QString::fromUtf8(text).simplified().remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")));
}

using ExifPointer = std::unique_ptr<ExifData, decltype(&exif_data_unref)>;

ExifPointer exifOf(const QByteArray &file)
{
    // Only the first kLookedAt bytes (256 KB) are handed to libexif, so a long file costs no more
    // to parse.
    const qsizetype size = std::min(file.size(), kLookedAt);
    return ExifPointer(exif_data_new_from_data(reinterpret_cast<const unsigned char *>(file.constData()), unsigned(size)),
                       &exif_data_unref);
}

// Sets a SHORT or LONG entry that is there.
void setNumber(ExifData *data, ExifIfd ifd, ExifTag tag, quint32 value)
{
    ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], tag);
    // An entry is only changed, never created, and only when it has one component. A value over
    // 65,535 leaves a SHORT entry as it was, and the bytes follow the block's own byte order.
    if (!entry || !entry->data || entry->components != 1)
        return;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2 && value <= 0xffff)
        exif_set_short(entry->data, order, ExifShort(value));
    else if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4)
        exif_set_long(entry->data, order, ExifLong(value));
}

} // namespace

QByteArray withExifOf(const QByteArray &encoded, const QByteArray &original, const QSize &size)
{
    const ExifPointer data = exifOf(original);
    // An original without EXIF, or encoded data not starting with the JPEG start marker FF D8,
    // gives the encoded data back unchanged.
    if (!data || encoded.size() < 2 || quint8(encoded.at(0)) != 0xff || quint8(encoded.at(1)) != 0xd8)
        return encoded;
    // Orientation 1 tells readers not to turn the new pixels again; the pixel dimensions become
    // the new size.
    setNumber(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION, 1);
    setNumber(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, quint32(size.width()));
    setNumber(data.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, quint32(size.height()));
    // One segment holds at most 65,533 bytes: a large thumbnail goes first.
    constexpr unsigned kSegmentBytes = 65533;
    // The first attempt keeps everything. If that block is empty or too large, data->data (the
    // thumbnail) is dropped and the block is saved again. If it is still too large, the encoded
    // data is returned without EXIF.
    for (int attempt = 0; attempt < 2; ++attempt) {
        unsigned char *saved = nullptr;
        unsigned int savedSize = 0;
        exif_data_save_data(data.get(), &saved, &savedSize);
        QByteArray block(reinterpret_cast<const char *>(saved), int(savedSize));
        // exif_data_save_data hands over a buffer that the caller frees once it is copied.
        free(saved);
        if (!block.isEmpty() && unsigned(block.size()) + 2 <= kSegmentBytes) {
            // The length field counts its own two bytes: a 10,000-byte block gives 10,002, written
            // big-endian as 27 12 after the FF E1 marker.
            const int length = int(block.size()) + 2;
            QByteArray segment("\xff\xe1", 2);
            segment.append(char(length >> 8)).append(char(length & 0xff)).append(block);
            return encoded.left(2) + segment + encoded.mid(2);
        }
        if (data->data) {
            free(data->data);
            data->data = nullptr;
            data->size = 0;
        }
    }
    return encoded;
}

PhotoFacts photoFacts(const QByteArray &file)
{
    PhotoFacts facts;
    const ExifPointer data = exifOf(file);
    if (!data)
        return facts;
    // "2024:05:01 12:34:56" as people write it, without the seconds.
    QString taken = entryText(data.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    // DateTimeOriginal is preferred, with IFD0's DateTime when it is missing.
    if (taken.isEmpty())
        taken = entryText(data.get(), EXIF_IFD_0, EXIF_TAG_DATE_TIME);
    static const QRegularExpression stamp(QStringLiteral("^(\\d{4}):(\\d{2}):(\\d{2}) (\\d{2}):(\\d{2})"));
    const QRegularExpressionMatch m = stamp.match(taken);
    // Only date, hour and minute are matched, so "2019:11:30 08:05:00" becomes "2019-11-30 08:05";
    // a year of 0000 leaves taken empty.
    if (m.hasMatch() && m.captured(1) != QLatin1String("0000"))
        facts.taken = QStringLiteral("%1-%2-%3 %4:%5").arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4),
                                                         m.captured(5));
    const QString make = entryText(data.get(), EXIF_IFD_0, EXIF_TAG_MAKE);
    // The make is used alone when there is no model. The model alone is used when the make is
    // empty or the model starts with the make's first word, ignoring case: make "MAKER Co" with
    // model "Maker Z9" gives "Maker Z9", while model "Z9" gives "MAKER Co Z9".
    const QString model = entryText(data.get(), EXIF_IFD_0, EXIF_TAG_MODEL);
    // Most models name their maker already ("Canon EOS 5D").
    if (model.isEmpty())
        facts.camera = make;
    else if (make.isEmpty() || model.startsWith(make.section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive))
        facts.camera = model;
    else
        facts.camera = make + QLatin1Char(' ') + model;
    return facts;
}
