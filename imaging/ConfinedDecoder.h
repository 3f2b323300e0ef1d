#pragma once
// Pictures are decoded in helper processes (quilbo-decoder), never in the
// program's own (only a JPEG's header is read there): a picture made to crash or
// exhaust its decoder takes down only its helper. Each helper is confined
// (seccomp: it can read and write the socket it was given and nothing else,
// open no file, start no program), holds at most OtherFormats::MemoryBudget
// beyond what it needs to run, and is killed when one decode takes longer
// than TimeBudgetMs. The bytes go to it through a socket and the pixels come
// back the same way; neither the album store nor any key ever enters it.
// A few helpers are kept running between decodes, so that a picture costs
// no process start.

#include "JpegCodec.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class StreamedBytes;

namespace ConfinedDecoder {

constexpr int TimeBudgetMs = 10'000;
// A decoder that could not be started (its program missing or broken): the
// picture is not decoded at all rather than decoded unconfined.
constexpr int Unavailable = -5;

// As OtherFormats, in a helper. Each throws a JpegCodec::JpegError (a
// helper out of time or memory, or one that died, as a damaged or too large
// picture, naming the cause); options.cancel stops a decode within a tenth
// of a second, its helper killed.
void checkHeader(const QByteArray &data);
QSize uprightSize(const QByteArray &data);
QImage decode(const QByteArray &data, const JpegCodec::DecodeOptions &options = JpegCodec::DecodeOptions());
// The same from bytes still arriving: sent, and decoded, as they come in.
QImage decode(const StreamedBytes &data, const JpegCodec::DecodeOptions &options = JpegCodec::DecodeOptions());
// See PictureCodec::decodePart.
QImage decodePart(const QByteArray &data, const QRect &part, int eighths,
                  const JpegCodec::DecodeOptions &options = JpegCodec::DecodeOptions());
// Small pictures (the thumbnails kept in a store) decoded to fit in box,
// all in one exchange with a helper: a null image for each that could not
// be decoded. Throws only when no helper could decode any.
QList<QImage> decodeToFit(const QList<QByteArray> &pictures, const QSize &box);
// A thumbnail (see Thumbnail::make) made in a helper.
QByteArray thumbnail(const QByteArray &data, const std::atomic_bool *cancel = nullptr);

// The time one decode may take (TimeBudgetMs unless a test sets less).
void setTimeBudgetForTests(int milliseconds);
// The next request goes over fd (a test's end of a socket, standing for a
// helper) rather than to a helper; fd is closed after it.
void useSocketForTests(int fd);

// Starts a helper ahead of the first picture.
void warmUp();

// The helper's program: ../lib/quilbo2009/quilbo-decoder from the running
// program's folder, unless set (tests); the helpers kept are ended when it
// is set.
QString programPath();
void setProgramPath(const QString &path);

// The heap a helper keeps between pictures once idle.
constexpr size_t KeptHeapBytes = size_t(16) << 20;

// In the helper itself: serves the requests that arrive on fd until it is
// closed; the exit status. Before each, useEnglish says whether the program
// shows its texts in English (else in Chinese), for the failures told.
int serve(int fd, const std::function<void(bool english)> &useEnglish);
// Whether this process is a helper (decodes in process).
bool isHelper();
void becomeHelper();

} // namespace ConfinedDecoder
