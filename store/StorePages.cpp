#include "StorePages.h"

#include "EngineFile.h"
#include "Sql.h"
#include "StorePageCodec.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using StorePageCodec::Codec;

constexpr int kPage = StorePageCodec::PageSize;
constexpr qint64 kLockBytePage = StorePageCodec::LockBytePage;
// Read at once under one read transaction: 1 MB, which stays in the
// processor's cache while its pages are checked (16 MB did not: a 3 GB
// store checked in 2.7 s rather than 2.4, and the check at start held the
// 16 MB for as long as it ran).
constexpr int kChunkPages = 256;

bool allZero(const unsigned char *bytes, int size)
{
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

// A read lock for one chunk, unless the connection holds a transaction.
void takeReadLock(std::optional<SqlTransaction> &locked, SqlConnection &lock)
{
    if (sqlite3_get_autocommit(lock.handle()))
        locked.emplace(lock, SqlTransaction::Kind::Read);
}

QString pageDamaged(qint64 page, qint64 pages)
{
    return QStringLiteral("page %1 of %2 does not check").arg(page).arg(pages);
}

// Empty when the count pages from page number first on all check.
QString checkChunk(Codec &codec, const unsigned char *chunk, qint64 first, qint64 count, qint64 pages)
{
    for (qint64 i = 0; i < count; ++i) {
        const qint64 number = first + i;
        if (number == kLockBytePage)
            continue;
        const unsigned char *page = chunk + size_t(i) * kPage;
        // The engine takes a page of zeros for one never written; in a
        // store every page was written.
        if (allZero(page, kPage) || !codec.checks(page, number))
            return pageDamaged(number, pages);
    }
    return QString();
}

} // namespace

namespace StorePages {

QString findDamage(SqlConnection &lock, const std::atomic_bool *stop) { return readCheckedPages(lock, nullptr, stop); }

QString readCheckedPages(SqlConnection &lock, const ChunkTaker &take, const std::atomic_bool *stop)
{
    const EngineFile file(lock);
    std::vector<unsigned char> chunk;
    std::optional<Codec> codec;
    qint64 pages = 0;
    for (qint64 first = 1;; first += kChunkPages) {
        if (stop && *stop)
            return QString();
        qint64 count = 0;
        {
            std::optional<SqlTransaction> locked;
            try {
                takeReadLock(locked, lock);
            } catch (const SqlError &e) {
                // A first page that does not decrypt: the whole file is lost.
                if (SqlError::meansDamage(e.code()))
                    return pageDamaged(1, std::max<qint64>(pages, 1));
                throw;
            }
            const qint64 size = file.size();
            if (size % kPage != 0)
                return QStringLiteral("the file is %1 bytes, not a whole number of pages").arg(size);
            // A compaction may have made it shorter since the last chunk.
            pages = size / kPage;
            count = std::min<qint64>(kChunkPages, pages - first + 1);
            if (count <= 0)
                return QString();
            const size_t bytes = size_t(count) * kPage;
            chunk.resize(std::max(chunk.size(), bytes));
            file.read(chunk.data(), qint64(bytes), (first - 1) * kPage);
        }
        if (!codec)
            codec.emplace(chunk.data());
        if (const QString damage = checkChunk(*codec, chunk.data(), first, count, pages); !damage.isEmpty())
            return damage;
        if (take && !take(chunk.data(), count * kPage, (first - 1) * kPage))
            return QString();
    }
}

QString findDamageInFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read: ") + file.errorString();
    const qint64 size = file.size();
    if (size % kPage != 0 || size == 0)
        return QStringLiteral("the file is %1 bytes, not a whole number of pages").arg(size);
    const qint64 pages = size / kPage;
    std::vector<unsigned char> chunk(size_t(kChunkPages) * kPage);
    std::optional<Codec> codec;
    for (qint64 first = 1; first <= pages; first += kChunkPages) {
        const qint64 count = std::min<qint64>(kChunkPages, pages - first + 1);
        if (file.read(reinterpret_cast<char *>(chunk.data()), count * kPage) != count * kPage)
            return QStringLiteral("cannot be read: ") + file.errorString();
        if (!codec)
            codec.emplace(chunk.data());
        if (const QString damage = checkChunk(*codec, chunk.data(), first, count, pages); !damage.isEmpty())
            return damage;
    }
    return QString();
}

} // namespace StorePages

namespace StorePages {

bool isStoreFile(const QString &path)
{
    // A few pages after the first are enough: a store's pages all carry
    // codes, a foreign file's none.
    constexpr int kLooked = 16;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(qint64(kLooked + 1) * kPage);
    if (head.size() < 2 * kPage)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(head.constData());
    Codec codec(bytes);
    for (qint64 number = 2; number * kPage <= head.size(); ++number)
        if (codec.checks(bytes + (number - 1) * kPage, number))
            return true;
    return false;
}

} // namespace StorePages
