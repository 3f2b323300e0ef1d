// What a disk can do to a run: a write that fails once (a disk that fills
// up, or fails) at every point of a run, one run per point, where no run may
// report success with less data and the store must open whole after every
// run; and a power cut, which keeps only what was flushed, in the order it
// was flushed.

#include "AlbumStore.h"
#include "JpegFixtures.h"
#include "Sql.h"
#include "StorePages.h"
#include "StoreSchema.h"
#include "TestStore.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace {

const QString kPassword = QStringLiteral("Secret 1");

struct Outcome
{
    int exitCode = -1;
    QString output;
};

// The store at path opened and every page of it checked; its album's
// pictures (name to bytes) in *pictures. Empty when it is whole, else what
// is wrong.
QString openWhole(const QString &path, const QString &album, QMap<QString, QByteArray> *pictures,
                  const QString &password = QString())
{
    AlbumStore store;
    if (!store.openStore(path))
        return QStringLiteral("does not open: ") + store.openFailureMessage();
    try {
        const QString damage = StorePages::findDamage(store.connection());
        if (!damage.isEmpty())
            return damage;
        SqlStatement check(store.connection(), QStringLiteral("PRAGMA integrity_check"));
        if (!check.next() || check.text(0) != QLatin1String("ok"))
            return QStringLiteral("integrity check: ") + check.text(0);
        const int albumId = store.findAlbumId(album);
        if (albumId < 0)
            return QString();
        if (store.albumHasPassword(album) && !store.checkAlbumPassword(album, password))
            return QStringLiteral("the album does not open with its password");
        QStringList names;
        store.listPictureNames(albumId, &names);
        for (const QString &name : names)
            pictures->insert(name, store.pictureData(store.findPictureId(albumId, name)));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

bool albumProtected(const QString &path, const QString &album)
{
    AlbumStore store;
    return store.openStore(path) && store.albumHasPassword(album);
}

} // namespace

class TestDiskFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(m_dir.filePath(QStringLiteral("camera")));
        // One picture larger than the engine's cache of pages, which it
        // then writes out before the commit as well; two small ones.
        for (int i = 1; i <= 3; ++i) {
            const QString name = QStringLiteral("IMG_%1").arg(i);
            const QImage image = i == 1 ? JpegFixtures::noisy(2400, 1800, 1) : JpegFixtures::noisy(360, 240, unsigned(i));
            m_sources[name] = JpegFixtures::make(image, JpegFixtures::Kind::Baseline);
            QVERIFY(TestStore::writeFile(m_dir.filePath(QStringLiteral("camera/") + name + QStringLiteral(".jpg")),
                                         m_sources[name]));
        }
        AlbumCipher::useLeastCostForTests(true);
    }

    void terminalImport_data() { failures(); }
    void terminalImport()
    {
        QFETCH(QString, failure);
        makeBase({});
        const QString folder = m_dir.filePath(QStringLiteral("camera"));
        sweep(failure, QStringLiteral(QUILBO_PROGRAM),
              {QStringLiteral("--store"), runStore(), QStringLiteral("--import"), QStringLiteral("A"), folder},
              [this](const Outcome &run) {
                  const int stored = importedWhole(run);
                  if (run.exitCode == 0)
                      QVERIFY2(stored == m_sources.size(), qPrintable("success told of less:\n" + run.output));
              });
    }

    // The same through the window's dialog, which makes the thumbnails as
    // the pictures come in: what it says was imported is in the store.
    void windowFolderImport_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no room") << QStringLiteral("ENOSPC");
    }
    void windowFolderImport()
    {
        QFETCH(QString, failure);
        makeBase({});
        const QString folder = m_dir.filePath(QStringLiteral("camera"));
        sweep(failure, QStringLiteral(QUILBO_WINDOW_IMPORT), {runStore(), QStringLiteral("A"), folder},
              [this](const Outcome &run) {
                  const int stored = importedWhole(run);
                  static const QRegularExpression told(QStringLiteral("导入了 (\\d+) 张图片"));
                  const QRegularExpressionMatch imported = told.match(run.output);
                  if (imported.hasMatch())
                      QVERIFY2(stored >= imported.captured(1).toInt(),
                               qPrintable("told of more than was stored:\n" + run.output));
              });
    }

    void passwordSetAndRemove_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("setting");
        // Each way of failing once: every point of both is some hundred runs.
        QTest::newRow("set, no room") << QStringLiteral("ENOSPC") << true;
        QTest::newRow("remove, input/output error") << QStringLiteral("EIO") << false;
    }
    void passwordSetAndRemove()
    {
        QFETCH(QString, failure);
        QFETCH(bool, setting);
        makeBase(setting ? QString() : kPassword, false);
        const QString from = setting ? QString() : kPassword;
        const QString to = setting ? kPassword : QString();
        sweep(failure, QStringLiteral(QUILBO_ALBUMPASSWORD),
              {QStringLiteral("--least-cost"), runStore(), QStringLiteral("keep"), from, to},
              [this, setting](const Outcome &run) {
                  QMap<QString, QByteArray> stored;
                  const QString damage = openWhole(runStore(), QStringLiteral("keep"), &stored, kPassword);
                  QVERIFY2(damage.isEmpty(), qPrintable(damage + "\n" + run.output));
                  QCOMPARE(stored, m_stored);
                  if (run.exitCode == 0)
                      QCOMPARE(albumProtected(runStore(), QStringLiteral("keep")), setting);
              });
    }

    void compaction_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("older");
        QTest::newRow("in place, no room") << QStringLiteral("ENOSPC") << false;
        QTest::newRow("in place, input/output error") << QStringLiteral("EIO") << false;
        QTest::newRow("into a copy, input/output error") << QStringLiteral("EIO") << true;
    }
    void compaction()
    {
        QFETCH(QString, failure);
        QFETCH(bool, older);
        makeBase({}, false);
        {
            AlbumStore store;
            QVERIFY(store.openStore(baseStore()));
            if (older) {
                store.connection().execFixed("PRAGMA auto_vacuum = NONE");
                store.connection().execFixed("VACUUM");
            }
            QVERIFY(store.deletePicture(store.findAlbumId(QStringLiteral("keep")), QStringLiteral("IMG_2")));
        }
        QMap<QString, QByteArray> left = m_stored;
        left.remove(QStringLiteral("IMG_2"));
        sweep(failure, QStringLiteral(QUILBO_COMPACTSTORE), {runStore()}, [this, left](const Outcome &run) {
            QMap<QString, QByteArray> stored;
            const QString damage = openWhole(runStore(), QStringLiteral("keep"), &stored);
            QVERIFY2(damage.isEmpty(), qPrintable(damage + "\n" + run.output));
            QCOMPARE(stored, left);
            QVERIFY2(QDir(runFolder()).entryList({QStringLiteral(".*compact*")}, QDir::Hidden | QDir::Files).isEmpty(),
                     "a working file is left");
        });
    }

    // A commit that cuts the store short (a compaction) or rewrites an
    // album (a password) is told done only once the removal of its journal
    // is on the disk: a journal that came back after a power cut would be
    // played back over the shortened file, and fill the pictures moved from
    // its end with zeros, or undo the password that was told set.
    void journalRemovalIsFlushedFirst_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("compaction") << QStringLiteral(QUILBO_COMPACTSTORE) << QStringList{runStore()};
        QTest::newRow("password set") << QStringLiteral(QUILBO_ALBUMPASSWORD)
                                      << QStringList{QStringLiteral("--least-cost"), runStore(), QStringLiteral("keep"),
                                                     QString(), kPassword};
    }
    void journalRemovalIsFlushedFirst()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        makeBase({});
        {
            AlbumStore store;
            QVERIFY(store.openStore(baseStore()));
            QVERIFY(store.deletePicture(store.findAlbumId(QStringLiteral("keep")), QStringLiteral("IMG_1")));
        }
        copyBase();
        const QString traceFile = m_dir.filePath(QStringLiteral("trace"));
        QFile::remove(traceFile);
        const Outcome run = runWith(program, arguments, QString(), 0, traceFile);
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        const QStringList calls = QString::fromLocal8Bit(TestStore::readFile(traceFile)).split(QLatin1Char('\n'));
        const QString journal = QStringLiteral("unlink ") + runStore() + QStringLiteral("-journal");
        const QStringList folderFlushes{QStringLiteral("fsync ") + runFolder(), QStringLiteral("fdatasync ") + runFolder()};
        int removals = 0;
        bool shrunk = false;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (calls.at(i) == QStringLiteral("ftruncate ") + runStore())
                shrunk = true;
            if (calls.at(i) != journal)
                continue;
            ++removals;
            // Flushed before anything else touches the store, or the run ends.
            const qsizetype flushed = i + 1 < calls.size() && folderFlushes.contains(calls.at(i + 1)) ? i + 1 : -1;
            QVERIFY2(flushed > 0, qPrintable(QStringLiteral("the journal's removal at call %1 is not flushed:\n").arg(i)
                                             + calls.mid(i, 4).join(QLatin1Char('\n'))));
        }
        QVERIFY(removals > 0);
        if (QTest::currentDataTag() == QLatin1String("compaction"))
            QVERIFY2(shrunk, "the compaction did not cut the store short");
    }

    void backup_data() { failures(); }
    void backup()
    {
        QFETCH(QString, failure);
        makeBase({});
        const QString target = runFolder() + QStringLiteral("/saved.pdb");
        sweep(failure, QStringLiteral(QUILBO_BACKUPSTORE), {runStore(), target}, [this, target](const Outcome &run) {
            QMap<QString, QByteArray> stored;
            QString damage = openWhole(runStore(), QStringLiteral("keep"), &stored);
            QVERIFY2(damage.isEmpty(), qPrintable(damage + "\n" + run.output));
            QCOMPARE(stored, m_sources);
            if (run.exitCode != 0) {
                QVERIFY2(!QFileInfo::exists(target), "a failed backup left a file under its name");
                return;
            }
            QMap<QString, QByteArray> saved;
            damage = openWhole(target, QStringLiteral("keep"), &saved);
            QVERIFY2(damage.isEmpty(), qPrintable("the backup: " + damage));
            QCOMPARE(saved, m_sources);
        });
    }

