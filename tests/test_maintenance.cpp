// Store maintenance: compaction (smaller, every picture kept, safe against a
// kill at any moment and a full disk) and backup copies.

#include "AlbumStore.h"
#include "JpegFixtures.h"
#include "Sql.h"
#include "StoreSchema.h"
#include "TestStore.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QThread>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Fills size / 4 32-bit words from a generator seeded with seed. The same seed and size always
// give the same bytes, so a picture can be compared byte for byte with what was stored.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    rng.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_f.setUp()); }
    void cleanup() { m_f.tearDown(); }

    void compactionShrinksAndKeepsEveryPicture()
    {
        // Twelve pictures of 300 KB each. Every second name is then deleted, indices 0, 2 and so
        // on up to 10, which frees six pictures, about half the store.
        fill(12, 300 * 1024);
        QStringList names;
        m_f.store->listPictureNames(1, &names);
        for (int i = 0; i < names.size(); i += 2)
            QVERIFY(m_f.store->deletePicture(1, names[i]));
        const qint64 before = QFileInfo(m_f.path).size();
        // The compacted store keeps the file's permission bits.
        QVERIFY(QFile::setPermissions(m_f.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        // The second round compacts a store that is already compacted. Both rounds must keep the
        // permissions, leave the store open and keep every remaining picture.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(m_f.store->compactStore(m_f.path));
            const QFile::Permissions others = QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
            const QFile::Permissions group = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup;
            QCOMPARE(QFileInfo(m_f.path).permissions() & (group | others), QFile::Permissions(QFile::ReadGroup));
            QVERIFY(m_f.store->isOpen());
            checkPictures();
        }
        const qint64 after = QFileInfo(m_f.path).size();
        // Worked example: six pictures of 300 KB are left out of twelve, so a file of over 3.6 MB
        // must come out below 60 percent of its earlier size.
        QVERIFY2(after < before * 6 / 10, qPrintable(QStringLiteral("%1 -> %2 bytes").arg(before).arg(after)));
        // The schema version kept in user_version must survive compaction.
        SqlStatement version(m_f.store->connection(), QStringLiteral("PRAGMA user_version"));
        QVERIFY(version.next());
        QCOMPARE(int(version.int64(0)), StoreSchema::SchemaVersion);
        // No working file matching .*compact* may be left in the fixture's folder.
        QCOMPARE(workingFiles(), QStringList());
        // The connection works as before.
        QVERIFY(m_f.store->addAlbum(QStringLiteral("after"), QString()));
        // The new album gets id 2, after the album that fill made. This shows that the same
        // connection still writes to the compacted file.
        QCOMPARE(m_f.store->findAlbumId(QStringLiteral("after")), 2);
    }

    void compactionOfAnotherFileIsRefused()
    {
        // A path that names no file is refused, and the open store stays open.
        QVERIFY(!m_f.store->compactStore(m_f.dir.filePath(QStringLiteral("nothing.pdb"))));
        QVERIFY(m_f.store->isOpen());
        // Another store (or any file) is left as it is: the open store is
        // never renamed over it.
        const QString other = TestStore::makeStore(m_f.dir, QStringLiteral("other.pdb"));
        // Reading the other store's bytes before and after shows that nothing was written to it.
        const QByteArray before = TestStore::readFile(other);
        QVERIFY(!m_f.store->compactStore(other));
        QCOMPARE(TestStore::readFile(other), before);
        QVERIFY(m_f.store->isOpen());
        QCOMPARE(workingFiles(), QStringList());
    }

    void compactionOnAFullDiskLeavesTheStore_data()
    {
        // older turns the store first into one without a page map, which compaction handles by
        // writing a copy, as the test of an older store below shows.
        QTest::addColumn<bool>("older");
        QTest::newRow("in place") << false;
        QTest::newRow("an older store, into a copy") << true;
    }
    void compactionOnAFullDiskLeavesTheStore()
    {
        QFETCH(bool, older);
        fill(6, 200 * 1024);
        // Deleting two of the six pictures gives compaction pages to reclaim.
        QVERIFY(m_f.store->deletePicture(1, QStringLiteral("p0")));
        QVERIFY(m_f.store->deletePicture(1, QStringLiteral("p1")));
        if (older)
            makeOlder();
        // The store is closed so that its file is copied whole onto the small disk.
        m_f.store->closeStore();
        const qint64 size = QFileInfo(m_f.path).size();
        // Room for the store and little else: not for the pages a compaction
        // moves, nor for a copy.
        TestStore::SmallDisk disk(m_f.dir.filePath(QStringLiteral("small")), size + 32 * 1024);
        // The test is skipped where no small disk can be mounted.
        if (!disk.isMounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        const QString store = disk.path() + QStringLiteral("/pdate.pdb");
        QVERIFY(QFile::copy(m_f.path, store));
        const QByteArray before = TestStore::readFile(store);
        QVERIFY(m_f.store->openStore(store));
        // Compaction must fail and leave the file byte for byte as it was.
        QVERIFY(!m_f.store->compactStore(store));
        QCOMPARE(TestStore::readFile(store), before);
        // Nothing but the store, the lock that marks it as open and the note
        // that it was found whole.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral(".pdate.pdb.checked"), QStringLiteral(".pdate.pdb.lock"),
                              QStringLiteral("pdate.pdb")}));
        QVERIFY(m_f.store->isOpen());
        checkPictures();
        // Lack of room is what stopped it, and the room it asks for is
        // enough.
        const qint64 room = m_f.store->compactionRoomNeeded();
        QVERIFY(room > 32 * 1024);
        m_f.store->closeStore();
        // The second disk is mounted under another folder, so the first disk's contents play no
        // part in it.
        TestStore::SmallDisk roomy(m_f.dir.filePath(QStringLiteral("roomy")), size + room);
        QVERIFY(roomy.isMounted());
        const QString roomyStore = roomy.path() + QStringLiteral("/pdate.pdb");
        QVERIFY(QFile::copy(m_f.path, roomyStore));
        QVERIFY(m_f.store->openStore(roomyStore));
        QVERIFY(m_f.store->compactStore(roomyStore));
        QCOMPARE(m_f.store->compactionRoomNeeded(), 0);
        checkPictures();
        m_f.store->closeStore();
    }

    // Reached through a link, the store itself is compacted; the link stays.
    void compactionThroughALinkKeepsTheLink()
    {
        fill(4, 100 * 1024);
        QVERIFY(m_f.store->deletePicture(1, QStringLiteral("p0")));
        // makeOlder forces compaction into a copy, so the new file has to take the place of the
        // link's target rather than the link.
        makeOlder();
        m_f.store->closeStore();
        const QString link = m_f.dir.filePath(QStringLiteral("linked.pdb"));
        QVERIFY(QFile::link(m_f.path, link));
        QVERIFY(m_f.store->openStore(link));
        QVERIFY(m_f.store->compactStore(link));
        QVERIFY(QFileInfo(link).isSymLink());
        m_f.store->closeStore();
        // Opening by the real path shows that the compacted contents went into the target file.
        QVERIFY(m_f.store->openStore(m_f.path));
        checkPictures();
    }

    void olderStoreIsCompactedIntoACopyOnceThenInPlace()
    {
        fill(6, 200 * 1024);
        makeOlder();
        QVERIFY(m_f.store->deletePicture(1, QStringLiteral("p0")));
        const auto inode = [this] {
            struct stat info = {};
            ::stat(QFile::encodeName(m_f.path).constData(), &info);
            // If stat fails, the zero-initialised info is returned and the inode reads as 0.
            return info.st_ino;
        };
        const auto before = inode();
        QVERIFY(m_f.store->compactStore(m_f.path));
        QVERIFY(inode() != before); // a new file took its place
        SqlStatement mode(m_f.store->connection(), QStringLiteral("PRAGMA auto_vacuum"));
        QVERIFY(mode.next());
        // auto_vacuum 2 is SQLite's incremental mode, the page map that makeOlder had removed with
        // 0.
        QCOMPARE(int(mode.int64(0)), 2);
        checkPictures();
        {
            // The new file opens with the database password, as any store.
            SqlConnection copy;
            // The page size is set just as the store uses it, so quick_check reads the file the
            // way the program does.
            copy.open(m_f.path);
            copy.key(StoreSchema::databasePassword());
            copy.execFixed("PRAGMA cipher_page_size = 4096");
            SqlStatement check(copy, QStringLiteral("PRAGMA quick_check"));
            QVERIFY(check.next());
            QCOMPARE(check.text(0), QStringLiteral("ok"));
        }
        // From now on in place: the same file, shorter.
        QVERIFY(m_f.store->deletePicture(1, QStringLiteral("p1")));
        const auto converted = inode();
        const qint64 size = QFileInfo(m_f.path).size();
        QVERIFY(m_f.store->compactStore(m_f.path));
        // The same inode shows that the second compaction happened in place.
        QCOMPARE(inode(), converted);
        // The 150 KB bound leaves a margin below the 200 KB picture deleted before it.
        QVERIFY(QFileInfo(m_f.path).size() < size - 150 * 1024); // the 200 KB picture
        checkPictures();
        QCOMPARE(workingFiles(), QStringList());
    }

    void killedCompactionNeverLosesTheStore()
    {
        // Ten pictures of 1.5 MB each make a compaction last long enough to be killed part way.
        fill(10, 1536 * 1024);
        m_f.store->closeStore();
        const QString tool = QStringLiteral(QUILBO_COMPACTSTORE);
        // How long one compaction takes here, to spread the kills over it.
        QElapsedTimer timer;
        timer.start();
        // One run that is not interrupted must exit with 0, and it is timed.
        QCOMPARE(QProcess::execute(tool, {m_f.path, QStringLiteral("1")}), 0);
        // Worked example: a run of 100 ms gives a span of 320, so each kill comes between 0 and
        // 319 ms after the start.
        const int span = int(timer.elapsed()) * 3 + 20;
        // A fixed seed gives the same kill moments on every run of the test.
        QRandomGenerator rng(20261210);
        for (int trial = 0; trial < 30; ++trial) {
            QProcess child;
            child.start(tool, {m_f.path, QStringLiteral("1000")});
            QVERIFY(child.waitForStarted());
            QTest::qSleep(int(rng.bounded(span)));
            child.kill(); // SIGKILL
            child.waitForFinished();
            // After every kill the store must open, pass integrity_check and still hold every
            // picture.
            QVERIFY2(m_f.store->openStore(m_f.path),
                     qPrintable(QStringLiteral("trial %1: the store does not open").arg(trial)));
            SqlStatement check(m_f.store->connection(), QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(check.next());
            QCOMPARE(check.text(0), QStringLiteral("ok"));
            checkPictures();
            m_f.store->closeStore();
        }
    }

    // Pages are written to the file many at a time: a kill at any moment of
    // an import, or a disk that fills up under it, still leaves a store that
    // checks whole and holds every picture it says it stored, byte for byte.
    void killedImportKeepsEveryPictureItStored()
    {
        QStringList files;
        QMap<QString, QByteArray> bytes;
        // Sixteen files, each a small valid JPEG followed by about 1 MB of random bytes. The sizes
        // step by 37 bytes, so no two files are the same length.
        for (int i = 0; i < 16; ++i) {
            const QString name = QStringLiteral("f%1").arg(i);
            bytes[name] = JpegFixtures::make(JpegFixtures::quarters(16, 16), JpegFixtures::Kind::Baseline)
                          + randomBytes(1024 * 1024 + 37 * i, quint32(100 + i));
            files.append(m_f.dir.filePath(name + QStringLiteral(".jpg")));
            QVERIFY(TestStore::writeFile(files.last(), bytes[name]));
        }
        m_f.store->closeStore();
        const QString tool = QStringLiteral(QUILBO_ADDPICTURES);
        QRandomGenerator rng(20261211);
        for (int trial = 0; trial < 20; ++trial) {
            QProcess child;
            // Killed once the store has grown by some of what the import
            // writes: inside the import, at a moment of its writing.
            const qint64 before = QFileInfo(m_f.path).size();
            // grown is chosen between 0 and just under 16 MB, about the size of the whole import.
            // The loop polls every 200 microseconds until the file has grown that much or the
            // child has finished.
            const qint64 grown = qint64(rng.bounded(16 * 1024 * 1024));
            // Each trial passes its own name, so the pictures of different trials can be told
            // apart in the query below.
            child.start(tool, QStringList{m_f.path, QStringLiteral("t%1").arg(trial)} + files);
            QVERIFY(child.waitForStarted());
            while (!child.waitForFinished(0) && QFileInfo(m_f.path).size() < before + grown)
                QThread::usleep(200);
            child.kill(); // SIGKILL
            child.waitForFinished();
        }
        // The store is opened and checked once, after all twenty trials.
        QVERIFY(m_f.store->openStore(m_f.path));
        checkWholeAndHolding(bytes);
        // Many were stopped part way.
        SqlStatement partial(m_f.store->connection(),
                             QStringLiteral("SELECT count(*) FROM (SELECT PicLibID FROM PicInfoTable GROUP BY PicLibID "
                                            "HAVING count(*) BETWEEN 1 AND 15)"));
        // The query counts the groups that hold between 1 and 15 of the 16 pictures, that is,
        // imports stopped part way. At least 5 of the 20 trials must be such.
        QVERIFY(partial.next());
        QVERIFY2(partial.int64(0) >= 5, qPrintable(QString::number(partial.int64(0))));
    }
    void fullDiskKeepsEveryPictureItStored()
    {
        // The 3 MB disk fills long before forty pictures of 150 KB or more are stored.
        TestStore::SmallDisk disk(m_f.dir.filePath(QStringLiteral("small")), 3 * 1024 * 1024);
        if (!disk.isMounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        m_f.store->closeStore();
        const QString store = disk.path() + QStringLiteral("/pdate.pdb");
        QVERIFY(QFile::copy(m_f.path, store));
        QVERIFY(m_f.store->openStore(store));
        QVERIFY(m_f.store->addAlbum(QStringLiteral("album"), QString()));
        QMap<QString, QByteArray> bytes;
        AlbumStore::PictureFailure failure;
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("p%1").arg(i);
            const QByteArray picture = JpegFixtures::make(JpegFixtures::quarters(16, 16), JpegFixtures::Kind::Baseline)
                                       + randomBytes(150 * 1024 + 4096 * i, quint32(i));
            // The loop stops at the first picture that fails, and that picture is never put into
            // bytes.
            if (!m_f.store->addPictureData(1, name, QStringLiteral(".jpg"), picture, &failure))
                break;
            bytes[name] = picture;
        }
        // The failure must come from the store itself, with code 13, SQLite's code for a full
        // disk.
        QCOMPARE(failure.kind, AlbumStore::PictureFailure::Store);
        QCOMPARE(failure.storeCode, 13); // full
        // More than three pictures must have been stored before the disk filled.
        QVERIFY(bytes.size() > 3);
        m_f.store->closeStore();
        // Opening again before the check shows that what was stored survives a close. The failed
        // picture is not in bytes, so finding it in the store fails checkWholeAndHolding.
        QVERIFY(m_f.store->openStore(store));
        checkWholeAndHolding(bytes);
        m_f.store->closeStore();
    }

    void backupTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        // Worked examples: a name without an extension gets .pdb, and a name with its own
        // extension keeps it. A trailing separator marks a folder, and the backup there is named
        // from the store's base name and the given day. %1 stands for the fixture's folder. In the
        // taken folder the plain name and (2) already exist, so the next free one is (3).
        QTest::newRow("no extension") << "/backup/album" << "/backup/album.pdb";
        QTest::newRow("own extension") << "/backup/album.bak" << "/backup/album.bak";
        QTest::newRow("dot in a folder") << "/my.folder/album" << "/my.folder/album";
        QTest::newRow("folder with its separator") << "/backup/" << "/backup/pdate-2026-12-13.pdb";
        QTest::newRow("folder that is there") << "%1" << "%1/pdate-2026-12-13.pdb";
        QTest::newRow("folder that is there, name taken") << "%1/taken" << "%1/taken/pdate-2026-12-13 (3).pdb";
    }
    void backupTargets()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        // Creates the taken folder with two earlier backups, so that the last row has to count
        // past them.
        QVERIFY(QDir().mkpath(m_f.dir.filePath(QStringLiteral("taken"))));
        for (const char *name : {"taken/pdate-2026-12-13.pdb", "taken/pdate-2026-12-13 (2).pdb"})
            QVERIFY(TestStore::writeFile(m_f.dir.filePath(QLatin1String(name)), "a backup"));
        // The day is passed in, so the expected names do not depend on today's date.
        QCOMPARE(AlbumStore::backupTarget(QStringLiteral("/opt/quilbo/date/pdate.pdb"), target.arg(m_f.dir.path()),
                                          QDate(2026, 12, 13)),
                 file.arg(m_f.dir.path()));
    }

    void backupCopiesAndNeverReplaces()
    {
        fill(3, 100 * 1024);
        const QString folder = m_f.dir.filePath(QStringLiteral("backup"));
        QVERIFY(QDir().mkpath(folder));
        // The target has spaces before and after it. They are dropped, and the copy lands at
        // album.pdb in the folder.
        QVERIFY(m_f.store->backupStore(m_f.path, QStringLiteral("  ") + folder + QStringLiteral("/album ")));
        const QString copy = folder + QStringLiteral("/album.pdb");
        QCOMPARE(TestStore::readFile(copy), TestStore::readFile(m_f.path));
        // A second backup to the same target fails and leaves the first.
        QVERIFY(m_f.store->addAlbum(QStringLiteral("later"), QString()));
        // A change is made first. Because the backup fails, the missing album "later" then shows
        // that the first copy was left as it was.
        QVERIFY(!m_f.store->backupStore(m_f.path, folder + QStringLiteral("/album")));
        // The copy opens with the password and holds the same pictures.
        AlbumStore other;
        QVERIFY(other.openStore(copy));
        QCOMPARE(other.findAlbumId(QStringLiteral("later")), -1);
        for (auto it = m_bytes.cbegin(); it != m_bytes.cend(); ++it)
            QCOMPARE(other.pictureData(other.findPictureId(1, it.key())), it.value());
        other.closeStore();

        // A folder takes the backups inside it, side by side, each whole.
        const QString day = QFileInfo(m_f.path).completeBaseName() + QLatin1Char('-')
                            + QDate::currentDate().toString(Qt::ISODate);
        // The day name is built from the store's base name and today's date, the same pattern that
        // backupTarget uses.
        const QString dotted = m_f.dir.filePath(QStringLiteral("my.folder"));
        QVERIFY(QDir().mkpath(dotted));
        // Backing up to the folder with and without its separator gives the day's name and then
        // (2). The dotted folder exists, so it is taken as a folder and not as a file name with an
        // extension.
        QVERIFY(m_f.store->backupStore(m_f.path, folder));
        QVERIFY(m_f.store->backupStore(m_f.path, folder + QLatin1Char('/')));
        QVERIFY(m_f.store->backupStore(m_f.path, dotted));
        const QStringList inside{QStringLiteral("album.pdb"), QStringLiteral("%1 (2).pdb").arg(day),
                                 QStringLiteral("%1.pdb").arg(day)};
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), inside);
        // Both dated copies must equal the store, byte for byte.
        for (const QString &made : inside.mid(1))
            QCOMPARE(TestStore::readFile(folder + QLatin1Char('/') + made), TestStore::readFile(m_f.path));
        QCOMPARE(QDir(dotted).entryList(QDir::Files), QStringList{QStringLiteral("%1.pdb").arg(day)});
        // The folder's path must not have been used to make a file beside it with .pdb added.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".pdb")));
        // A missing folder, nothing at all.
        QVERIFY(!m_f.store->backupStore(m_f.path, m_f.dir.filePath(QStringLiteral("no/such/album"))));
        // A folder that is missing is refused, and so is a target made of spaces only.
        QVERIFY(!m_f.store->backupStore(m_f.path, m_f.dir.filePath(QStringLiteral("no/such/"))));
        QVERIFY(!m_f.store->backupStore(m_f.path, QStringLiteral("   ")));
    }

    // On file systems that refuse hard links (FAT and exFAT sticks, network
    // shares) the checked copy gets its name another way, never replacing
    // a file there.
    void backupWhereHardLinksAreRefused_data()
    {
        // refuse lists the calls that the preloaded library refuses. An empty value mounts a real
        // FAT image instead.
        QTest::addColumn<QString>("refuse");
        QTest::newRow("link refused") << "link";
        QTest::newRow("link and renameat2 refused") << "link,renameat2";
        QTest::newRow("unnamed files have no name given either") << "anylink";
        QTest::newRow("a FAT file system") << "";
    }
    void backupWhereHardLinksAreRefused()
    {
        QFETCH(QString, refuse);
        fill(3, 100 * 1024);
        m_f.store->closeStore();
        // Each row gets its own folder, named after its data tag, so the rows share no files.
        const QString folder = m_f.dir.filePath(QStringLiteral("stick-") + QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        std::unique_ptr<TestStore::FatDisk> fat;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (refuse.isEmpty()) {
            fat = std::make_unique<TestStore::FatDisk>(folder, m_f.dir.filePath(QStringLiteral("fat.img")));
            if (!fat->isMounted())
                QSKIP(qPrintable(QStringLiteral("no FAT file system can be mounted here: ") + fat->why()));
        } else {
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILBO_REFUSING_LINKS));
            env.insert(QStringLiteral("QUILBO_TEST_REFUSE"), refuse);
        }
        const QString target = folder + QStringLiteral("/album.pdb");
        // Runs the backup tool in the prepared environment and reports whether it exited normally
        // with code 0. When refusalsSeen is true, the tool's error output must report each refused
        // call.
        const auto backUp = [&](bool refusalsSeen) {
            QProcess tool;
            tool.setProcessEnvironment(env);
            tool.start(QStringLiteral(QUILBO_BACKUPSTORE), {m_f.path, target});
            tool.waitForFinished(60000);
            const QString said = QString::fromLocal8Bit(tool.readAllStandardError());
            // (A backup that makes no unnamed file never meets the refusal
            // to name one.)
            for (const QString &call : refuse.split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (refusalsSeen && call != QLatin1String("anylink") && !said.contains(QStringLiteral("refused ") + call))
                    QTest::qFail(qPrintable(QStringLiteral("%1 was not refused: ").arg(call) + said), __FILE__, __LINE__);
            return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        };
        // The first backup must succeed, equal the store and leave no working files, hidden ones
        // included.
        QVERIFY(backUp(true));
        QCOMPARE(TestStore::readFile(target), TestStore::readFile(m_f.path));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("album.pdb")});
        // A file under the name stays as it is.
        QVERIFY(TestStore::writeFile(target, "the user's own file"));
        // false is passed because the tool may refuse the existing name before it reaches the
        // refused calls.
        QVERIFY(!backUp(false));
        QCOMPARE(TestStore::readFile(target), QByteArray("the user's own file"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("album.pdb")});
    }

    // Where neither a link nor a rename that refuses to replace is offered,
    // a crash at any moment leaves nothing under the backup's name, not
    // even an empty file: the name only ever holds the whole copy.
    void crashWhereHardLinksAreRefusedLeavesNoFileUnderTheName()
    {
        fill(3, 100 * 1024);
        m_f.store->closeStore();
        const QString folder = m_f.dir.filePath(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(folder));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILBO_REFUSING_LINKS));
        env.insert(QStringLiteral("QUILBO_TEST_REFUSE"), QStringLiteral("link,renameat2"));
        // The tool is made to die at the renameat call.
        env.insert(QStringLiteral("QUILBO_TEST_DIE_AT"), QStringLiteral("renameat"));
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(QUILBO_BACKUPSTORE), {m_f.path, folder + QStringLiteral("/album.pdb")});
        QVERIFY(tool.waitForFinished(60000));
        // The message on error output proves that the tool died where it was told to, so the
        // missing file below is not only because it stopped earlier.
        QVERIFY2(tool.readAllStandardError().contains("died at renameat"), "the crash did not happen");
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/album.pdb")));
    }

    void backupOnAFullDiskLeavesNothing()
    {
        fill(3, 200 * 1024);
        // Three pictures of 200 KB cannot fit on a 128 KB disk.
        TestStore::SmallDisk disk(m_f.dir.filePath(QStringLiteral("small")), 128 * 1024);
        if (!disk.isMounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        QVERIFY(!m_f.store->backupStore(m_f.path, disk.path() + QStringLiteral("/album")));
        // Hidden files are listed too, so no working file may be left either.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void backupWhileAnotherProcessWrites()
    {
        // The test is skipped where the sqlcipher shell is not installed.
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        if (shell.isEmpty())
            QSKIP("the sqlcipher shell is not installed");
        fill(4, 100 * 1024);
        // A foreign writer, one that takes no lock of ours: the standard
        // shell adding and deleting large pictures, one transaction each.
        QByteArray script = "PRAGMA key = '" + StoreSchema::databasePassword()
                            + "';\nPRAGMA cipher_page_size = 4096;\nPRAGMA busy_timeout = 10000;\n"
                              "PRAGMA foreign_keys = ON;\n";
        // There are 3000 transactions. Transaction i adds a blob of 50000 + (i % 7) * 40000 bytes
        // and then deletes picture i - 3. Worked example: i = 100 adds 130000 bytes and deletes
        // picture 97. So the store keeps changing size the whole time.
        for (int i = 100; i < 3100; ++i)
            script += QStringLiteral("BEGIN; INSERT INTO PicInfoTable VALUES (%1, 1, 'w%1', 'jpg'); "
                                     "INSERT INTO PicTable VALUES (%1, randomblob(%2)); COMMIT; "
                                     "DELETE FROM PicInfoTable WHERE PicInfoID = %3;\n")
                          .arg(i)
                          .arg(50000 + i % 7 * 40000)
                          .arg(i - 3)
                          .toUtf8();
        const QString scriptFile = m_f.dir.filePath(QStringLiteral("writer.sql"));
        QVERIFY(TestStore::writeFile(scriptFile, script));
        QProcess writer;
        writer.setStandardInputFile(scriptFile);
        writer.start(shell, {m_f.path});
        QVERIFY(writer.waitForStarted());

        const QString folder = m_f.dir.filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(folder));
        int made = 0;
        // Up to sixty backups are made while the writer runs, and each must pass integrity_check.
        for (int i = 0; i < 60 && writer.state() == QProcess::Running; ++i) {
            const QString target = folder + QStringLiteral("/b%1.pdb").arg(i);
            QVERIFY(m_f.store->backupStore(m_f.path, target));
            SqlConnection copy;
            copy.open(target);
            StoreSchema::keyConnection(copy);
            SqlStatement check(copy, QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(check.next());
            QVERIFY2(check.text(0) == QLatin1String("ok"), qPrintable(QStringLiteral("backup %1: ").arg(i) + check.text(0)));
            ++made;
        }
        const bool stillWriting = writer.state() == QProcess::Running;
        writer.kill();
        writer.waitForFinished();
        // At least fifty backups must have been made with the writer still running, so they really
        // overlapped its writing.
        QVERIFY2(made >= 50 && stillWriting, qPrintable(QStringLiteral("%1 backups while writing").arg(made)));
    }

    // The copy is read back after its flush and compared with the store:
    // a copy the disk did not keep as written gets no name.
    void backupThatDoesNotReadBackGetsNoName()
    {
        fill(3, 100 * 1024);
        m_f.store->closeStore();
        const QString folder = m_f.dir.filePath(QStringLiteral("bad-disk"));
        QVERIFY(QDir().mkpath(folder));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILBO_REFUSING_LINKS));
        // The preloaded library is told to damage the copies it writes. The error output shows
        // that it did.
        env.insert(QStringLiteral("QUILBO_TEST_DAMAGE_COPIES"), QStringLiteral("1"));
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(QUILBO_BACKUPSTORE), {m_f.path, folder + QStringLiteral("/album.pdb")});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.readAllStandardError().contains("damaged a copy"), "the copy was not damaged");
        // The tool must fail, and no file may be left in the folder, hidden ones included.
        QVERIFY(tool.exitCode() != 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void killedBackupLeavesNothingOrAWholeCopy()
    {
        // Twenty pictures of 1 MB each make a backup last long enough to be killed part way.
        fill(20, 1024 * 1024);
        m_f.store->closeStore();
        const QString tool = QStringLiteral(QUILBO_BACKUPSTORE);
        const QString folder = m_f.dir.filePath(QStringLiteral("killed-backups"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/copy.pdb");
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(QProcess::execute(tool, {m_f.path, target}), 0);
        // Worked example: a run of 200 ms gives a span of 220, so each kill comes between 0 and
        // 219 ms after the start.
        const int span = int(timer.elapsed()) + 20;
        // The timing copy is removed so that every trial starts with no file under the name.
        QVERIFY(QFile::remove(target));
        // The store's bytes are kept to compare against every copy that survives, and against the
        // store afterwards.
        const QByteArray store = TestStore::readFile(m_f.path);
        QRandomGenerator rng(20261211);
        int whole = 0;
        for (int trial = 0; trial < 30; ++trial) {
            QProcess child;
            child.start(tool, {m_f.path, target});
            QVERIFY(child.waitForStarted());
            QTest::qSleep(int(rng.bounded(span)));
            child.kill(); // SIGKILL
            child.waitForFinished();
            // A copy found after a kill must be whole. It is removed so that the next trial starts
            // without it.
            if (QFileInfo::exists(target)) {
                QCOMPARE(TestStore::readFile(target), store);
                ++whole;
                QVERIFY(QFile::remove(target));
            }
        }
        // The killed backups must not have changed the store itself.
        QCOMPARE(TestStore::readFile(m_f.path), store);
        // Each run cleans up what a killed one left under a working name.
        QCOMPARE(QProcess::execute(tool, {m_f.path, target}), 0);
        // After a run that is not killed, only the copy may remain, with nothing left under a
        // working name.
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left == QStringList{QStringLiteral("copy.pdb")}, qPrintable(left.join(QLatin1Char(' '))));
        qInfo("%d of 30 killed backups had finished", whole);
    }

private:
    // An album of n pictures of random bytes of the size.
    void fill(int n, int size)
    {
        // The album is created only once, so every call of fill adds to album 1.
        if (m_f.store->findAlbumId(QStringLiteral("album")) < 0)
            QVERIFY(m_f.store->addAlbum(QStringLiteral("album"), QString()));
        // m_bytes describes only the pictures of the latest fill.
        m_bytes.clear();
        for (int i = 0; i < n; ++i) {
            const QString name = QStringLiteral("p%1").arg(i);
            // The seed i + 1 makes each picture's bytes the same on every run for a given size.
            m_bytes[name] = randomBytes(size, quint32(i + 1));
            TestStore::addPictureBytes(m_f.dir, 1, name, m_bytes[name]);
        }
    }

    // Turns the fixture's store into one of an earlier version, without a
    // map of its pages.
    void makeOlder()
    {
        // In SQLite a change to auto_vacuum takes effect only when VACUUM rebuilds the file.
        m_f.store->connection().execFixed("PRAGMA auto_vacuum = NONE");
        m_f.store->connection().execFixed("VACUUM");
        SqlStatement mode(m_f.store->connection(), QStringLiteral("PRAGMA auto_vacuum"));
        QVERIFY(mode.next());
        QCOMPARE(int(mode.int64(0)), 0);
    }

    // Every picture still in the album holds its bytes.
    void checkPictures()
    {
        QStringList names;
        m_f.store->listPictureNames(1, &names);
        // An empty album fails here, so a store that lost every picture cannot pass without
        // checking anything.
        QVERIFY(!names.isEmpty());
        for (const QString &name : names)
            QCOMPARE(m_f.store->pictureData(m_f.store->findPictureId(1, name)), m_bytes.value(name));
    }

    // The store checks whole, and each of its pictures is one of these.
    void checkWholeAndHolding(const QMap<QString, QByteArray> &bytes)
    {
        SqlStatement check(m_f.store->connection(), QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check.next());
        QCOMPARE(check.text(0), QStringLiteral("ok"));
        SqlStatement all(m_f.store->connection(), QStringLiteral("SELECT PicInfoID, PicName FROM PicInfoTable"));
        int pictures = 0;
        while (all.next()) {
            QVERIFY2(bytes.contains(all.text(1)), qPrintable(all.text(1)));
            // Every row must name one of the expected pictures and hold exactly its bytes.
            QCOMPARE(m_f.store->pictureData(int(all.int64(0))), bytes.value(all.text(1)));
            ++pictures;
        }
        // Combined with the check above, this shows that no expected picture is missing. The count
        // may be larger, because names repeat across albums.
        QVERIFY(pictures >= bytes.size());
    }

    QStringList workingFiles() const
    {
        // Only hidden names containing "compact" in the fixture's folder count as working files.
        return QDir(m_f.dir.path()).entryList({QStringLiteral(".*compact*")}, QDir::Files | QDir::Hidden);
    }

    TestStore::Fixture m_f;
    // The bytes of the latest fill, by picture name.
    QMap<QString, QByteArray> m_bytes;
};

QTEST_GUILESS_MAIN(TestMaintenance)
#include "test_maintenance.moc"
