#pragma once
// Reading files: a file's bytes at an offset, whatever the system hands back
// in one call; and a picture file read whole, only when it is a regular file
// and not larger than a picture can be.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <cstddef>

// Reads size bytes of fd at offset into into, or as many as there are up to
// the end of the file; the count read, or -1 on an error (errno says which).
ssize_t readAt(int fd, void *into, size_t size, off_t offset);

// The most a picture file may hold: a larger one is no picture the program
// takes, and reading it would only fill the memory.
constexpr qint64 kMaxPictureFileBytes = qint64(512) * 1024 * 1024;

struct RegularFile
{
    QByteArray bytes;
    // Why the file was not read, in the user's language; empty when it was.
    QString error;
    // Read no further because stop was set.
    bool stopped = false;
};

// Why path cannot be read as a picture file (it is, or links to, a device,
// a pipe, a socket or a folder; it is larger than maxBytes; it cannot be
// opened), in the user's language; empty when it can. Opening never waits:
// a pipe with no writer is refused at once.
QString whyNotRegularFile(const QString &path, qint64 maxBytes = kMaxPictureFileBytes);

// Reads the first maxBytes of path (all of it when it holds fewer) when it
// is a regular file or a link to one, a few megabytes at a time; stop, when
// given and set, ends the reading between two of them. A file larger than
// wholeLimit (or one that grows past it while read) is refused.
RegularFile readRegularFile(const QString &path, qint64 maxBytes = kMaxPictureFileBytes,
                            const std::atomic<bool> *stop = nullptr, qint64 wholeLimit = kMaxPictureFileBytes);
