// Store maintenance: compaction into a fresh keyed copy that replaces the
// store in one atomic rename, and backup copies that never replace a file.

#include "AlbumStore.h"
#include <QCoreApplication>
#include "FileWriting.h"
#include "StorePages.h"
#include "StoreSchema.h"
#include "TextRules.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

void removeWorkingFile(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

qint64 singleValue(SqlConnection &db, const char *statement)
{
    SqlStatement q(db, QString::fromLatin1(statement));
    return q.next() ? q.int64(0) : 0;
}

qint64 rowCount(SqlConnection &db, const char *table)
{
    SqlStatement q(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    return q.next() ? q.int64(0) : -1;
}

// The copy must open with the database password, pass SQLite's own check
// and hold as many rows as the store.
bool verifyCopy(const QString &path, qint64 albums, qint64 pictures, qint64 data)
{
    try {
        SqlConnection copy;
        copy.open(path);
        StoreSchema::keyConnection(copy);
        SqlStatement check(copy, QStringLiteral("PRAGMA integrity_check"));
        if (!check.next() || check.text(0) != QLatin1String("ok"))
            return false;
        return rowCount(copy, "PicLibTable") == albums && rowCount(copy, "PicInfoTable") == pictures
               && rowCount(copy, "PicTable") == data;
    } catch (const SqlError &) {
        return false;
    }
}

// Writes size bytes at offset; false on any failure.
bool writeAllAt(int fd, const unsigned char *bytes, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= n;
        offset += n;
    }
    return true;
}

} // namespace

bool AlbumStore::compactStore(const QString &storePath)
{
    m_compactionRoomNeeded = 0;
    const QFileInfo store(storePath);
    if (!store.isFile())
        return false;
    if (!isOpen() && !openStore(m_path))
        return false;
    try {
        checkBeforeWriting();
    } catch (const SqlError &) {
        return false;
    }
    // Only the open store is compacted: renaming its copy over another file
    // would destroy that file.
    if (store.canonicalFilePath() != QFileInfo(m_path).canonicalFilePath())
        return false;
    bool inPlace = false;
    qint64 need = 0;
    try {
        SqlStatement mode(connection(), QStringLiteral("PRAGMA auto_vacuum"));
        constexpr int incremental = 2;
        inPlace = mode.next() && mode.int64(0) == incremental;
        // Room for the journal of the pages a compaction in place moves (the
        // page and what points to it, at most two for each page freed), or
        // for the copy of what is in use; and a margin.
        const qint64 pages = singleValue(connection(), "PRAGMA page_count");
        const qint64 free = singleValue(connection(), "PRAGMA freelist_count");
        need = (inPlace ? 2 * free : pages - free) * StoreSchema::CipherPageSize + (qint64(1) << 20);
    } catch (const SqlError &) {
        return false;
    }
    // An older store is compacted into a copy that, once checked, replaces
    // it; the copy keeps a map of its pages, so that every later compaction
    // is done in place.
    // At the store's real place: a link to it stays a link.
    if (inPlace ? compactInPlace() : compactIntoCopy(m_path))
        return true;
    // Told when lack of room is what stopped it.
    struct statvfs disk = {};
    if (::statvfs(QFile::encodeName(store.absolutePath()).constData(), &disk) == 0
        && qint64(disk.f_bavail) * qint64(disk.f_frsize) < need)
        m_compactionRoomNeeded = need;
    return false;
}

bool AlbumStore::compactInPlace()
{
    // The pages freed by deleted pictures are filled from the end of the
    // file, which is then cut short: only the pages that move are read and
    // written. One transaction of SQLite's own: a compaction cut short at
    // any moment is rolled back from its journal when the store is next
    // opened, and leaves the store as it was. Before it is committed, every
    // table must hold its rows and the pictures their lengths, as before;
    // the cost follows the pages moved, not the store (no check of every
    // page: the store's own page check is there for damage).
    try {
        SqlConnection &db = connection();
        SqlTransaction t(db);
        const auto contents = [&db] {
            return std::array<qint64, 4>{rowCount(db, "PicLibTable"), rowCount(db, "PicInfoTable"),
                                         rowCount(db, "PicTable"),
                                         singleValue(db, "SELECT coalesce(sum(length(Pic)), 0) FROM PicTable")};
        };
        const auto before = contents();
        db.execFixed("PRAGMA incremental_vacuum");
        if (contents() != before)
            return false;
        t.commit();
        return true;
    } catch (const SqlError &) {
        return false;
    }
}

