// Commands on the shown picture: previous and next, delete, save as,
// rename, print and the wallpaper.

#include "FormFixture.h"
#include "JpegCodec.h"
#include "JpegFixtures.h"
#include "Modal.h"
#include "PhotoFacts.h"
#include "AlbumStore.h"
#include "PictureSaveDialog.h"
#include "Wallpaper.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using FormFixture::albumNode;

namespace {

// A CommandRunner that starts nothing: it records each program with its arguments and reports
// success, so the wallpaper test can compare the exact command line that would have run.
class RecordingRunner : public CommandRunner
{
public:
    // One entry per run call, program first and then its arguments, in call order; the wallpaper
    // test counts entries to tell whether a command was issued at all.
    QList<QStringList> commands;
    // Every program is reported under /usr/bin/ without looking for it, which is why the expected
    // command reads "/usr/bin/feh" whatever tools are installed.
    QString find(const QString &program) override { return QStringLiteral("/usr/bin/") + program; }
    CommandResult run(const QString &program, const QStringList &args) override
    {
        commands.append(QStringList{program} + args);
        // The same result, built from true, 0 and empty bytes, is returned for every command,
        // whatever it was.
        return {true, 0, QByteArray()};
    }
};

} // namespace

// Each test slot gets a freshly built store and window from init, and both are torn down by
// cleanup, so no slot depends on what another changed.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the standard albums are made first, then "last" with its one 40 by 30
    // JPEG "end", and only then is the window opened, so the tree already holds "last" after
    // "empty".
    void init()
    {
        QVERIFY(m_f.setUp());
        FormFixture::makeAlbums(m_f);
        // A last album with one picture, after the empty one.
        m_f.store->addAlbum(QStringLiteral("last"), QString());
        TestStore::addPictureBytes(m_f.dir, m_f.store->findAlbumId(QStringLiteral("last")), QStringLiteral("end"),
                                   JpegFixtures::make(JpegFixtures::quarters(40, 30), JpegFixtures::Kind::Baseline));
        // The window is opened only once the store holds every album, so its tree is read from the
        // final contents.
        m_form = FormFixture::open(m_f);
        // Only the root is expanded here; tests that need the pictures of "secret" or "last"
        // expand that album themselves.
        FormFixture::expand(*m_form, FormFixture::root(*m_form));
    }
    void cleanup()
    {
        // The window is released before the fixture is torn down, the reverse of the order init
        // built them in.
        m_form.reset();
        m_f.tearDown();
    }

    // nextNode walks depth first: the root, then each album followed by its pictures, so "empty",
    // which has no children, is followed straight by "last".
    void treeOrder()
    {
        QModelIndex root = FormFixture::root(*m_form);
        QStringList forward;
        // The walk ends when nextNode gives an invalid index, which it does after "end", the
        // tree's last node.
        for (QModelIndex n = root; n.isValid(); n = AlbumTreeView::nextNode(n))
            forward.append(FormFixture::text(n));
        QCOMPARE(forward, (QStringList{"所有相册", "open", "cat", "dog", "bmp", "secret", "hidden", "other", "x",
                                       "empty", "last", "end"}));
        QStringList backward;
        // Starting at "end" and prepending each node, the backward walk must rebuild exactly the
        // forward list.
        for (QModelIndex n = FormFixture::child(albumNode(*m_form, "last"), 0); n.isValid(); n = AlbumTreeView::previousNode(n))
            backward.prepend(FormFixture::text(n));
        QCOMPARE(backward, forward);
    }

    void previousAndNext()
    {
        QModelIndex open = albumNode(*m_form, "open");
        // Child 1 of "open" is dog; one step forward must land on child 2, bmp, the album's last
        // picture.
        select(FormFixture::child(open, 1)); // dog
        m_form->action("nextPictureAction")->trigger();
        QCOMPARE(FormFixture::current(*m_form), FormFixture::child(open, 2));
        // Past the last picture: the next album's node, no password asked
        // although it is protected, and an empty viewer.
        FormFixture::child<QToolButton>(*m_form, "nextButton")->click();
        // Stepping past bmp reaches the next album, "secret", as an album node only, so no picture
        // is loaded from it.
        QCOMPARE(FormFixture::current(*m_form), albumNode(*m_form, "secret"));
        QVERIFY(!FormFixture::isExpanded(*m_form, albumNode(*m_form, "secret")));
        QVERIFY(FormFixture::view(*m_form)->picture().isNull());
        // The current node is no longer a picture, so next and previous have nothing to step from
        // in the two checks below.
        QVERIFY(FormFixture::levelOf(FormFixture::current(*m_form)) != AlbumTreeModel::Level::Picture);
        m_form->action("nextPictureAction")->trigger(); // nothing now
        QCOMPARE(FormFixture::current(*m_form), albumNode(*m_form, "secret"));
        m_form->action("previousPictureAction")->trigger();
        QCOMPARE(FormFixture::current(*m_form), albumNode(*m_form, "secret"));

        select(FormFixture::child(open, 0)); // cat
        // The picture is zoomed first so the step back can be seen to reset the zoom.
        FormFixture::viewer(*m_form)->zoomIn();
        // Previous from cat, the album's first picture, selects the "open" album node itself and
        // empties the viewer.
        FormFixture::child<QToolButton>(*m_form, "previousButton")->click(); // previous
        QCOMPARE(FormFixture::current(*m_form), open);
        QVERIFY(!FormFixture::viewer(*m_form)->isZoomed());
        QVERIFY(FormFixture::view(*m_form)->picture().isNull());

        // After the last picture of the last album, next does nothing.
        QModelIndex end = FormFixture::child(albumNode(*m_form, "last"), 0);
        // "end" is the last node of the whole tree, so next has nowhere to go and leaves the
        // picture shown.
        select(end);
        m_form->action("nextPictureAction")->trigger();
        QCOMPARE(FormFixture::current(*m_form), end);
        QVERIFY(!FormFixture::view(*m_form)->picture().isNull());
        // The picture that is not a JPEG was stepped past before its decode
        // ended: nothing was said on the way.
        QCOMPARE(m_f.prompts->messages.size(), 0);
    }

    void deletePicture()
    {
        // Nothing, the root or an album selected.
        m_form->action("deletePictureAction")->trigger();
        // With an album selected, the button gives the same prompt as the action gave with nothing
        // selected, hence two equal records.
        select(albumNode(*m_form, "open"));
        FormFixture::child<QToolButton>(*m_form, "deleteButton")->click();
        const PromptRecord choose{PromptKind::Info, QStringLiteral("提示"), QStringLiteral("请选择图片!")};
        QCOMPARE(m_f.prompts->messages, (QList<PromptRecord>{choose, choose}));
        // Cleared so that the later comparison counts only the delete questions.
        m_f.prompts->messages.clear();

        const PromptRecord question{PromptKind::YesNo, QStringLiteral("提示"), QStringLiteral("确定要删除该图片吗?")};
        QModelIndex open = albumNode(*m_form, "open");
        select(FormFixture::child(open, 0));
        // The queued answer is given to the next yes/no prompt; No leaves the three pictures and
        // cat's id of 1 in place.
        m_f.prompts->queueYesNo(IdNo);
        m_form->action("deletePictureAction")->trigger();
        QCOMPARE(FormFixture::childCount(open), 3);
        // Cat is picture id 1 of album 1; after a delete the same lookup gives -1.
        QCOMPARE(m_f.store->findPictureId(1, QStringLiteral("cat")), 1);

        // Yes: gone from the store and the tree; the next picture is shown.
        m_f.prompts->queueYesNo(IdYes);
        m_form->action("deletePictureAction")->trigger();
        QCOMPARE(m_f.store->findPictureId(1, QStringLiteral("cat")), -1);
        QCOMPARE(FormFixture::childCount(open), 2);
        // Selection moves to the new child 0, dog, which was the second picture before cat went.
        QCOMPARE(FormFixture::current(*m_form), FormFixture::child(open, 0));
        QCOMPARE(FormFixture::current(*m_form).parent(), open);
        // Settling lets the newly selected picture finish loading before the viewer is checked.
        FormFixture::settle(*m_form);
        QVERIFY(!FormFixture::view(*m_form)->picture().isNull());
        // Both the declined and the accepted delete asked the same question, so there are two
        // records.
        QCOMPARE(m_f.prompts->messages, (QList<PromptRecord>{question, question}));

        // The only picture of an album: the album node is selected after.
        QModelIndex last = albumNode(*m_form, "last");
        // "last" must be expanded here because init expanded only the root.
        FormFixture::expand(*m_form, last);
        select(FormFixture::child(last, 0));
        m_f.prompts->queueYesNo(IdYes);
        m_form->action("deletePictureAction")->trigger();
        QCOMPARE(FormFixture::childCount(last), 0);
        QCOMPARE(FormFixture::current(*m_form), last);
        QVERIFY(FormFixture::view(*m_form)->picture().isNull());
        QCOMPARE(FormFixture::imageIndex(last), 2);

        // The store fails: the tree is left as it was.
        select(FormFixture::child(open, 0));
        // With the store closed, the delete fails inside the store and the tree must stay at two
        // pictures.
        m_f.store->closeStore();
        // Cleared so that the final prompt is the failure error and not the question before it.
        m_f.prompts->messages.clear();
        m_f.prompts->queueYesNo(IdYes);
        m_form->action("deletePictureAction")->trigger();
        QCOMPARE(FormFixture::childCount(open), 2);
        QCOMPARE(m_f.prompts->messages.last(),
                 (PromptRecord{PromptKind::Error, QStringLiteral("错误"), QStringLiteral("删除指定图片失败!")}));
    }

    // The rows show the rule: ".jpg" is added unless the name already ends in jpg or jpeg in any
    // letter case; ".png" is kept and ".jpg" added after it.
    void joinSaveName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "/out/holiday" << "/out/holiday.jpg";
        QTest::newRow("jpg") << "/out/holiday.jpg" << "/out/holiday.jpg";
        QTest::newRow("JPG") << "/out/holiday.JPG" << "/out/holiday.JPG";
        QTest::newRow("jpeg") << "/out/holiday.jpeg" << "/out/holiday.jpeg";
        QTest::newRow("other extension") << "/out/holiday.png" << "/out/holiday.png.jpg";
        // The dot in "my.photos" belongs to the folder, so it is not taken as the name's extension
        // and ".jpg" is still added.
        QTest::newRow("dot in the folder") << "/my.photos/sea" << "/my.photos/sea.jpg";
        QTest::newRow("chinese") << "/out/长城" << "/out/长城.jpg";
    }
    void joinSaveName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // joinSaveName is static, so it is checked without a window or dialog.
        QCOMPARE(MainWindow::joinSaveName(chosen), written);
    }

    void saveAs()
    {
        // With nothing shown, no dialog opens.
        m_form->action("savePictureAsAction")->trigger();

        QModelIndex open = albumNode(*m_form, "open");
        // Cat, the first picture of "open", is the one shown and saved below.
        select(FormFixture::child(open, 0));
        // A JPEG shown as stored (zoomed, but not turned) is saved as its
        // own file.
        FormFixture::viewer(*m_form)->zoomIn();
        // The stored bytes are read straight from the store so the saved file can be compared byte
        // for byte.
        const QByteArray stored = m_f.store->pictureData(
            m_f.store->findPictureId(m_f.store->findAlbumId(QStringLiteral("open")), QStringLiteral("cat")));
        const QString folder = m_f.dir.filePath(QStringLiteral("saved"));
        // The folder must exist before the dialog is pointed at it.
        QVERIFY(QDir().mkpath(folder));
        QString title;
        QString filter;
        // The callback runs when the next modal dialog opens; the values it captures by reference
        // are checked after the click returns.
        onNextModal([&](QDialog *d) {
            auto *dialog = qobject_cast<PictureSaveDialog *>(d);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            filter = dialog->nameFilters().join(QLatin1Char('|'));
            // The first time, the dialog starts in the application's own folder.
            QCOMPARE(dialog->directory().absolutePath(), QCoreApplication::applicationDirPath());
            // The name is typed without an extension, so the file written is holiday.jpg.
            choose(dialog, folder, QStringLiteral("holiday"));
        });
        FormFixture::child<QToolButton>(*m_form, "saveButton")->click();
        QCOMPARE(title, QStringLiteral("Save file"));
        QCOMPARE(filter, QStringLiteral("jpg文件(*.jpg)"));
        const QString file = folder + QStringLiteral("/holiday.jpg");
        QCOMPARE(TestStore::readFile(file), stored);
        // Hidden files are counted too, so no temporary file may be left beside the saved picture.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);

        // The next time the dialog starts at that file; it replaces it
        // without asking.
        QString startFolder;
        QString startName;
        bool previewed = false;
        onNextModal([&](QDialog *d) {
            auto *dialog = qobject_cast<PictureSaveDialog *>(d);
            startFolder = dialog->directory().absolutePath();
            startName = dialog->findChild<QLineEdit *>()->text();
            // Decoded off the window's thread, shown as soon as it is.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->preview()->pixmap().isNull(), 10000);
            previewed = true;
            // Accepting the preselected name writes over holiday.jpg; the listing after the
            // trigger shows it is still the only file.
            static_cast<QDialog *>(dialog)->accept();
        });
        m_form->action("savePictureAsAction")->trigger();
        QCOMPARE(startFolder, folder);
        QCOMPARE(startName, QStringLiteral("holiday.jpg"));
        QVERIFY(previewed); // the file it starts at is previewed at once
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("holiday.jpg")});

        // Cancelled: nothing written, nothing said.
        onNextModal([&](QDialog *d) { d->reject(); });
        m_form->action("savePictureAsAction")->trigger();
        // No prompt was raised anywhere in this test, including the overwrite and the cancel.
        QCOMPARE(m_f.prompts->messages.size(), 0);
    }

    // A picture shown turned, or of another format, is saved as shown,
    // with the date taken and the camera of its file, upright.
    void saveAsKeepsThePhotosFacts_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("turns");
        QTest::newRow("JPEG, turned") << "jpg" << 1;
        QTest::newRow("PNG") << "png" << 0;
    }
    void saveAsKeepsThePhotosFacts()
    {
        QFETCH(QString, format);
        QFETCH(int, turns);
        const QImage image = JpegFixtures::quarters(40, 30);
        QByteArray bytes;
        // The jpg row builds a baseline JPEG carrying a date taken, a make and a model; the png
        // row encodes the same pixels with no such facts.
        if (format == QLatin1String("jpg")) {
            bytes = JpegFixtures::withExifFacts(JpegFixtures::make(image, JpegFixtures::Kind::Baseline),
                                                "2024:05:01 12:34:56", "Canon", "Canon EOS 5D");
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&buffer, "PNG"));
        }
        const int album = m_f.store->findAlbumId(QStringLiteral("last"));
        // The picture is added after the window opened, so the tree is refreshed before it can be
        // selected.
        TestStore::addPictureBytes(m_f.dir, album, QStringLiteral("facts"), bytes);
        m_form->action("refreshAction")->trigger();
        FormFixture::expand(*m_form, albumNode(*m_form, "last"));
        // The new picture is expected as the second child of "last", after "end".
        select(FormFixture::child(albumNode(*m_form, "last"), 1));
        for (int i = 0; i < turns; ++i)
            FormFixture::viewer(*m_form)->turnClockwise();
        const QString folder = m_f.dir.filePath(QStringLiteral("facts"));
        QVERIFY(QDir().mkpath(folder));
        onNextModal([&](QDialog *d) { choose(qobject_cast<PictureSaveDialog *>(d), folder, QStringLiteral("out")); });
        m_form->action("savePictureAsAction")->trigger();
        const QByteArray saved = TestStore::readFile(folder + QStringLiteral("/out.jpg"));
        // The source is 40 by 30; one clockwise turn gives 30 by 40, while no turn keeps 40 by 30.
        QCOMPARE(JpegCodec::decode(saved).size(), turns % 2 ? QSize(30, 40) : QSize(40, 30));
        const PhotoFacts facts = photoFacts(saved);
        // "2024:05:01 12:34:56" is read back as "2024-05-01 12:34", with the seconds gone; the PNG
        // row has no date, so it is empty.
        QCOMPARE(facts.taken, format == QLatin1String("jpg") ? QStringLiteral("2024-05-01 12:34") : QString());
        // The pixels are saved upright, so the orientation written is 1.
        QCOMPARE(JpegCodec::exifOrientation(saved), 1);
    }

    void saveAsReplacesALinkNotItsTarget()
    {
        select(FormFixture::child(albumNode(*m_form, "open"), 0));
        const QString folder = m_f.dir.filePath(QStringLiteral("linked"));
        QVERIFY(QDir().mkpath(folder));
        const QString victim = m_f.dir.filePath(QStringLiteral("victim.jpg"));
        QVERIFY(TestStore::writeFile(victim, "the victim's own bytes"));
        // link.jpg points at a file outside the save folder, so writing through the link would
        // change the victim.
        QVERIFY(QFile::link(victim, folder + QStringLiteral("/link.jpg")));
        // choose takes a QFileDialog, so the plain cast is enough here.
        onNextModal([&](QDialog *d) { choose(qobject_cast<QFileDialog *>(d), folder, QStringLiteral("link.jpg")); });
        m_form->action("savePictureAsAction")->trigger();
        QCOMPARE(TestStore::readFile(victim), QByteArray("the victim's own bytes"));
        const QFileInfo saved(folder + QStringLiteral("/link.jpg"));
        // The name now holds a regular file of its own instead of the link.
        QVERIFY(!saved.isSymLink());
        // What was saved is the shown cat, which decodes at 64 by 48.
        QCOMPARE(JpegCodec::decode(TestStore::readFile(saved.filePath())).size(), QSize(64, 48));
        QCOMPARE(m_f.prompts->messages.size(), 0);
    }

    void saveAsOnAFullDisk()
    {
        // A 16 KiB tmpfs; mounting it needs root, so the test is skipped where it cannot be made.
        TestStore::SmallDisk disk(m_f.dir.filePath(QStringLiteral("small")), 16 * 1024);
        if (!disk.isMounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        FormFixture::viewer(*m_form)->loadedPicture() = QImage();
        select(FormFixture::child(albumNode(*m_form, "open"), 0));
        // Zoomed far in and turned, the picture's JPEG data outgrow the
        // small disk.
        for (int i = 0; i < 32; ++i)
            FormFixture::viewer(*m_form)->zoomIn();
        // A turned picture is written as shown rather than copied from the store, which, with the
        // zoom, makes data too big for the disk.
        FormFixture::viewer(*m_form)->turnClockwise();
        onNextModal([&](QDialog *d) {
            auto *dialog = qobject_cast<PictureSaveDialog *>(d);
            choose(dialog, disk.path(), QStringLiteral("big.jpg"));
        });
        m_form->action("savePictureAsAction")->trigger();
        // Exactly one error is raised, and it names a full disk.
        QCOMPARE(m_f.prompts->messages,
                 (QList<PromptRecord>{{PromptKind::Error, QStringLiteral("错误"),
                                       QStringLiteral("图片另存为失败!,请检查磁盘是否已满!")}}));
        // All entries, hidden ones included, are counted, so no partial file may stay on the small
        // disk.
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
    }

    void renameAndPrint()
    {
        select(albumNode(*m_form, "open"));
        // With an album selected this rename opens no editor; only one prompt is expected over the
        // whole test.
        m_form->action("renamePictureAction")->trigger();
        QModelIndex cat = FormFixture::child(albumNode(*m_form, "open"), 0);
        select(cat);
        FormFixture::viewer(*m_form)->zoomIn();
        // The tree menu's rename resets the zoom and puts the view back to its unzoomed size.
        m_form->action("treeRenamePictureAction")->trigger(); // the tree menu's rename
        QVERIFY(!FormFixture::viewer(*m_form)->isZoomed());
        // The view is 80 pixels narrower than the viewer and just as tall.
        QCOMPARE(FormFixture::view(*m_form)->size(), QSize(FormFixture::viewer(*m_form)->width() - 80, FormFixture::viewer(*m_form)->height()));
        // The rename edits the node in place, so the editor is a line edit inside the tree,
        // holding the current name.
        auto *editor = FormFixture::tree(*m_form)->findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("cat"));
        // Escape closes the editor without renaming.
        QTest::keyClick(editor, Qt::Key_Escape);

        QString opened;
        // The print dialog is identified by its object name and closed at once.
        onNextModal([&](QDialog *d) {
            opened = d->objectName();
            d->reject();
        });
        FormFixture::child<QToolButton>(*m_form, "printButton")->click();
        QCOMPARE(opened, QStringLiteral("printPreview"));
        QCOMPARE(m_f.prompts->messages,
                 (QList<PromptRecord>{{PromptKind::Info, QStringLiteral("提示"), QStringLiteral("请选择一张图片")}}));
    }

    void wallpaperTakesTheShownPicture()
    {
        QTemporaryDir data;
        // Pointing the data folder at a temporary directory keeps the wallpaper file out of the
        // user's home; the desktop and display values make Wallpaper pick the command checked
        // below.
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "i3");
        qputenv("DISPLAY", ":99");
        auto runner = std::make_unique<RecordingRunner>();
        RecordingRunner *commands = runner.get();
        // The runner is handed over as a unique_ptr; the raw pointer kept before the move is how
        // the test reads what was run.
        Wallpaper::setCommandRunner(std::move(runner));

        m_form->action("wallpaperCentredAction")->trigger(); // nothing shown: nothing happens
        QVERIFY(commands->commands.isEmpty());

        select(FormFixture::child(albumNode(*m_form, "open"), 0));
        FormFixture::viewer(*m_form)->zoomIn();
        FormFixture::viewer(*m_form)->turnClockwise();
        // The size is taken after the zoom and the turn, and the written file must decode to
        // exactly that size.
        const QSize shown = FormFixture::view(*m_form)->pictureSize();
        m_form->action("wallpaperStretchedAction")->trigger();
        const QString file = data.path() + QStringLiteral("/quilbo2009/wallpaper/wallpaperimage.jpg");
        // One command only: the stretched style runs feh with --bg-scale on the written file.
        QCOMPARE(commands->commands, (QList<QStringList>{{"/usr/bin/feh", "--bg-scale", file}}));
        QCOMPARE(JpegCodec::decode(TestStore::readFile(file)).size(), shown);
        QVERIFY(FormFixture::viewer(*m_form)->isZoomed()); // unchanged by the command
        // Kept to show that answering No below leaves the file's bytes untouched.
        const QByteArray plain = TestStore::readFile(file);

        // A protected album's picture: asked first; no leaves everything as
        // it was, yes writes it for the user alone. The next wallpaper set
        // here replaces that clear copy.
        m_f.prompts->queuePassword(QStringLiteral("pw1"));
        // Opening "secret" uses the password queued just before it.
        FormFixture::expand(*m_form, albumNode(*m_form, "secret"));
        select(FormFixture::child(albumNode(*m_form, "secret"), 0));
        // The question names the wallpaper folder inside the temporary data folder.
        const QString asked = QStringLiteral("这张图片所在的相册设置了密码。设为桌面壁纸后,这张图片将以未加密的形式保存在 %1 "
                                             "中,直到设置下一张壁纸。\n确实要设为桌面壁纸吗?")
                                  .arg(data.path() + QStringLiteral("/quilbo2009/wallpaper"));
        m_f.prompts->queueYesNo(IdNo);
        m_form->action("wallpaperCentredAction")->trigger();
        QCOMPARE(m_f.prompts->messages.last(), (PromptRecord{PromptKind::YesNo, QStringLiteral("提示"), asked}));
        // No issued no command, so there is still only the first one.
        QCOMPARE(commands->commands.size(), 1);
        QCOMPARE(TestStore::readFile(file), plain);
        m_f.prompts->queueYesNo(IdYes);
        m_form->action("wallpaperCentredAction")->trigger();
        QCOMPARE(commands->commands.size(), 2);
        const QByteArray clearCopy = TestStore::readFile(file);
        QVERIFY(clearCopy != plain);
        // The copy of the protected picture must not be readable by the group or by others.
        QCOMPARE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // A picture from an unprotected album asks nothing and writes over the earlier copy.
        select(FormFixture::child(albumNode(*m_form, "open"), 1)); // dog, not the same picture
        m_form->action("wallpaperCentredAction")->trigger();
        QCOMPARE(commands->commands.size(), 3);
        // Only the one wallpaper file is left in the folder; the earlier copy is replaced, not
        // kept beside it.
        QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{QStringLiteral("wallpaperimage.jpg")});
        QVERIFY(TestStore::readFile(file) != clearCopy);
        m_f.prompts->messages.clear();

        // When it cannot be done, the user is told.
        qunsetenv("DISPLAY");
        // With no display and an empty desktop name, the command cannot be chosen and a warning is
        // shown instead.
        qputenv("XDG_CURRENT_DESKTOP", "");
        m_form->action("wallpaperTiledAction")->trigger();
        QCOMPARE(m_f.prompts->messages,
                 (QList<PromptRecord>{{PromptKind::Warning, QStringLiteral("警告"),
                                       QStringLiteral("无法设置桌面壁纸: 不能识别当前的桌面环境!")}}));
    }

private:
    // Sets the tree's current node and then settles, so any picture load has ended before the
    // caller checks the window.
    void select(QModelIndex node)
    {
        FormFixture::tree(*m_form)->setCurrentIndex(node);
        FormFixture::settle(*m_form);
    }

    // Types a name into the save dialog in a folder and accepts it.
    static void choose(QFileDialog *dialog, const QString &folder, const QString &name)
    {
        dialog->setDirectory(folder);
        // The name is typed into the dialog's name field, found by its object name, and then
        // accepted like a user's entry.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
        static_cast<QDialog *>(dialog)->accept();
    }

    // Holds the store, its folder, the recorded prompts and the library, all rebuilt by init for
    // each test.
    TestStore::Fixture m_f;
    // The main window under test, created in init and released in cleanup.
    std::unique_ptr<MainWindow> m_form;
};

// Creates the application and runs every private slot, with init before it and cleanup after it.
QTEST_MAIN(TestCommands)
#include "test_commands.moc"
