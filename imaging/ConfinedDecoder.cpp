#include "ConfinedDecoder.h"

#include "DecoderProtocol.h"

#include "OtherFormats.h"
#include "PictureCodec.h"
#include "StreamedBytes.h"
#include "Thumbnail.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ConfinedDecoder {

namespace {

using namespace DecoderProtocol;

// The most a helper may say about a failure.
constexpr quint32 kMaxText = 1024;
// The largest picture file sent, and the largest thumbnail taken back.
constexpr quint64 kMaxRequest = quint64(512) << 20;
constexpr quint64 kMaxThumbnail = quint64(4) << 20;
// The most small pictures decoded in one exchange, and their largest side.
constexpr int kMaxToFit = 256;
constexpr int kMaxFitSide = 1024;

std::atomic<bool> helper{false};
std::atomic<int> timeBudget{TimeBudgetMs};

std::mutex pathGuard;
QString pathSet;

// ------------------------------------------------------------ the helper

// Reads or writes all of size bytes, whatever the system does in one call;
// false once the other end is gone.
template<typename Byte, typename Call>
bool transferAll(Byte *p, size_t size, Call call)
{
    while (size > 0) {
        const ssize_t n = call(p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool readAll(int fd, void *into, size_t size)
{
    return transferAll(static_cast<char *>(into), size, [fd](char *p, size_t n) { return ::read(fd, p, n); });
}

bool writeAll(int fd, const void *from, size_t size)
{
    return transferAll(static_cast<const char *>(from), size,
                       [fd](const char *p, size_t n) { return ::write(fd, p, n); });
}

// Each decode gets ten seconds of processor time more than the helper has
// used: one that loops is ended by the system even if nobody waits for it.
void boundProcessorTime()
{
    rusage used = {};
    if (::getrusage(RUSAGE_SELF, &used) != 0)
        return;
    const rlim_t seconds = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + TimeBudgetMs / 1000 + 1;
    const rlimit limit = {seconds, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CPU, &limit);
}

bool reply(int fd, ReplyHead head, const QByteArray &text, const char *payload)
{
    head.textLength = quint32(text.size());
    return writeAll(fd, &head, sizeof head) && writeAll(fd, text.constData(), size_t(text.size()))
           && writeAll(fd, payload, size_t(head.payloadLength));
}

// ------------------------------------------------------------ the program

[[noreturn]] void fail(int code, const char *text, const QString &detail)
{
    throw OtherFormats::Failure(code, QByteArray(text), detail);
}

// What a helper says of a failure, shown to the user: printable lines,
// and not long.
QString printable(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes).left(400);
    for (QChar &c : text)
        if ((c.category() == QChar::Other_Control && c != QLatin1Char('\n')) || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    return text;
}

struct Helper
{
    pid_t pid = -1;
    int fd = -1;
    // Taken from those kept running, rather than started for this decode.
    bool kept = false;
};

// What ended a helper, for the user's detail.
QString endOf(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("the decoder was stopped by signal %1").arg(WTERMSIG(status));
    if (WIFEXITED(status))
        return QStringLiteral("the decoder ended with status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("the decoder ended");
}

// The helpers started and kept. Never destroyed (see pool()): the helpers
// end with the program, at the end of their input.
class Pool
{
public:
    Helper take()
    {
        {
            std::lock_guard lock(m_guard);
            if (m_socketForTests >= 0)
                return Helper{-1, std::exchange(m_socketForTests, -1), false};
            if (!m_idle.empty()) {
                Helper h = m_idle.back();
                m_idle.pop_back();
                h.kept = true;
                return h;
            }
        }
        return start();
    }

    void give(Helper h)
    {
        std::lock_guard lock(m_guard);
        if (h.pid < 0) {
            ::close(h.fd);
            return;
        }
        if (m_idle.size() < kKept) {
            m_idle.push_back(h);
            return;
        }
        ::close(h.fd);
        int status = 0;
        ::waitpid(h.pid, &status, 0);
    }

    // Ends a helper that failed, and says how it ended.
    static int end(const Helper &h)
    {
        ::close(h.fd);
        if (h.pid < 0)
            return 0;
        ::kill(h.pid, SIGKILL);
        int status = 0;
        while (::waitpid(h.pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }

    // Ends the helpers kept.
    void clear()
    {
        std::lock_guard lock(m_guard);
        for (const Helper &h : m_idle)
            end(h);
        m_idle.clear();
    }

    void warmUp()
    {
        Helper h;
        try {
            h = start();
        } catch (const std::exception &) {
            return; // told at the first picture
        }
        give(h);
    }

    void useSocketForTests(int fd)
    {
        std::lock_guard lock(m_guard);
        m_socketForTests = fd;
    }

private:
    // As many as decode at once in the usual case: the viewer's picture and
    // its neighbours, the thumbnails. Each gives its memory back once idle.
    static constexpr size_t kKept = 3;

    static Helper start()
    {
        const QString path = programPath();
        const QByteArray program = QFile::encodeName(path);
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            fail(Unavailable, QT_TRANSLATE_NOOP("PictureCodec", "无法启动图片解码程序"),
                 QString::fromLocal8Bit(std::strerror(errno)));
        // A picture's pixels in fewer, larger pieces.
        const int buffer = 4 << 20;
        for (const int fd : pair) {
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        }
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, pair[1], 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigfillset(&defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // Nothing of the program's environment but where Qt's readers are.
        std::vector<QByteArray> variables;
        for (const char *name : {"QT_PLUGIN_PATH", "LD_LIBRARY_PATH"})
            if (const char *value = std::getenv(name))
                variables.push_back(QByteArray(name) + '=' + value);
        std::vector<char *> environment;
        for (QByteArray &v : variables)
            environment.push_back(v.data());
        environment.push_back(nullptr);
        char *arguments[] = {const_cast<char *>(program.constData()), nullptr};
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, program.constData(), &files, &attributes, arguments, environment.data());
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        ::close(pair[1]);
        if (error != 0) {
            ::close(pair[0]);
            fail(Unavailable, QT_TRANSLATE_NOOP("PictureCodec", "无法启动图片解码程序"),
                 QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
        }
        return Helper{pid, pair[0], false};
    }

    std::mutex m_guard;
    std::vector<Helper> m_idle;
    int m_socketForTests = -1;
};

Pool &pool()
{
    // Never destroyed: a helper's answer may still be awaited on another
    // thread (drainThenKeep) while the program ends; the helpers end with
    // it, at the end of their input.
    static Pool *instance = new Pool;
    return *instance;
}

// Large pictures come back into memory that earlier ones took: fresh
// memory costs more to touch the first time than the pixels cost to
// receive (a 12-megapixel picture's 48 MB: 130 ms against 5 ms on a small
// virtual machine). A few such buffers are kept once their pictures are
// gone.
class PixelBuffers
{
public:
    static constexpr size_t kSmallest = size_t(4) << 20;

    QImage image(int width, int height)
    {
        const size_t size = size_t(width) * size_t(height) * 4;
        if (size < kSmallest)
            return QImage(width, height, QImage::Format_RGB32);
        void *buffer = take(size);
        if (!buffer)
            return QImage();
        auto *held = new Held{this, buffer, size};
        return QImage(static_cast<uchar *>(buffer), width, height, qsizetype(width) * 4, QImage::Format_RGB32,
                      &PixelBuffers::release, held);
    }

private:
    struct Held
    {
        PixelBuffers *owner;
        void *buffer;
        size_t size;
    };
    // At most this much is kept unused.
    static constexpr size_t kKeptBytes = size_t(160) << 20;

    static void release(void *info)
    {
        auto *held = static_cast<Held *>(info);
        held->owner->give(held->buffer, held->size);
        delete held;
    }

    void *take(size_t size)
    {
        {
            std::lock_guard lock(m_guard);
            // The smallest kept that holds it, if not more than twice as large.
            auto best = m_kept.end();
            for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
                if (it->second >= size && it->second <= size * 2 && (best == m_kept.end() || it->second < best->second))
                    best = it;
            if (best != m_kept.end()) {
                void *buffer = best->first;
                m_keptBytes -= best->second;
                m_kept.erase(best);
                return buffer;
            }
        }
        return std::malloc(size);
    }

    void give(void *buffer, size_t size)
    {
        std::lock_guard lock(m_guard);
        // The oldest make room for the newest.
        while (!m_kept.empty() && m_keptBytes + size > kKeptBytes) {
            std::free(m_kept.front().first);
            m_keptBytes -= m_kept.front().second;
            m_kept.erase(m_kept.begin());
        }
        if (size > kKeptBytes) {
            std::free(buffer);
            return;
        }
        m_kept.push_back({buffer, size});
        m_keptBytes += size;
    }

    std::mutex m_guard;
    std::vector<std::pair<void *, size_t>> m_kept;
    size_t m_keptBytes = 0;
};

PixelBuffers &pixelBuffers()
{
    static PixelBuffers *buffers = new PixelBuffers; // outlives every picture
    return *buffers;
}

enum class Io { Done, Ended, OutOfTime, Cancelled, BytesLost };

// Waits for the helper's socket, a tenth of a second at a time, until the
// decode's time is up or it is cancelled.
class Exchange
{
public:
    Exchange(int fd, const std::atomic_bool *cancel, int budgetMs = timeBudget)
        : m_fd(fd), m_cancel(cancel), m_budgetMs(budgetMs)
    {
        m_clock.start();
    }

    Io send(const void *from, size_t size)
    {
        return transfer(static_cast<const char *>(from), size, POLLOUT, [this](const char *p, size_t n) {
            return ::send(m_fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        });
    }

    Io receive(void *into, size_t size)
    {
        return transfer(static_cast<char *>(into), size, POLLIN, [this](char *p, size_t n) {
            const ssize_t got = ::recv(m_fd, p, n, MSG_DONTWAIT);
            m_received = m_received || got > 0;
            return got;
        });
    }

    bool receivedAny() const { return m_received; }
    // The decode's time counts from here (once a picture still arriving is
    // all sent).
    void restartClock() { m_clock.restart(); }
    // Out of time or cancelled, without waiting.
    Io check() const
    {
        if (m_cancel && m_cancel->load())
            return Io::Cancelled;
        return m_clock.elapsed() >= m_budgetMs ? Io::OutOfTime : Io::Done;
    }

private:
    // As transferAll, each piece once the socket is ready for it.
    template<typename Byte, typename Call>
    Io transfer(Byte *p, size_t size, short event, Call call)
    {
        while (size > 0) {
            const Io ready = wait(event);
            if (ready != Io::Done)
                return ready;
            const ssize_t n = call(p, size);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return Io::Ended;
            p += n;
            size -= size_t(n);
        }
        return Io::Done;
    }

    Io wait(short event)
    {
        for (;;) {
            if (m_cancel && m_cancel->load())
                return Io::Cancelled;
            const qint64 left = m_budgetMs - m_clock.elapsed();
            if (left <= 0)
                return Io::OutOfTime;
            pollfd p = {m_fd, event, 0};
            const int n = ::poll(&p, 1, int(qMin<qint64>(left, 100)));
            if (n > 0)
                return Io::Done; // an error or a hang-up shows in the call that follows
            if (n < 0 && errno != EINTR)
                return Io::Ended;
        }
    }

    const int m_fd;
    const std::atomic_bool *m_cancel;
    const int m_budgetMs;
    QElapsedTimer m_clock;
    bool m_received = false;
};

struct Answer
{
    ReplyHead head;
    QByteArray payload;
    QImage image;
};

// Whether a failed exchange may be tried again with a new helper: one kept
// from before that had ended before this request reached it.
bool worthAnotherTry(const Helper &h, const Exchange &exchange, Io io)
{
    return io == Io::Ended && h.kept && !exchange.receivedAny();
}

// The bytes of a request: whole, or still arriving.
struct Source
{
    const char *data = nullptr;
    qsizetype size = 0;
    const StreamedBytes *stream = nullptr;
};

// Sends what the source holds as it arrives.
Io sendSource(Exchange &exchange, const Source &source)
{
    if (!source.stream)
        return exchange.send(source.data, size_t(source.size));
    qsizetype sent = 0;
    while (sent < source.size) {
        const qsizetype in = source.stream->waitBeyond(sent, 20);
        if (in < 0)
            return Io::BytesLost;
        if (in > sent) {
            const Io io = exchange.send(source.stream->data() + sent, size_t(in - sent));
            if (io != Io::Done)
                return io;
            sent = in;
        } else if (const Io io = exchange.check(); io != Io::Done) {
            return io;
        }
    }
    exchange.restartClock();
    return Io::Done;
}

// A decode cancelled while its helper works: the helper's answer is
// awaited and dropped on another thread, and the helper then kept for the
// next picture rather than killed (starting a helper, and its first
// picture, cost more than a decode's remainder). One whose answer makes no
// sense, or comes too late, is ended.
void drainThenKeep(Helper h)
{
    std::thread([h] {
        Exchange exchange(h.fd, nullptr);
        ReplyHead head;
        Io io = exchange.receive(&head, sizeof head);
        const bool sound = io == Io::Done && head.magic == kMagic && head.textLength <= kMaxText
                           && head.payloadLength <= quint64(OtherFormats::MemoryBudget);
        quint64 left = sound ? head.textLength + head.payloadLength : 0;
        QByteArray scratch(qsizetype(qMin<quint64>(left, 1 << 20)), Qt::Uninitialized);
        while (sound && io == Io::Done && left > 0) {
            const size_t piece = size_t(qMin<quint64>(left, quint64(scratch.size())));
            io = exchange.receive(scratch.data(), piece);
            left -= piece;
        }
        if (sound && io == Io::Done)
            pool().give(h);
        else
            Pool::end(h);
    }).detach();
}

Answer ask(RequestHead request, const Source &source, const JpegCodec::DecodeOptions &options,
           int budgetMs = timeBudget)
{
    if (quint64(source.size) > kMaxRequest)
        fail(OtherFormats::NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片太大,无法显示"),
             QStringLiteral("%1 bytes").arg(source.size));
    request.scaleDenominator = options.scaleDenominator;
    request.blockAverages = options.blockAverages ? 1 : 0;
    request.length = quint64(source.size);
    if (source.stream)
        request.flags |= kStreamed;
    // The program's texts are translated when its own are (English, the
    // one translation there is).
    static const char *const marker = QT_TRANSLATE_NOOP("PictureCodec", "图片已损坏,无法显示");
    if (QCoreApplication::translate("PictureCodec", marker) != QString::fromUtf8(marker))
        request.flags |= kEnglish;
    const bool pixels = request.operation == Decode || request.operation == DecodePart;
    const quint64 maxPayload = request.operation == DecodeToFit
                                   ? quint64(kMaxToFit) * (8 + quint64(kMaxFitSide) * kMaxFitSide * 4)
                                   : kMaxThumbnail;
    for (int attempt = 0;; ++attempt) {
        const Helper h = pool().take();
        Exchange exchange(h.fd, options.cancel, budgetMs);
        Answer answer;
        Io io = exchange.send(&request, sizeof request);
        if (io == Io::Done)
            io = sendSource(exchange, source);
        const bool sent = io == Io::Done;
        if (io == Io::Done)
            io = exchange.receive(&answer.head, sizeof answer.head);
        if (io == Io::Cancelled && sent && !exchange.receivedAny()) {
            drainThenKeep(h);
            throw JpegCodec::JpegError(JpegCodec::Cancelled, "the decode was cancelled");
        }
        const ReplyHead &head = answer.head;
        // Nothing a helper says is sized before it is checked: a helper taken
        // over may claim gigabytes.
        bool sound = io != Io::Done || (head.magic == kMagic && head.textLength <= kMaxText);
        QByteArray text(sound && io == Io::Done ? qsizetype(head.textLength) : 0, '\0');
        if (io == Io::Done && sound) {
            io = exchange.receive(text.data(), size_t(text.size()));
        }
        if (io == Io::Done && sound && !head.failed) {
            if (pixels) {
                // The sides first: their product cannot overflow then.
                const bool sides = head.width >= 0 && head.height >= 0 && head.width <= JpegCodec::MaxSide
                                   && head.height <= JpegCodec::MaxSide;
                const qint64 count = sides ? qint64(head.width) * head.height : 0;
                sound = sides && count * 4 <= OtherFormats::MemoryBudget && head.payloadLength == quint64(count) * 4;
                if (sound && count > 0) {
                    answer.image = pixelBuffers().image(head.width, head.height);
                    sound = !answer.image.isNull() && answer.image.bytesPerLine() == qsizetype(head.width) * 4;
                    if (sound)
                        io = exchange.receive(answer.image.bits(), size_t(head.payloadLength));
                    if (head.flags & kDamaged)
                        answer.image.setText(QLatin1String(JpegCodec::DamagedTextKey), QStringLiteral("ended early"));
                }
            } else {
                sound = head.payloadLength <= maxPayload && head.width >= 0 && head.height >= 0;
                if (sound) {
                    answer.payload.resize(qsizetype(head.payloadLength));
                    io = exchange.receive(answer.payload.data(), size_t(head.payloadLength));
                }
            }
        }
        if (io == Io::Done && sound) {
            pool().give(h);
            if (head.failed)
                throw JpegCodec::JpegError(head.code == JpegCodec::Cancelled ? OtherFormats::NotAPicture : head.code,
                                           printable(text).toStdString());
            return answer;
        }
        const int status = Pool::end(h);
        if (attempt == 0 && !source.stream && worthAnotherTry(h, exchange, io))
            continue;
        switch (io) {
        case Io::Cancelled:
            throw JpegCodec::JpegError(JpegCodec::Cancelled, "the decode was cancelled");
        case Io::OutOfTime:
            fail(OtherFormats::NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片太大或已损坏,10 秒内无法显示"),
                 QStringLiteral("the decoder was stopped after %1 s").arg(timeBudget / 1000));
        case Io::BytesLost:
            fail(OtherFormats::NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片数据读取失败,无法显示"),
                 QStringLiteral("the bytes did not arrive"));
        case Io::Ended:
            fail(OtherFormats::NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片已损坏或太大,无法显示"),
                 endOf(status));
        case Io::Done:
            break;
        }
        fail(OtherFormats::NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片已损坏或太大,无法显示"),
             QStringLiteral("the decoder's answer made no sense"));
    }
}

Source whole(const QByteArray &data) { return Source{data.constData(), data.size(), nullptr}; }

RequestHead requestFor(Operation operation)
{
    RequestHead request;
    request.operation = operation;
    return request;
}

} // namespace

void checkHeader(const QByteArray &data) { ask(requestFor(CheckHeader), whole(data), JpegCodec::DecodeOptions()); }

QSize uprightSize(const QByteArray &data)
{
    try {
        const Answer answer = ask(requestFor(Size), whole(data), JpegCodec::DecodeOptions());
        return QSize(answer.head.width, answer.head.height);
    } catch (const JpegCodec::JpegError &) {
        return QSize();
    }
}

QImage decode(const QByteArray &data, const JpegCodec::DecodeOptions &options)
{
    return ask(requestFor(Decode), whole(data), options).image;
}

QImage decode(const StreamedBytes &data, const JpegCodec::DecodeOptions &options)
{
    return ask(requestFor(Decode), Source{nullptr, data.size(), &data}, options).image;
}

QImage decodePart(const QByteArray &data, const QRect &part, int eighths, const JpegCodec::DecodeOptions &options)
{
    RequestHead request = requestFor(DecodePart);
    request.part[0] = part.x();
    request.part[1] = part.y();
    request.part[2] = part.width();
    request.part[3] = part.height();
    request.eighths = eighths;
    return ask(request, whole(data), options).image;
}

QList<QImage> decodeToFit(const QList<QByteArray> &pictures, const QSize &box)
{
    const int count = int(qMin<qsizetype>(pictures.size(), kMaxToFit));
    const QSize fit = box.boundedTo(QSize(kMaxFitSide, kMaxFitSide));
    QList<QImage> images;
    if (count == 0 || fit.isEmpty())
        return images;
    // The count, each one's length, then their bytes one after the other.
    qsizetype total = qsizetype(4) * (count + 1);
    for (int i = 0; i < count; ++i)
        total += pictures.at(i).size();
    QByteArray request(qsizetype(4) * (count + 1), Qt::Uninitialized);
    request.reserve(total);
    qToLittleEndian(quint32(count), request.data());
    for (int i = 0; i < count; ++i) {
        qToLittleEndian(quint32(pictures.at(i).size()), request.data() + 4 * (i + 1));
        request += pictures.at(i);
    }
    RequestHead head = requestFor(DecodeToFit);
    head.part[2] = fit.width();
    head.part[3] = fit.height();
    // Small pictures, decoded while the window waits: a short bound.
    const QByteArray answer = ask(head, whole(request), JpegCodec::DecodeOptions(), qMin(int(timeBudget), 2000)).payload;
    // Each one's width and height, then its pixels; none larger than the
    // box, and no more than the answer holds.
    qsizetype at = 0;
    for (int i = 0; i < count; ++i) {
        QImage image;
        if (at + 8 <= answer.size()) {
            const qint32 width = qFromLittleEndian<qint32>(answer.constData() + at);
            const qint32 height = qFromLittleEndian<qint32>(answer.constData() + at + 4);
            at += 8;
            const bool inBox = width > 0 && height > 0 && width <= fit.width() && height <= fit.height();
            const qsizetype bytes = inBox ? qsizetype(width) * height * 4 : 0;
            if (inBox && at + bytes <= answer.size()) {
                image = QImage(width, height, QImage::Format_RGB32);
                std::memcpy(image.bits(), answer.constData() + at, size_t(bytes));
                at += bytes;
            } else if (width != 0 || height != 0) {
                at = answer.size(); // it made no sense: nothing after it either
            }
        }
        images.append(image);
    }
    for (qsizetype i = count; i < pictures.size(); ++i)
        images.append(QImage());
    return images;
}

QByteArray thumbnail(const QByteArray &data, const std::atomic_bool *cancel)
{
    JpegCodec::DecodeOptions options;
    options.cancel = cancel;
    return ask(requestFor(MakeThumbnail), whole(data), options).payload;
}

void setTimeBudgetForTests(int milliseconds) { timeBudget = milliseconds; }

void useSocketForTests(int fd) { pool().useSocketForTests(fd); }

void warmUp()
{
    // Started here, not on a thread of its own: the first picture then
    // finds it kept, rather than starting another while it starts. Starting
    // takes a moment; loading what it needs happens in the helper,
    // meanwhile.
    pool().warmUp();
}

QString programPath()
{
    std::lock_guard lock(pathGuard);
    if (!pathSet.isEmpty())
        return pathSet;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/quilbo2009/quilbo-decoder"));
}

void setProgramPath(const QString &path)
{
    {
        std::lock_guard lock(pathGuard);
        pathSet = path;
    }
    pool().clear();
}

bool isHelper() { return helper.load(); }
void becomeHelper() { helper = true; }

namespace {

// A small picture decoded straight at the size it is shown where the
// decoder can scale to it (a fraction of the cost of decoding and then
// reducing), then made to fit; null when it cannot be decoded.
QImage decodedToFit(const QByteArray &picture, const QSize &box)
{
    try {
        const QSize size = PictureCodec::uprightSize(picture);
        JpegCodec::DecodeOptions options;
        options.scaleDenominator = JpegCodec::scaleDenominatorFor(size, size.scaled(box, Qt::KeepAspectRatio));
        QImage image = PictureCodec::decode(picture, options);
        if (image.width() > box.width() || image.height() > box.height())
            image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image.convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception &) {
        return QImage();
    }
}

// The answer to DecodeToFit: each picture's width, height and pixels.
QByteArray decodeEachToFit(const QByteArray &request, const QSize &box)
{
    QByteArray answer;
    if (request.size() < 4 || box.width() <= 0 || box.height() <= 0 || box.width() > kMaxFitSide
        || box.height() > kMaxFitSide)
        return answer;
    const quint32 count = qFromLittleEndian<quint32>(request.constData());
    if (count > quint32(kMaxToFit) || request.size() < qsizetype(4) * (count + 1))
        return answer;
    qsizetype at = qsizetype(4) * (count + 1);
    // At most this much: no copy as it grows.
    answer.reserve(qsizetype(count) * (8 + qsizetype(box.width()) * box.height() * 4));
    for (quint32 i = 0; i < count; ++i) {
        const quint32 length = qFromLittleEndian<quint32>(request.constData() + 4 * (i + 1));
        QImage image;
        if (qsizetype(length) <= request.size() - at) {
            image = decodedToFit(QByteArray::fromRawData(request.constData() + at, length), box);
            at += length;
        } else {
            at = request.size();
        }
        char size[8];
        qToLittleEndian(qint32(image.width()), size);
        qToLittleEndian(qint32(image.height()), size + 4);
        answer.append(size, 8);
        if (!image.isNull())
            for (int y = 0; y < image.height(); ++y)
                answer.append(reinterpret_cast<const char *>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    }
    return answer;
}

// Reads a request's bytes on a thread of its own while the picture is
// decoded from what is in; false when they stopped coming.
class Arriving
{
public:
    Arriving(int fd, StreamedBytes &into, qsizetype size, QByteArray reused) : m_into(into)
    {
        char *buffer = into.begin(size, std::move(reused));
        m_reader = std::thread([this, fd, buffer, size] {
            qsizetype got = 0;
            while (got < size) {
                const ssize_t n = ::read(fd, buffer + got, size_t(qMin<qsizetype>(size - got, 1 << 20)));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    m_lost = true;
                    m_into.fail();
                    return;
                }
                got += n;
                m_into.arrived(got);
            }
        });
    }
    ~Arriving() { finish(); }
    bool finish()
    {
        if (m_reader.joinable())
            m_reader.join();
        return !m_lost;
    }

private:
    StreamedBytes &m_into;
    std::thread m_reader;
    std::atomic<bool> m_lost{false};
};

} // namespace

int serve(int fd, const std::function<void(bool english)> &useEnglish)
{
    // The bytes of one request are read into the memory of the last: a
    // camera's picture costs no fresh memory each time.
    QByteArray kept;
    constexpr qsizetype kKeptBytes = qsizetype(64) << 20;
    for (;;) {
        // What the last picture took goes back to the system once no other
        // follows soon, but for a heap kept for the next: not after each,
        // which would cost the next one its memory again.
        pollfd next = {fd, POLLIN, 0};
        if (::poll(&next, 1, 2000) == 0)
            ::malloc_trim(KeptHeapBytes);
        RequestHead request;
        if (!readAll(fd, &request, sizeof request))
            return 0;
        if (request.magic != kMagic || request.length > kMaxRequest)
            return 1;
        if (useEnglish)
            useEnglish((request.flags & kEnglish) != 0);
        ReplyHead head;
        QByteArray text;
        QByteArray payload;
        QImage image;
        StreamedBytes stream;
        std::optional<Arriving> arriving;
        QByteArray data;
        try {
            JpegCodec::DecodeOptions options;
            options.scaleDenominator = qBound(1, int(request.scaleDenominator), 8);
            options.blockAverages = request.blockAverages != 0;
            if ((request.flags & kStreamed) && request.operation == Decode) {
                arriving.emplace(fd, stream, qsizetype(request.length), std::move(kept));
            } else {
                data = std::move(kept);
                data.resize(qsizetype(request.length));
                if (!readAll(fd, data.data(), size_t(data.size())))
                    return 1;
            }
            boundProcessorTime();
            switch (request.operation) {
            case CheckHeader:
                PictureCodec::checkHeader(data);
                break;
            case Size: {
                const QSize size = PictureCodec::uprightSize(data);
                head.width = size.width();
                head.height = size.height();
                break;
            }
            case Decode:
                image = arriving ? PictureCodec::decode(stream, options) : PictureCodec::decode(data, options);
                break;
            case DecodePart:
                for (const qint32 side : request.part)
                    if (side < 0 || side > JpegCodec::MaxSide)
                        throw JpegCodec::JpegError(OtherFormats::NotAPicture, "the part asked for makes no sense");
                image = PictureCodec::decodePart(
                    data, QRect(request.part[0], request.part[1], request.part[2], request.part[3]),
                    qBound(1, int(request.eighths), 8), options);
                break;
            case MakeThumbnail:
                payload = Thumbnail::make(data);
                head.payloadLength = quint64(payload.size());
                break;
            case DecodeToFit:
                payload = decodeEachToFit(data, QSize(request.part[2], request.part[3]));
                head.payloadLength = quint64(payload.size());
                break;
            default:
                return 1;
            }
            if (!image.isNull()) {
                if (JpegCodec::isFromDamagedFile(image))
                    head.flags |= kDamaged;
                image = image.convertToFormat(QImage::Format_RGB32);
                head.width = image.width();
                head.height = image.height();
                head.payloadLength = quint64(image.sizeInBytes());
            }
        } catch (const JpegCodec::JpegError &error) {
            // Told as the decoder tells it, in the program's language.
            head.failed = 1;
            head.code = error.code();
            text = QByteArray(error.what()).left(int(kMaxText));
        } catch (const std::bad_alloc &) {
            head.failed = 1;
            head.code = OtherFormats::NotAPicture;
            text = OtherFormats::Failure(OtherFormats::NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片太大,无法显示"),
                                         QStringLiteral("over the decoder's memory budget"))
                       .what();
        }
        // The rest of a picture still arriving is read before the answer.
        if (arriving && !arriving->finish())
            return 1;
        kept = arriving ? stream.release() : std::move(data);
        if (kept.capacity() > kKeptBytes)
            kept = QByteArray();
        if (head.failed)
            head.payloadLength = 0;
        const char *pixels = image.isNull() ? payload.constData() : reinterpret_cast<const char *>(image.constBits());
        if (!reply(fd, head, text, pixels))
            return 1;
    }
}

} // namespace ConfinedDecoder