bool AlbumStore::compactIntoCopy(const QString &storePath)
{
    const QFileInfo store(storePath);
    struct stat storeStat = {};
    if (::stat(QFile::encodeName(storePath).constData(), &storeStat) != 0)
        return false;

    removeStaleWorkingFiles();

    // The working file lies beside the store, on the same file system, so
    // that it can replace the store in one rename.
    // Made empty: the connection, which never creates files, attaches it
    // and the engine writes the copy into it.
    const QString working =
        createWorkingFile(store.absolutePath(), QStringLiteral(".") + store.fileName() + QStringLiteral(".compact-"));
    if (working.isEmpty())
        return false;

    try {
        SqlConnection &db = connection();
        const qint64 albums = rowCount(db, "PicLibTable");
        const qint64 pictures = rowCount(db, "PicInfoTable");
        const qint64 data = rowCount(db, "PicTable");
        qint64 userVersion = 0;
        {
            SqlStatement version(db, QStringLiteral("PRAGMA user_version"));
            userVersion = version.next() ? version.int64(0) : 0;
        }

        db.execFixed("PRAGMA cipher_default_page_size = 4096");
        {
            SqlStatement attach(db, QStringLiteral("ATTACH DATABASE ? AS compacted KEY ?"));
            attach.bind(1, working).bind(2, QString::fromLatin1(StoreSchema::rawKeyText())).exec();
        }
        try {
            // The copy is a new file, flushed and checked before it replaces
            // anything: it needs no journal of its own. Its writes are
            // flushed as they are committed, so that a failure of any is
            // told (and none is left to the file's close).
            db.execFixed("PRAGMA compacted.journal_mode = OFF");
            db.execFixed("PRAGMA compacted.synchronous = NORMAL");
            db.execFixed("PRAGMA compacted.cache_size = -65536");
            db.execFixed("PRAGMA compacted.auto_vacuum = INCREMENTAL");
            db.execFixed("SELECT sqlcipher_export('compacted')");
            // The export does not carry the schema's version over.
            const QByteArray setVersion = "PRAGMA compacted.user_version = " + QByteArray::number(userVersion);
            db.execFixed(setVersion.constData());
            // A new file holds nothing but its rows: no scrub is pending.
            db.execFixed("DROP TABLE IF EXISTS compacted.PicPendingTable");
        } catch (const SqlError &) {
            db.execFixed("DETACH DATABASE compacted");
            throw;
        }
        db.execFixed("DETACH DATABASE compacted");

        // The copy takes the store's permission bits, so that a store shared
        // through its folder stays readable as it was.
        if (::chmod(QFile::encodeName(working).constData(), storeStat.st_mode & 07777) != 0
            || !flushToDisk(working) || !verifyCopy(working, albums, pictures, data)) {
            removeWorkingFile(working);
            return false;
        }
    } catch (const SqlError &) {
        removeWorkingFile(working);
        return false;
    }

    // At every instant the store's path holds the old or the new store,
    // whole. The lock is kept throughout.
    m_connection.close();
    const bool replaced = ::rename(QFile::encodeName(working).constData(), QFile::encodeName(storePath).constData()) == 0;
    if (replaced)
        flushToDisk(store.absolutePath(), true);
    else
        removeWorkingFile(working);
    if (!openConnection()) {
        closeStore();
        throw SqlError(14, QCoreApplication::translate("AlbumStoreMaintenance", "相册库压缩后无法重新打开: %1")
                               .arg(storePath)
                               .toStdString());
    }
    return replaced;
}

