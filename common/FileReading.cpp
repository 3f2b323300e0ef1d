#include "FileReading.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ssize_t readAt(int fd, void *into, size_t size, off_t offset)
{
    auto *bytes = static_cast<char *>(into);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

namespace {

QString tooLarge(qint64 limit)
{
    return QCoreApplication::translate("FileReading", "文件太大,超过 %1 MB,不是本程序能导入的图片")
        .arg(limit / (1024 * 1024));
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// What the file open on fd is, as a reason to refuse it; empty for a
// regular file within the limit.
QString whyNotRegular(const struct stat &info, qint64 limit)
{
    if (S_ISDIR(info.st_mode))
        return QCoreApplication::translate("FileReading", "这是文件夹,不是文件");
    if (!S_ISREG(info.st_mode))
        return QCoreApplication::translate("FileReading", "不是普通文件,而是设备、管道或套接字");
    if (qint64(info.st_size) > limit)
        return tooLarge(limit);
    return QString();
}

// The file opened for reading, its facts in *info, or -1 with error set.
// O_NONBLOCK: a pipe with no writer would otherwise keep the open waiting
// forever; it is refused by its type right after.
int openRegular(const QString &path, qint64 limit, QString *error, struct stat *info)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = systemError(errno);
        return -1;
    }
    if (::fstat(fd, info) != 0) {
        *error = systemError(errno);
        ::close(fd);
        return -1;
    }
    *error = whyNotRegular(*info, limit);
    if (!error->isEmpty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString whyNotRegularFile(const QString &path, qint64 maxBytes)
{
    QString error;
    struct stat info = {};
    const int fd = openRegular(path, maxBytes, &error, &info);
    if (fd >= 0)
        ::close(fd);
    return error;
}

RegularFile readRegularFile(const QString &path, qint64 maxBytes, const std::atomic<bool> *stop, qint64 wholeLimit)
{
    RegularFile file;
    struct stat info = {};
    const int fd = openRegular(path, wholeLimit, &file.error, &info);
    if (fd < 0)
        return file;
    const qint64 wanted = qMin(maxBytes, qint64(info.st_size));
    // One more byte than the limit shows a file that grew past it.
    const qint64 room = maxBytes <= wholeLimit ? maxBytes : wholeLimit + 1;
    file.bytes.resize(qsizetype(qMax<qint64>(0, wanted)));
    constexpr qint64 kChunk = 4 * 1024 * 1024;
    qint64 done = 0;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            file.stopped = true;
            file.bytes.clear();
            break;
        }
        if (done == file.bytes.size()) {
            // The file may hold more than it said when it was opened.
            if (done >= room)
                break;
            file.bytes.resize(qsizetype(qMin(room, done + kChunk)));
        }
        const qint64 want = qMin(kChunk, qint64(file.bytes.size()) - done);
        const ssize_t n = readAt(fd, file.bytes.data() + done, size_t(want), off_t(done));
        if (n < 0) {
            file.error = systemError(errno);
            file.bytes.clear();
            break;
        }
        done += n;
        if (n < want) {
            file.bytes.truncate(qsizetype(done));
            break;
        }
    }
    ::close(fd);
    if (file.error.isEmpty() && !file.stopped && qint64(file.bytes.size()) > wholeLimit) {
        file.error = tooLarge(wholeLimit);
        file.bytes.clear();
    }
    return file;
}
