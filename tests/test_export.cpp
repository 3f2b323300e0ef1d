// The album export dialog: its checks, the export folder rule, the album
// password, and runs whose files are the imported files byte for byte.

#include "FormFixture.h"
#include "Modal.h"
#include "AlbumStore.h"
#include "AlbumExportDialog.h"
#include "TestStore.h"
#include "TextRules.h"
#include "JpegFixtures.h"
#include "Sql.h"

#include <QFileDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Lists every entry of the folder, hidden ones included and "." and ".." left out, sorted by name.
// A folder that does not exist gives an empty list. Tests compare the whole list, so any stray or
// left-over file in an export folder fails them.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Records the progress text each time it is drawn.
class TextRecorder : public QObject
{
public:
    QStringList texts;
    // Appends the label's text at each paint, in paint order, and returns false so the label still
    // paints. The cast holds only because this filter is installed on the progress label alone.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            texts.append(static_cast<QLabel *>(watched)->text());
        return false;
    }
};

} // namespace

class TestExport : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test. Album ids follow the order of addAlbum, so id 1 is "旅行" and id 3 is
    // "empty". m_files is a QMap, so iterating it and its keys() go in sorted key order.
    void init()
    {
        QVERIFY(m_f.setUp());
        QVERIFY(m_f.store->addAlbum(QStringLiteral("旅行"), QString()));
        QVERIFY(m_f.store->addAlbum(QStringLiteral("secret"), QStringLiteral("pw1")));
        QVERIFY(m_f.store->addAlbum(QStringLiteral("empty"), QString()));
        m_files.clear();
        // Camera files, a picture that is not a JPEG, and one with metadata
        // a re-encoding would drop.
        m_files[QStringLiteral("beach")] = JpegFixtures::make(JpegFixtures::quarters(64, 48), JpegFixtures::Kind::Progressive);
        // The bytes after the end of the JPEG survive only if export copies the stored bytes
        // instead of decoding and re-encoding them.
        m_files[QStringLiteral("海边")] = JpegFixtures::make(JpegFixtures::quarters(30, 20), JpegFixtures::Kind::Baseline)
                                          + QByteArray("trailing bytes of a camera");
        // Not a picture, yet it is still stored and expected back as "drawing.jpg".
        m_files[QStringLiteral("drawing")] = JpegFixtures::notAPicture();
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
            TestStore::addPictureBytes(m_f.dir, 1, it.key(), it.value());
        // Each test gets its own target folder name: out1, out2 and so on.
        m_target = m_f.dir.filePath(QStringLiteral("out%1").arg(++m_run));
        QVERIFY(QDir().mkpath(m_target));
        m_form = std::make_unique<AlbumExportDialog>(*m_f.library);
        // The dialog must be exposed before the focus and isVisible checks in the tests can hold.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup()
    {
        // The dialog goes first because it holds a reference to the fixture's library, which
        // tearDown ends.
        m_form.reset();
        m_f.tearDown();
    }

    void layout()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("相册导出"));
        QCOMPARE(m_form->size(), QSize(384, 194));
        QCOMPARE(m_form->albumChooser->geometry(), QRect(72, 69, 283, 20));
        QCOMPARE(m_form->targetFolderEdit->geometry(), QRect(72, 105, 265, 18));
        QCOMPARE(m_form->exportButton->text(), QStringLiteral("开始导出"));
        QCOMPARE(m_form->closeButton->text(), QStringLiteral("关闭"));
        QCOMPARE(m_form->albumStatus->text(), QStringLiteral("当前相册："));
        QCOMPARE(m_form->albumChooser->currentText(), QStringLiteral("<选择相册>"));
        // The progress label stays hidden until an export runs.
        QVERIFY(!m_form->progressLabel->isVisible());
    }

    // Folder rule: blanks around the target are trimmed and a trailing separator is dropped before
    // the album name is joined on. An album name with a slash, or equal to "." or "..", gives an
    // empty folder, so export cannot leave the target or land in it.
    void exportFolderRule_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "/photos" << "旅行" << "/photos/旅行";
        QTest::newRow("trailing separator") << "/photos/" << "旅行" << "/photos/旅行";
        QTest::newRow("blanks around") << "  /photos \t" << "旅行" << "/photos/旅行";
        QTest::newRow("album with a slash") << "/photos" << "a/b" << "";
        QTest::newRow("album ..") << "/photos" << ".." << "";
        QTest::newRow("album .") << "/photos" << "." << "";
    }
    void exportFolderRule()
    {
        QFETCH(QString, target);
        QFETCH(QString, album);
        QFETCH(QString, folder);
        QCOMPARE(AlbumExportDialog::exportFolder(target, album), folder);
    }

    // Three refusals, in order. With no album chosen, focus goes to the chooser. With a blank
    // target, focus goes to the folder edit. With a missing target, an error is shown and nothing
    // is created on the way. Each click adds exactly one prompt, since the list is compared whole.
    void startChecks()
    {
        m_form->targetFolderEdit->setText(m_target);
        m_form->exportButton->click();
        QCOMPARE(QApplication::focusWidget(), m_form->albumChooser);
        choose(QStringLiteral("旅行"));
        m_form->targetFolderEdit->setText(QStringLiteral("   "));
        m_form->exportButton->click();
        QCOMPARE(QApplication::focusWidget(), m_form->targetFolderEdit);
        m_form->targetFolderEdit->setText(m_f.dir.filePath(QStringLiteral("no/such/folder")));
        m_form->exportButton->click();
        QVERIFY(!QFileInfo::exists(m_f.dir.filePath(QStringLiteral("no"))));
        QCOMPARE(m_f.prompts->messages,
                 (QList<PromptRecord>{
                     {PromptKind::Info, QStringLiteral("提示"), QStringLiteral("请选择一个相册!")},
                     {PromptKind::Info, QStringLiteral("提示"), QStringLiteral("请选择将导出到的目录")},
                     {PromptKind::Error, QStringLiteral("错误"), QStringLiteral("导出的目录语法是否拼写错误或磁盘是否已满!")},
                 }));
    }

    void protectedAlbum_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("right") << "pw1" << true;
        QTest::newRow("wrong") << "pw2" << false;
        QTest::newRow("cancelled") << "" << false;
    }
    void protectedAlbum()
    {
        QFETCH(QString, answer);
        QFETCH(bool, chosen);
        // The queued answer is given to the password prompt that choosing the album raises. An
        // empty answer stands for cancelling it.
        m_f.prompts->queuePassword(answer);
        choose(QStringLiteral("secret"));
        // Index 0 is the "<选择相册>" placeholder, so a refused album leaves the chooser on it.
        QCOMPARE(m_form->albumChooser->currentIndex() != 0, chosen);
        QCOMPARE(m_form->albumStatus->text(), chosen ? QStringLiteral("当前相册: secret  ") : QStringLiteral("当前相册: "));
        const bool warned = !chosen && !answer.isEmpty();
        // A wrong, non-empty password adds one more message, the warning. A right or cancelled one
        // adds none.
        QCOMPARE(m_f.prompts->messages.size(), warned ? 2 : 1);
        if (warned)
            QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("访问密码不正确,不能导出该相册的相片!"));
    }

    void roundTripIsByteIdentical()
    {
        choose(QStringLiteral("旅行"));
        // The trailing separator must not double up: the folder checked below is m_target + "/旅行".
        m_form->targetFolderEdit->setText(m_target + QLatin1Char('/'));
        TextRecorder recorder;
        m_form->progressLabel->installEventFilter(&recorder);
        m_form->exportButton->click();
        const QString folder = m_target + QStringLiteral("/旅行");
        QStringList expected;
        // Every name gets ".jpg", whatever its bytes are, so "drawing" is exported as
        // "drawing.jpg".
        for (const QString &name : m_files.keys())
            expected.append(name + QStringLiteral(".jpg"));
        expected.sort();
        QCOMPARE(entries(folder), expected);
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
            QCOMPARE(TestStore::readFile(folder + QLatin1Char('/') + it.key() + QStringLiteral(".jpg")), it.value());
        // The recorder must have seen the progress text naming this folder followed by "/1" at
        // some paint during the run.
        QVERIFY(recorder.texts.contains(QStringLiteral("正在导出:   ") + folder + QStringLiteral("/1")));
        QCOMPARE(m_f.prompts->messages.last(),
                 (PromptRecord{PromptKind::Info, QStringLiteral("提示"), QStringLiteral("导出图片已完成!")}));
        QVERIFY(!m_form->progressLabel->isVisible());
        // After the run the label is hidden again and the button usable, so a second click below
        // starts a new export.
        QVERIFY(m_form->exportButton->isEnabled());

        // Again into the same folder: every file replaced, the same bytes.
        TestStore::writeFile(folder + QStringLiteral("/beach.jpg"), "stale");
        // A second run must overwrite the stale file. The unchanged entry list shows that no
        // renamed copy or temporary file is left beside it.
        m_form->exportButton->click();
        QCOMPARE(TestStore::readFile(folder + QStringLiteral("/beach.jpg")), m_files.value(QStringLiteral("beach")));
        QCOMPARE(entries(folder), expected);
        QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("导出图片已完成!"));
    }

    void emptyAlbum()
    {
        choose(QStringLiteral("empty"));
        m_form->targetFolderEdit->setText(m_target);
        m_form->exportButton->click();
        // An empty album still gets its folder before the "no pictures" notice.
        QVERIFY(QFileInfo(m_target + QStringLiteral("/empty")).isDir());
        QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("该相册下暂未发现图片!"));
    }

    void pictureNamesNeverLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "../../escaped";
        QTest::newRow("dot dot") << "..";
    }
    void pictureNamesNeverLeaveTheFolder()
    {
        QFETCH(QString, name);
        // A name only an older store or a direct edit could hold.
        SqlStatement rename(m_f.store->connection(), QStringLiteral("Update PicInfoTable Set PicName = ? Where PicName = 'drawing'"));
        rename.bind(1, name).exec();
        choose(QStringLiteral("旅行"));
        m_form->targetFolderEdit->setText(m_target);
        m_form->exportButton->click();
        QCOMPARE(m_f.prompts->messages.last(),
                 (PromptRecord{PromptKind::Error, QStringLiteral("错误"), QStringLiteral("导出图片失败!")}));
        // The export fails as a whole, yet nothing but the album folder appears in the target.
        QCOMPARE(entries(m_target), QStringList{QStringLiteral("旅行")});
        QVERIFY(!QFileInfo::exists(m_f.dir.filePath(QStringLiteral("escaped.jpg"))));
        // Any files that were written must carry the names of known pictures.
        for (const QString &file : entries(m_target + QStringLiteral("/旅行")))
            QVERIFY(m_files.contains(QFileInfo(file).completeBaseName()));
    }

    // A name made elsewhere with invisible characters is written without
    // them.
    void invisibleCharactersStayOutOfFileNames()
    {
        // The name holds a right-to-left override (U+202E) and a zero-width space (U+200B). Once
        // both are dropped, the file must be named "drawgnp".
        SqlStatement rename(m_f.store->connection(),
                            QStringLiteral("Update PicInfoTable Set PicName = ? Where PicName = 'drawing'"));
        rename.bind(1, QStringLiteral("draw\u202Egnp\u200B")).exec();
        choose(QStringLiteral("旅行"));
        m_form->targetFolderEdit->setText(m_target);
        m_form->exportButton->click();
        QStringList names;
        for (const QString &file : entries(m_target + QStringLiteral("/旅行")))
            names.append(QFileInfo(file).completeBaseName());
        QVERIFY2(names.contains(QStringLiteral("drawgnp")), qPrintable(names.join(QLatin1Char(' '))));
        for (const QString &name : std::as_const(names))
            QVERIFY(isSafeName(name));
    }

    // Three cases: the album folder is a symlink, a picture file is a symlink to an existing file,
    // or a picture file is a symlink to nothing. The expected message shows whether the refusal
    // came while making the folder or while writing a picture.
    void symlinksAreNeverWrittenThrough_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<QString>("message");
        QTest::newRow("album folder") << "旅行" << false << "导出的目录语法是否拼写错误或磁盘是否已满!";
        QTest::newRow("picture file") << "旅行/beach.jpg" << false << "导出图片失败!";
        QTest::newRow("dangling picture file") << "旅行/beach.jpg" << true << "导出图片失败!";
    }
    void symlinksAreNeverWrittenThrough()
    {
        QFETCH(QString, link);
        QFETCH(bool, dangling);
        QFETCH(QString, message);
        // The victim: a folder or a file outside the export folder.
        const QString victims = m_f.dir.filePath(QStringLiteral("victims%1").arg(m_run));
        QVERIFY(QDir().mkpath(victims));
        // A link path without a slash is the album folder itself.
        const bool folder = !link.contains(QLatin1Char('/'));
        const QString victim = victims + (folder ? QStringLiteral("/folder") : QStringLiteral("/photo.jpg"));
        if (folder)
            QVERIFY(QDir().mkpath(victim));
        else if (!dangling)
            QVERIFY(TestStore::writeFile(victim, "the victim's own bytes"));
        // For a file link, the real album folder must exist first so the link can sit inside it.
        if (!folder)
            QVERIFY(QDir().mkpath(m_target + QStringLiteral("/旅行")));
        QVERIFY(QFile::link(victim, m_target + QLatin1Char('/') + link));

        choose(QStringLiteral("旅行"));
        m_form->targetFolderEdit->setText(m_target);
        m_form->exportButton->click();
        QCOMPARE(m_f.prompts->messages.last(), (PromptRecord{PromptKind::Error, QStringLiteral("错误"), message}));
        // The victim folder must stay empty. A dangling link's target must still not exist, so
        // export must not create it through the link. A linked file keeps its own bytes.
        if (folder)
            QCOMPARE(entries(victim), QStringList());
        else if (dangling)
            QVERIFY(!QFileInfo::exists(victim));
        else
            QCOMPARE(TestStore::readFile(victim), QByteArray("the victim's own bytes"));
        // The link itself is neither removed nor replaced by a regular file.
        QVERIFY(QFileInfo(m_target + QLatin1Char('/') + link).isSymLink());
    }

    void fullDiskLeavesOnlyWholeFiles()
    {
        // A 64 KiB tmpfs. The big picture, over 100 KiB, cannot fit on it, while the small one
        // can.
        TestStore::SmallDisk disk(m_f.dir.filePath(QStringLiteral("small")), 64 * 1024);
        if (!disk.isMounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        QByteArray big(100 * 1024, 'x');
        big.prepend(JpegFixtures::make(JpegFixtures::quarters(8, 8), JpegFixtures::Kind::Baseline));
        // Album 3 is "empty". The "a-"/"b-" prefixes put the small picture first by name.
        TestStore::addPictureBytes(m_f.dir, 3, QStringLiteral("a-small"), m_files.value(QStringLiteral("beach")));
        TestStore::addPictureBytes(m_f.dir, 3, QStringLiteral("b-big"), big);
        choose(QStringLiteral("empty"));
        m_form->targetFolderEdit->setText(disk.path());
        m_form->exportButton->click();
        QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("导出图片失败!"));
        const QString folder = disk.path() + QStringLiteral("/empty");
        // After the failure only the whole small file remains: no partial copy of the big one is
        // left.
        QCOMPARE(entries(folder), QStringList{QStringLiteral("a-small.jpg")});
        QCOMPARE(TestStore::readFile(folder + QStringLiteral("/a-small.jpg")), m_files.value(QStringLiteral("beach")));
    }

    void exportCommandOpensTheDialog()
    {
        // The test's own dialog is dropped so that only the one opened by the action is seen.
        m_form.reset();
        auto main = FormFixture::open(m_f);
        QWidget *owner = nullptr;
        // The handler runs on the next modal dialog. It records the owner only if that dialog is
        // an export dialog, and closes any dialog so trigger() returns.
        onNextModal([&](QDialog *d) {
            if (qobject_cast<AlbumExportDialog *>(d))
                owner = d->parentWidget();
            d->close();
        });
        main->action("exportAlbumAction")->trigger();
        QCOMPARE(owner, main.get());
    }

private:
    // Acts as a user would. albumListOpening refills the chooser first. Then activated is emitted
    // by hand, because setCurrentIndex alone does not emit it. An album not in the list gives
    // index -1.
    void choose(const QString &album)
    {
        m_form->albumListOpening();
        const int index = m_form->albumChooser->findText(album);
        m_form->albumChooser->setCurrentIndex(index);
        emit m_form->albumChooser->activated(index);
    }

    TestStore::Fixture m_f;
    std::unique_ptr<AlbumExportDialog> m_form;
    // Picture name to the exact bytes stored for it, which exports must reproduce.
    QMap<QString, QByteArray> m_files;
    QString m_target;
    int m_run = 0;
};

QTEST_MAIN(TestExport)
#include "test_export.moc"