void AlbumStore::removeStaleWorkingFiles()
{
    // Working files of a compaction that was cut short (the program killed
    // or the machine stopped) hold nothing the store does not have, and
    // with the store's lock held no compaction of another program is under
    // way.
    const QFileInfo store(m_path);
    const QString workingPattern = QStringLiteral(".") + store.fileName() + QStringLiteral(".compact-*");
    for (const QString &stale : QDir(store.absolutePath()).entryList({workingPattern}, QDir::Files | QDir::Hidden))
        QFile::remove(store.absoluteDir().filePath(stale));
}

QString AlbumStore::backupTarget(const QString &storePath, const QString &target, const QDate &day)
{
    const QString file = QFileInfo(storePath).fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : file.mid(dot);
    // A folder (one that is there, or a path ending in its separator) takes
    // the backup inside it, under the store's name and the day, and a free
    // name when that is taken: backups made there one after the other sit
    // side by side.
    if (target.endsWith(QLatin1Char('/')) || QFileInfo(target).isDir()) {
        const QString folder = target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/');
        const QString name = (dot < 0 ? file : file.left(dot)) + QLatin1Char('-') + day.toString(Qt::ISODate);
        QString candidate = folder + name + extension;
        for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
            candidate = folder + name + QStringLiteral(" (%1)").arg(n) + extension;
        return candidate;
    }
    return target.contains(QLatin1Char('.')) ? target : target + extension;
}

bool AlbumStore::backupStore(const QString &storePath, const QString &target)
{
    if (trimText(target).isEmpty())
        return false;
    const QFileInfo backup(backupTarget(storePath, trimText(target)));
    // An existing file, or a link to one, is never replaced.
    if (backup.exists() || backup.isSymLink() || !backup.absoluteDir().exists())
        return false;
    const QDir folder = backup.absoluteDir();

    // The copy is made under a working name in the target's folder and given
    // the target's name only once it is whole and checked: a backup cut
    // short at any moment leaves nothing under that name. Working copies of
    // a run that was cut short are cleared first.
    const QString workingPrefix = QStringLiteral(".") + backup.fileName() + QStringLiteral(".backup-");
    for (const QString &stale : folder.entryList({workingPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(stale));
    const QString working = createWorkingFile(folder.path(), workingPrefix);
    if (working.isEmpty())
        return false;

    bool ok = false;
    bool damaged = false;
    const int out = ::open(QFile::encodeName(working).constData(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (out >= 0) {
        try {
            // Read through a connection of its own, under one read
            // transaction (no other connection can commit meanwhile: the
            // copy is the store of one moment), through the engine's own
            // handle (closing a descriptor of our own would let go of every
            // lock this process holds on the file). Every page is checked
            // as it is read: a damaged store is not copied over a backup's
            // name as if it were whole.
            SqlConnection reader;
            openForReading(reader, storePath);
            const SqlTransaction reading(reader, SqlTransaction::Kind::Read);
            bool written = true;
            const QString damage = StorePages::readCheckedPages(
                reader, [&](const unsigned char *bytes, qint64 size, qint64 offset) {
                    return written = writeAllAt(out, bytes, size, offset);
                });
            damaged = !damage.isEmpty();
            ok = !damaged && written && ::fsync(out) == 0;
        } catch (const SqlError &e) {
            damaged = SqlError::meansDamage(e.code());
            ok = false;
        }
        ok = ::close(out) == 0 && ok;
        // Read back once on the disk: every page of the copy checks (a
        // failing disk or cable may change what it was given).
        ok = ok && StorePages::findDamageInFile(working).isEmpty();
    }
    if (damaged && isOpen() && QFileInfo(storePath).canonicalFilePath() == QFileInfo(m_path).canonicalFilePath())
        markDamaged();
    // The copy gets its name only where nothing has it, and is told made
    // only once its name is on the disk too.
    const bool named = ok && giveNameWithoutReplacing(working, backup.filePath());
    QFile::remove(working);
    if (named && !flushToDisk(folder.path(), true)) {
        QFile::remove(backup.filePath());
        return false;
    }
    return named;
}