private:
    void failures()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no room") << QStringLiteral("ENOSPC");
        QTest::newRow("input/output error") << QStringLiteral("EIO");
    }

    // The store of the run opens whole and every picture its album "A"
    // holds is one of the sources, whole; how many it holds (-1 when not).
    int importedWhole(const Outcome &run)
    {
        QMap<QString, QByteArray> stored;
        const QString damage = openWhole(runStore(), QStringLiteral("A"), &stored);
        [&] { QVERIFY2(damage.isEmpty(), qPrintable(damage + "\n" + run.output)); }();
        for (auto p = stored.cbegin(); p != stored.cend(); ++p)
            [&] { QVERIFY2(p.value() == m_sources.value(p.key()), qPrintable(p.key() + " is not whole")); }();
        return QTest::currentTestFailed() ? -1 : int(stored.size());
    }

    QString baseStore() const { return m_dir.filePath(QStringLiteral("base/s.pdb")); }
    QString runFolder() const { return m_dir.filePath(QStringLiteral("run")); }
    QString runStore() const { return runFolder() + QStringLiteral("/s.pdb"); }

    // A store holding the album "keep" with the three pictures (protected
    // with the password, when one is given), or the two small ones alone:
    // the large one matters only where the engine's cache of pages is the
    // default (the work on an album's pictures or a copy takes a larger one).
    void makeBase(const QString &password, bool large = true)
    {
        QDir(m_dir.filePath(QStringLiteral("base"))).removeRecursively();
        QDir().mkpath(m_dir.filePath(QStringLiteral("base")));
        QString error;
        QVERIFY2(StoreSchema::createEmptyStore(baseStore(), &error), qPrintable(error));
        AlbumStore store;
        QVERIFY(store.openStore(baseStore()));
        QVERIFY(store.addAlbum(QStringLiteral("keep"), password));
        const int album = store.findAlbumId(QStringLiteral("keep"));
        m_stored = m_sources;
        if (!large)
            m_stored.remove(QStringLiteral("IMG_1"));
        for (auto p = m_stored.cbegin(); p != m_stored.cend(); ++p)
            QVERIFY(store.addPicture(album, m_dir.filePath(QStringLiteral("camera/") + p.key() + QStringLiteral(".jpg"))));
    }

    // A fresh copy of the base folder at the run folder.
    void copyBase()
    {
        QDir(runFolder()).removeRecursively();
        QDir().mkpath(runFolder());
        const QDir base(m_dir.filePath(QStringLiteral("base")));
        for (const QString &file : base.entryList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::copy(base.filePath(file), runFolder() + QLatin1Char('/') + file));
    }

    Outcome runWith(const QString &program, const QStringList &arguments, const QString &failure, int failingWrite,
                    const QString &traceFile = QString())
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILBO_FAILING_WRITES));
        env.insert(QStringLiteral("QUILBO_TEST_WRITES_UNDER"), runFolder() + QLatin1Char('/'));
        env.insert(QStringLiteral("QUILBO_TEST_FAIL_ERRNO"), failure);
        env.insert(QStringLiteral("QUILBO_TEST_WRITE_COUNT"), m_dir.filePath(QStringLiteral("count")));
        if (failingWrite > 0)
            env.insert(QStringLiteral("QUILBO_TEST_FAIL_WRITE"), QString::number(failingWrite));
        if (!traceFile.isEmpty())
            env.insert(QStringLiteral("QUILBO_TEST_TRACE"), traceFile);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        process.closeWriteChannel();
        if (!process.waitForFinished(120000))
            return {};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAll())};
    }

    // Runs the program once to count its writes, then once for every write
    // with that one failing, judging what each run left.
    void sweep(const QString &failure, const QString &program, const QStringList &arguments,
               const std::function<void(const Outcome &)> &judge)
    {
        copyBase();
        QFile::remove(m_dir.filePath(QStringLiteral("count")));
        const Outcome clean = runWith(program, arguments, failure, 0);
        QVERIFY2(clean.exitCode == 0, qPrintable(clean.output));
        judge(clean);
        if (QTest::currentTestFailed())
            return;
        const int points = TestStore::readFile(m_dir.filePath(QStringLiteral("count"))).trimmed().toInt();
        QVERIFY(points > 0);
        int failed = 0;
        for (int point = 1; point <= points; ++point) {
            copyBase();
            const Outcome run = runWith(program, arguments, failure, point);
            QVERIFY2(run.exitCode >= 0, qPrintable(QStringLiteral("point %1: did not end\n").arg(point) + run.output));
            QVERIFY2(run.output.contains(QLatin1String("failed write")),
                     qPrintable(QStringLiteral("point %1 was never reached").arg(point)));
            failed += run.exitCode != 0;
            judge(run);
            if (QTest::currentTestFailed()) {
                qWarning("at point %d of %d", point, points);
                return;
            }
        }
        qInfo("%s: %d points, %d told as failed, %d as done whole", qPrintable(failure), points, failed,
              points - failed);
    }

    QTemporaryDir m_dir;
    QMap<QString, QByteArray> m_sources;
    // What the base store's album holds.
    QMap<QString, QByteArray> m_stored;
};

QTEST_GUILESS_MAIN(TestDiskFaults)
#include "test_diskfaults.moc"
