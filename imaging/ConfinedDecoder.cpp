#include "ConfinedDecoder.h"

#include "OtherFormats.h"
#include "Thumbnail.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace ConfinedDecoder {

namespace {

constexpr quint32 kMagic = 0x51444543; // "QDEC"
enum Operation : quint32 { CheckHeader = 1, Size = 2, Decode = 3, MakeThumbnail = 4 };

struct RequestHead
{
    quint32 magic = kMagic;
    quint32 operation = 0;
    qint32 scaleDenominator = 1;
    qint32 blockAverages = 0;
    quint64 length = 0;
};

struct ReplyHead
{
    quint32 magic = kMagic;
    qint32 failed = 0;
    qint32 code = 0;
    qint32 width = 0;
    qint32 height = 0;
    quint32 textLength = 0;
    quint32 detailLength = 0;
    quint32 reserved = 0;
    quint64 payloadLength = 0;
};

// The most a helper may say about a failure.
constexpr quint32 kMaxText = 256;
constexpr quint32 kMaxDetail = 1024;
// The largest picture file sent, and the largest thumbnail taken back.
constexpr quint64 kMaxRequest = quint64(512) << 20;
constexpr quint64 kMaxThumbnail = quint64(4) << 20;

std::atomic<bool> helper{false};
std::atomic<int> timeBudget{TimeBudgetMs};

std::mutex pathGuard;
QString pathSet;

// ------------------------------------------------------------ the helper

bool readAll(int fd, void *into, size_t size)
{
    auto *p = static_cast<char *>(into);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const void *from, size_t size)
{
    const auto *p = static_cast<const char *>(from);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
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

bool reply(int fd, ReplyHead head, const QByteArray &text, const QByteArray &detail, const char *payload)
{
    head.textLength = quint32(text.size());
    head.detailLength = quint32(detail.size());
    return writeAll(fd, &head, sizeof head) && writeAll(fd, text.constData(), size_t(text.size()))
           && writeAll(fd, detail.constData(), size_t(detail.size()))
           && writeAll(fd, payload, size_t(head.payloadLength));
}

// ------------------------------------------------------------ the program

[[noreturn]] void fail(int code, const char *text, const QString &detail)
{
    throw OtherFormats::Failure(code, QByteArray(text), detail);
}

// The texts a helper may give for a failure; anything else from it is told
// as a damaged picture.
const char *knownText(const QByteArray &text)
{
    static const char *const known[] = {
        QT_TRANSLATE_NOOP("PictureCodec", "图片已损坏,无法显示"),
        QT_TRANSLATE_NOOP("PictureCodec", "图片太大,无法显示"),
        QT_TRANSLATE_NOOP("PictureCodec", "这不是本程序能显示的图片"),
    };
    for (const char *k : known)
        if (text == k)
            return k;
    return known[0];
}

// A detail from a helper, shown to the user: printable, and short.
QString printable(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes).left(200);
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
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

class Pool
{
public:
    ~Pool()
    {
        // The helpers end at the end of their input.
        for (const Helper &h : m_idle)
            ::close(h.fd);
    }

    Helper take()
    {
        {
            std::lock_guard lock(m_guard);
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
        ::kill(h.pid, SIGKILL);
        ::close(h.fd);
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

private:
    // As many as decode at once in the usual case: the viewer and the
    // thumbnails.
    static constexpr size_t kKept = 2;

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
};

Pool &pool()
{
    static Pool instance;
    return instance;
}

enum class Io { Done, Ended, OutOfTime, Cancelled };

// Waits for the helper's socket, a tenth of a second at a time, until the
// decode's time is up or it is cancelled.
class Exchange
{
public:
    Exchange(int fd, const std::atomic_bool *cancel) : m_fd(fd), m_cancel(cancel) { m_clock.start(); }

    Io send(const void *from, size_t size)
    {
        const auto *p = static_cast<const char *>(from);
        while (size > 0) {
            const Io ready = wait(POLLOUT);
            if (ready != Io::Done)
                return ready;
            const ssize_t n = ::send(m_fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return Io::Ended;
            p += n;
            size -= size_t(n);
        }
        return Io::Done;
    }

    Io receive(void *into, size_t size)
    {
        auto *p = static_cast<char *>(into);
        while (size > 0) {
            const Io ready = wait(POLLIN);
            if (ready != Io::Done)
                return ready;
            const ssize_t n = ::recv(m_fd, p, size, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return Io::Ended;
            p += n;
            size -= size_t(n);
            m_received = true;
        }
        return Io::Done;
    }

    bool receivedAny() const { return m_received; }

private:
    Io wait(short event)
    {
        for (;;) {
            if (m_cancel && m_cancel->load())
                return Io::Cancelled;
            const qint64 left = timeBudget - m_clock.elapsed();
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

Answer ask(Operation operation, const QByteArray &data, const JpegCodec::DecodeOptions &options)
{
    if (quint64(data.size()) > kMaxRequest)
        fail(OtherFormats::NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片太大,无法显示"),
             QStringLiteral("%1 bytes").arg(data.size()));
    for (int attempt = 0;; ++attempt) {
        const Helper h = pool().take();
        Exchange exchange(h.fd, options.cancel);
        RequestHead request;
        request.operation = operation;
        request.scaleDenominator = options.scaleDenominator;
        request.blockAverages = options.blockAverages ? 1 : 0;
        request.length = quint64(data.size());
        Answer answer;
        Io io = exchange.send(&request, sizeof request);
        if (io == Io::Done)
            io = exchange.send(data.constData(), size_t(data.size()));
        if (io == Io::Done)
            io = exchange.receive(&answer.head, sizeof answer.head);
        const ReplyHead &head = answer.head;
        bool sound = io != Io::Done
                     || (head.magic == kMagic && head.textLength <= kMaxText && head.detailLength <= kMaxDetail);
        QByteArray text(head.textLength, '\0');
        QByteArray detail(head.detailLength, '\0');
        if (io == Io::Done && sound) {
            io = exchange.receive(text.data(), size_t(text.size()));
            if (io == Io::Done)
                io = exchange.receive(detail.data(), size_t(detail.size()));
        }
        if (io == Io::Done && sound && !head.failed) {
            if (operation == Decode) {
                const qint64 pixels = qint64(head.width) * head.height;
                sound = head.width > 0 && head.height > 0 && pixels <= OtherFormats::MaxPixels
                        && head.payloadLength == quint64(pixels) * 4;
                if (sound) {
                    answer.image = QImage(head.width, head.height, QImage::Format_RGB32);
                    sound = !answer.image.isNull() && answer.image.bytesPerLine() == qsizetype(head.width) * 4;
                }
                if (sound)
                    io = exchange.receive(answer.image.bits(), size_t(head.payloadLength));
            } else {
                sound = head.payloadLength <= kMaxThumbnail && head.width >= 0 && head.height >= 0;
                if (sound) {
                    answer.payload.resize(qsizetype(head.payloadLength));
                    io = exchange.receive(answer.payload.data(), size_t(head.payloadLength));
                }
            }
        }
        if (io == Io::Done && sound) {
            pool().give(h);
            if (head.failed)
                throw OtherFormats::Failure(head.code == JpegCodec::Cancelled ? OtherFormats::NotAPicture : head.code,
                                            QByteArray(knownText(text)), printable(detail));
            return answer;
        }
        const int status = Pool::end(h);
        if (attempt == 0 && worthAnotherTry(h, exchange, io))
            continue;
        switch (io) {
        case Io::Cancelled:
            throw JpegCodec::JpegError(JpegCodec::Cancelled, "the decode was cancelled");
        case Io::OutOfTime:
            fail(OtherFormats::NotAPicture, QT_TRANSLATE_NOOP("PictureCodec", "图片太大或已损坏,10 秒内无法显示"),
                 QStringLiteral("the decoder was stopped after %1 s").arg(TimeBudgetMs / 1000));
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

} // namespace

void checkHeader(const QByteArray &data) { ask(CheckHeader, data, JpegCodec::DecodeOptions()); }

QSize uprightSize(const QByteArray &data)
{
    try {
        const Answer answer = ask(Size, data, JpegCodec::DecodeOptions());
        return QSize(answer.head.width, answer.head.height);
    } catch (const JpegCodec::JpegError &) {
        return QSize();
    }
}

QImage decode(const QByteArray &data, const JpegCodec::DecodeOptions &options)
{
    return ask(Decode, data, options).image;
}

QByteArray thumbnail(const QByteArray &data) { return ask(MakeThumbnail, data, JpegCodec::DecodeOptions()).payload; }

void setTimeBudgetForTests(int milliseconds) { timeBudget = milliseconds; }

void warmUp()
{
    std::thread([] { pool().warmUp(); }).detach();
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

int serve(int fd)
{
    for (;;) {
        RequestHead request;
        if (!readAll(fd, &request, sizeof request))
            return 0;
        if (request.magic != kMagic || request.length > kMaxRequest)
            return 1;
        ReplyHead head;
        QByteArray text;
        QByteArray detail;
        QByteArray payload;
        QImage image;
        try {
            QByteArray data(qsizetype(request.length), Qt::Uninitialized);
            if (!readAll(fd, data.data(), size_t(data.size())))
                return 1;
            boundProcessorTime();
            JpegCodec::DecodeOptions options;
            options.scaleDenominator = qBound(1, int(request.scaleDenominator), 8);
            options.blockAverages = request.blockAverages != 0;
            switch (request.operation) {
            case CheckHeader:
                OtherFormats::checkHeader(data);
                break;
            case Size: {
                const QSize size = OtherFormats::uprightSize(data);
                head.width = size.width();
                head.height = size.height();
                break;
            }
            case Decode:
                image = OtherFormats::decode(data, options).convertToFormat(QImage::Format_RGB32);
                head.width = image.width();
                head.height = image.height();
                head.payloadLength = quint64(image.sizeInBytes());
                break;
            case MakeThumbnail:
                payload = Thumbnail::make(data);
                head.payloadLength = quint64(payload.size());
                break;
            default:
                return 1;
            }
        } catch (const OtherFormats::Failure &failure) {
            head.failed = 1;
            head.code = failure.code();
            text = failure.text();
            detail = failure.detail().toUtf8().left(int(kMaxDetail));
        } catch (const JpegCodec::JpegError &error) {
            head.failed = 1;
            head.code = error.code();
            detail = QByteArray(error.what()).left(int(kMaxDetail));
        } catch (const std::bad_alloc &) {
            head.failed = 1;
            head.code = OtherFormats::NotAPicture;
            text = QT_TRANSLATE_NOOP("PictureCodec", "图片太大,无法显示");
            detail = QByteArrayLiteral("over the decoder's memory budget");
        }
        if (head.failed)
            head.payloadLength = 0;
        const char *pixels = image.isNull() ? payload.constData() : reinterpret_cast<const char *>(image.constBits());
        if (!reply(fd, head, text, detail, pixels))
            return 1;
        image = QImage();
        payload.clear();
        // What a large picture took goes back to the system.
        ::malloc_trim(0);
    }
}

} // namespace ConfinedDecoder
