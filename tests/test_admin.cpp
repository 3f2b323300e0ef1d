// The album password dialogs, the compact and backup dialogs, the About box,
// and the commands that open them.

#include "AboutDialog.h"
#include "BackupStoreDialog.h"
#include "CompactStoreDialog.h"
#include "FormFixture.h"
#include "Modal.h"
#include "ChangeAlbumPasswordDialog.h"
#include "SetAlbumPasswordDialog.h"
#include "NewAlbumDialog.h"
#include "PasswordPromptBox.h"

#include <QFileDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>
#include <QToolButton>

namespace {

// Qt Test cases that drive the album password dialogs, the compact and backup dialogs, the About
// box and the main window's commands against a fresh store from TestStore::Fixture.
// ScriptedPrompts records every message a form raises, so each test fills fields, clicks buttons,
// then compares the recorded prompts and the store's state. init() must run before each test to
// make the store and its three albums, and cleanup() drops the library before the store.
// onNextModal installs a handler that fills and closes the next modal dialog, so a trigger() that
// opens one returns. choose() refills an album chooser from the library and selects an album by
// its shown text.
void choose(AlbumLibrary &library, AlbumChooser *combo, const QString &album)
{
    refillAlbumChooser(library, combo, combo->itemText(0));
    combo->setCurrentIndex(combo->findText(album));
}

// Notes the gauge's text and the button's state each time the gauge is drawn.
class GaugeRecorder : public QObject
{
public:
    // The form must outlive the recorder, because every paint reads the form's gauge and start
    // button.
    explicit GaugeRecorder(CompactStoreDialog *form) : m_form(form) {}
    QStringList seen;
    // Returning false lets each paint still reach the gauge, so recording only observes. Reading
    // the state at paint time shows what the user saw, for example "正在压缩... disabled" while
    // compaction runs.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            seen.append(m_form->progressBar->format() + (m_form->startButton->isEnabled() ? " enabled" : " disabled"));
        return false;
    }

private:
    CompactStoreDialog *m_form;
};

} // namespace

class TestAdmin : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts with three albums: "open" with no password, "secret" with "Abc1", and
    // "other" with "xyz". The data rows depend on these, as when "xyz" is tried as the old
    // password of "secret".
    void init()
    {
        QVERIFY(m_f.setUp());
        QVERIFY(m_f.store->addAlbum(QStringLiteral("open"), QString()));
        QVERIFY(m_f.store->addAlbum(QStringLiteral("secret"), QStringLiteral("Abc1")));
        QVERIFY(m_f.store->addAlbum(QStringLiteral("other"), QStringLiteral("xyz")));
    }
    void cleanup() { m_f.tearDown(); }

    // Each row gives the album to choose (empty means none), the two entries, the single expected
    // message and the object name that should then have focus. An empty focus marks the one row
    // that succeeds.
    void setPassword_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no album") << "" << "a" << "a" << "请选择一个相册！" << "albumChooser";
        QTest::newRow("already protected") << "secret" << "a" << "a" << "该相册已经设置了认证密码,请选择其它相册!" << "albumChooser";
        QTest::newRow("abc and ABC") << "open" << "abc" << "ABC" << "两次输入的密码不一致,请重新输入" << "confirmEdit";
        QTest::newRow("both empty") << "open" << " " << "" << "请输入访问密码!" << "passwordEdit";
        QTest::newRow("set") << "open" << " pw1 " << "pw1" << "相册密码设置成功,请记住新密码!" << "";
    }
    void setPassword()
    {
        QFETCH(QString, album);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        SetAlbumPasswordDialog form(*m_f.library);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The album chooser has the focus as soon as the dialog shows.
        QCOMPARE(QApplication::focusWidget(), form.albumChooser);
        if (!album.isEmpty())
            choose(*m_f.library, form.albumChooser, album);
        form.passwordEdit->setText(first);
        form.confirmEdit->setText(second);
        form.setButton->click();
        // Every click raises exactly one prompt, whether it succeeds or fails.
        QCOMPARE(m_f.prompts->messages.size(), 1);
        QCOMPARE(m_f.prompts->messages.first().text, message);
        QVERIFY(form.isVisible()); // it stays open
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // Only the row with no focus target may leave "open" protected. In that row " pw1 " and
        // "pw1" match, and "PW1" then passes, so blanks around a password are dropped and the
        // check ignores case.
        const bool set = focus.isEmpty();
        QCOMPARE(m_f.store->albumHasPassword(QStringLiteral("open")), set);
        if (set) {
            QVERIFY(m_f.store->checkAlbumPassword(QStringLiteral("open"), QStringLiteral("PW1")));
            // After success the album counts as protected, so a second click is refused like the
            // "already protected" row.
            form.setButton->click(); // the same album again
            QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("该相册已经设置了认证密码,请选择其它相册!"));
        }
    }

    void setPasswordFiltersAndFailures()
    {
        SetAlbumPasswordDialog form(*m_f.library);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Typed keys are filtered: "a b,c-1" becomes "abc1", and a Chinese character sent to the
        // confirm entry leaves it empty.
        QTest::keyClicks(form.passwordEdit, QStringLiteral("a b,c-1"));
        QTest::sendKeyEvent(QTest::Click, form.confirmEdit, Qt::Key_unknown, QStringLiteral("密"), Qt::NoModifier);
        QCOMPARE(form.passwordEdit->text(), QStringLiteral("abc1"));
        QCOMPARE(form.confirmEdit->text(), QString());
        // The album went away after the list was filled.
        choose(*m_f.library, form.albumChooser, QStringLiteral("open"));
        QVERIFY(m_f.store->deleteAlbum(QStringLiteral("open")));
        form.confirmEdit->setText(QStringLiteral("abc1"));
        // Setting a password on the deleted album gives one Error prompt titled "错误". The dialog
        // does not re-check the stale chooser entry.
        form.setButton->click();
        QCOMPARE(m_f.prompts->messages,
                 (QList<PromptRecord>{{PromptKind::Error, QStringLiteral("错误"), QStringLiteral("相册密码设置失败!")}}));
    }

    // Every password entry takes the same keys, and says when one is
    // refused: "Secret 1" typed where the password is set is "Secret1"
    // where it is asked for, never a lock-out.
    void everyPasswordEntryTakesTheSameKeys()
    {
        NewAlbumDialog newAlbum(*m_f.library);
        SetAlbumPasswordDialog setPassword(*m_f.library);
        ChangeAlbumPasswordDialog changePassword(*m_f.library);
        PasswordPromptBox prompt(QStringLiteral("访问密码"), QStringLiteral("该相册已设置访问密码,请输入密码:"));
        // Seven entries from four windows, including the prompt box's own entry, all go through
        // the same filter.
        const QList<QLineEdit *> entries{newAlbum.passwordEdit,         setPassword.passwordEdit,
                                         setPassword.confirmEdit,       changePassword.oldPasswordEdit,
                                         changePassword.newPasswordEdit, changePassword.confirmEdit,
                                         prompt.entry()};
        for (QLineEdit *entry : entries) {
            entry->window()->show();
            QVERIFY(QTest::qWaitForWindowExposed(entry->window()));
            entry->setFocus();
            // Any earlier tooltip is hidden, and the test waits until it is gone, so the checks
            // below see only tooltips raised by this typing.
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
            QTest::keyClicks(entry, QStringLiteral("Secret1"));
            // Letters and digits alone raise no tooltip.
            QVERIFY(!QToolTip::isVisible());
            entry->clear();
            // The space and "!" are dropped, leaving "Secret1", and the refusal is shown as a
            // tooltip.
            QTest::keyClicks(entry, QStringLiteral("Secret 1!"));
            QCOMPARE(entry->text(), QStringLiteral("Secret1"));
            QCOMPARE(QToolTip::text(), QStringLiteral("密码只能输入字母和数字"));
            // Hiding each window lets the next entry's window take the focus.
            entry->window()->hide();
        }
    }

    // The kind column holds a PromptKind as an int, and the expected title follows from it: "提示"
    // for Info, "警告" otherwise. The "new ones differ" row shows that a mismatch between the new
    // entries is reported even when the old password is also wrong.
    void changePassword_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no album") << "" << "x" << "" << "" << int(PromptKind::Info) << "请选择相册 !";
        QTest::newRow("no password yet") << "open" << "x" << "" << "" << int(PromptKind::Warning) << "该相册还没有设置密码!";
        QTest::newRow("old blanks only") << "secret" << "   " << "n" << "n" << int(PromptKind::Warning) << "请输入旧密码!";
        QTest::newRow("new ones differ, old wrong too") << "secret" << "bad" << "abc" << "ABC" << int(PromptKind::Warning) << "新密码不一致!";
        QTest::newRow("another album's password") << "secret" << "xyz" << "n" << "n" << int(PromptKind::Warning) << "旧密码错误!";
        // " aBC1 " passes for "Abc1", and "新密码" matches " 新密码 ", so blanks are trimmed and the old
        // password is compared without regard to case.
        QTest::newRow("old in other case") << "secret" << " aBC1 " << "新密码" << " 新密码 " << int(PromptKind::Info) << "密码修改成功!";
    }
    void changePassword()
    {
        QFETCH(QString, album);
        QFETCH(QString, old);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(int, kind);
        QFETCH(QString, message);
        ChangeAlbumPasswordDialog form(*m_f.library);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (!album.isEmpty())
            choose(*m_f.library, form.albumChooser, album);
        form.oldPasswordEdit->setText(old);
        form.newPasswordEdit->setText(new1);
        form.confirmEdit->setText(new2);
        form.changeButton->click();
        QCOMPARE(m_f.prompts->messages, (QList<PromptRecord>{{PromptKind(kind), kind == int(PromptKind::Info)
                                                                                     ? QStringLiteral("提示")
                                                                                     : QStringLiteral("警告"),
                                                               message}}));
        QVERIFY(form.isVisible());
        // After a change, the old password fails on a second click. Every other row must leave
        // "secret" without the tried new password "n".
        if (message == QLatin1String("密码修改成功!")) {
            QVERIFY(m_f.store->checkAlbumPassword(QStringLiteral("secret"), QStringLiteral("新密码")));
            form.changeButton->click(); // the old password no longer passes
            QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("旧密码错误!"));
        } else {
            QVERIFY(!m_f.store->checkAlbumPassword(QStringLiteral("secret"), QStringLiteral("n")));
        }
    }

    // An album open in the tree whose password is set stays open for
    // whoever set it: its pictures go on showing.
    void settingThePasswordOfAnOpenAlbumKeepsItOpen()
    {
        // Album id 1 is the one the tree shows as "open" here, since its first child shows picture
        // "p".
        for (const char *name : {"p", "q", "r", "s"})
            TestStore::addPictureBytes(m_f.dir, 1, QLatin1String(name),
                                       JpegFixtures::make(JpegFixtures::quarters(8, 8), JpegFixtures::Kind::Baseline));
        auto main = FormFixture::open(m_f);
        const QModelIndex open = FormFixture::albumNode(*main, QStringLiteral("open"));
        FormFixture::expand(*main, open);
        FormFixture::select(*main, FormFixture::child(open, 0));
        QTRY_COMPARE(FormFixture::viewer(*main)->shownPicture().name, QStringLiteral("p"));
        // The handler fills the modal dialog, sets the password, then closes it, so trigger()
        // returns.
        onNextModal([this](QDialog *d) {
            auto *form = static_cast<SetAlbumPasswordDialog *>(d);
            choose(*m_f.library, form->albumChooser, QStringLiteral("open"));
            form->passwordEdit->setText(QStringLiteral("pw1"));
            form->confirmEdit->setText(QStringLiteral("pw1"));
            form->setButton->click();
            form->closeButton->click();
        });
        main->action("setAlbumPasswordAction")->trigger();
        QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("相册密码设置成功,请记住新密码!"));
        QVERIFY(m_f.store->albumHasPassword(QStringLiteral("open")));
        // Setting the password does not collapse the album that was already open.
        QVERIFY(FormFixture::isExpanded(*main, open));
        // (Not one of the neighbours decoded ahead before.)
        FormFixture::select(*main, FormFixture::child(open, 3));
        // Only the success prompt was raised, so the newly protected album kept showing pictures
        // without asking for its password.
        QTRY_COMPARE(FormFixture::viewer(*main)->shownPicture().name, QStringLiteral("s"));
        QCOMPARE(m_f.prompts->messages.size(), 1);
        // Closed, it asks for its password as any protected album.
        FormFixture::collapse(*main, open);
        // Collapsing the album locks it again, so reopening it needs its password.
        QVERIFY(!m_f.library->isUnlocked(QStringLiteral("open")));
    }

    void removingThePasswordOpensTheAlbumFreely()
    {
        // Album id 2 is "secret", the one whose password is removed below.
        TestStore::addPictureBytes(m_f.dir, 2, QStringLiteral("p"),
                                   JpegFixtures::make(JpegFixtures::quarters(8, 8), JpegFixtures::Kind::Baseline));
        {
            // The dialog lives in its own block, so it is destroyed before the main window opens.
            // The correct old password with empty new entries removes the password, as the check
            // after the block shows.
            ChangeAlbumPasswordDialog form(*m_f.library);
            form.show();
            choose(*m_f.library, form.albumChooser, QStringLiteral("secret"));
            form.oldPasswordEdit->setText(QStringLiteral("abc1"));
            form.changeButton->click();
        }
        QVERIFY(!m_f.store->albumHasPassword(QStringLiteral("secret")));
        auto main = FormFixture::open(m_f);
        QModelIndex secret = FormFixture::albumNode(*main, QStringLiteral("secret"));
        FormFixture::expand(*main, secret); // no prompt is queued: none may come
        QVERIFY(FormFixture::isExpanded(*main, secret));
        // The last message is still the change's success, so expanding the album raised no prompt.
        QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("密码修改成功!"));
    }

    void compactDialog()
    {
        CompactStoreDialog form(*m_f.library, m_f.path);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), QSize(377, 124));
        QCOMPARE(form.startButton->text(), QStringLiteral("开始压缩"));
        GaugeRecorder recorder(&form);
        form.progressBar->installEventFilter(&recorder);
        // Two runs in a row each succeed. The recorder shows that the button is disabled during a
        // run, and afterwards the gauge text is empty, the button is enabled again and the store
        // stays open.
        form.startButton->click();
        form.startButton->click();
        QVERIFY(recorder.seen.contains(QStringLiteral("正在压缩... disabled")));
        const PromptRecord done{PromptKind::Info, QStringLiteral("提示"), QStringLiteral("压缩成功!")};
        QCOMPARE(m_f.prompts->messages, (QList<PromptRecord>{done, done}));
        QCOMPARE(form.progressBar->format(), QString());
        QVERIFY(form.startButton->isEnabled());
        QVERIFY(m_f.store->isOpen());

        // Compacting a path with no store gives "压缩失败!" and leaves the button usable.
        CompactStoreDialog missing(*m_f.library, m_f.dir.filePath(QStringLiteral("date/pdate.pdb")));
        missing.startButton->click();
        QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("压缩失败!"));
        QVERIFY(missing.startButton->isEnabled());
    }

    void compactDialogSaysWhenRoomIsShort()
    {
        QVERIFY(m_f.store->addAlbum(QStringLiteral("album"), QString()));
        const int album = m_f.store->findAlbumId(QStringLiteral("album"));
        // Six 300 KiB pictures, each with its own fill byte, then two are deleted, so the file
        // holds about 600 KiB of free space that compaction would reclaim.
        for (int i = 0; i < 6; ++i)
            TestStore::addPictureBytes(m_f.dir, album, QStringLiteral("p%1").arg(i), QByteArray(300 * 1024, char('a' + i)));
        QVERIFY(m_f.store->deletePicture(album, QStringLiteral("p0")));
        QVERIFY(m_f.store->deletePicture(album, QStringLiteral("p1")));
        // The store is closed before it is copied onto the small disk, so the copy is complete.
        m_f.store->closeStore();
        TestStore::SmallDisk disk(m_f.dir.filePath(QStringLiteral("small")),
                                  QFileInfo(m_f.path).size() + 32 * 1024);
        if (!disk.isMounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        const QString store = disk.path() + QStringLiteral("/pdate.pdb");
        QVERIFY(QFile::copy(m_f.path, store));
        QVERIFY(m_f.store->openStore(store));
        CompactStoreDialog form(*m_f.library, store);
        form.startButton->click();
        const QString told = m_f.prompts->messages.value(0).text;
        QVERIFY2(told.startsWith(QStringLiteral("压缩失败!相册库所在的磁盘空间不足,压缩需要约 "))
                     && told.endsWith(QStringLiteral(" MB 可用空间。")),
                 qPrintable(told));
        QCOMPARE(m_f.prompts->messages.value(0).kind, PromptKind::Info);
        // The store is closed before the SmallDisk goes out of scope and is unmounted.
        m_f.store->closeStore();
    }

    void backupDialog()
    {
        BackupStoreDialog form(*m_f.library, m_f.path);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(QApplication::focusWidget(), form.targetEdit);
        QCOMPARE(form.browseButton->focusPolicy(), Qt::NoFocus);
        // A target of blanks alone counts as no folder chosen.
        form.targetEdit->setText(QStringLiteral("   "));
        form.backupButton->click();
        QCOMPARE(m_f.prompts->messages.last(),
                 (PromptRecord{PromptKind::Info, QStringLiteral("提示"), QStringLiteral("请选择备份目录!")}));

        // The chooser gives a folder; the backups go inside it, each under
        // a name of its own.
        const QString folder = m_f.dir.filePath(QStringLiteral("backup"));
        QVERIFY(QDir().mkpath(folder));
        // The chooser picks folders. The handler opens the folder and accepts it, and it rejects
        // the dialog if accept left it open, so the test cannot hang.
        onNextModal([&](QDialog *d) {
            auto *dialog = qobject_cast<QFileDialog *>(d);
            QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
            // The folder opened, nothing picked inside it: the folder itself
            // (picking it from its parent's list waits on the list's loading).
            dialog->setDirectory(folder);
            static_cast<QDialog *>(dialog)->accept();
            if (dialog->isVisible())
                dialog->reject();
        });
        form.browseButton->click();
        QCOMPARE(form.targetEdit->text(), folder);
        form.backupButton->click();
        QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("备份相册库成功!"));
        form.backupButton->click();
        QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("备份相册库成功!"));
        // Two backups into one folder give two files, each with its own generated name.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        // A file named is never replaced.
        form.targetEdit->setText(folder + QStringLiteral("/album"));
        form.backupButton->click();
        QCOMPARE(m_f.prompts->messages.last().text, QStringLiteral("备份相册库成功!"));
        form.backupButton->click();
        QCOMPARE(m_f.prompts->messages.last(),
                 (PromptRecord{PromptKind::Error, QStringLiteral("错误"), QStringLiteral("备份相册库失败")}));
        QVERIFY(form.backupButton->isEnabled());

        // The chooser opens again at the folder it gave.
        QString startFolder;
        // The chooser starts in the folder it last gave, not at the typed file path, and
        // cancelling it leaves the target text unchanged.
        onNextModal([&](QDialog *d) {
            auto *dialog = qobject_cast<QFileDialog *>(d);
            startFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        form.browseButton->click();
        QCOMPARE(startFolder, folder);
        QCOMPARE(form.targetEdit->text(), folder + QStringLiteral("/album"));
    }

    void aboutBox()
    {
        AboutDialog form;
        QCOMPARE(form.windowTitle(), QStringLiteral("关于"));
        // The About box has a fixed size and opens on its first tab.
        QCOMPARE(form.size(), QSize(323, 153));
        QCOMPARE(form.pages->currentIndex(), 0);
        QCOMPARE(form.pages->tabText(0), QStringLiteral("软件信息"));
        QCOMPARE(form.pages->tabText(1), QStringLiteral("作者信息"));
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("versionLabel"))->text(), QStringLiteral("当前版本：1.0.2"));
        QVERIFY(form.webLogLabel->text().startsWith(QStringLiteral("官方博客：")));
        QCOMPARE(form.webLogLabel->cursor().shape(), Qt::PointingHandCursor);
        form.pages->setCurrentIndex(1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The whole link fits, and it opens the guide inside the program.
        QVERIFY(form.webLogLabel->isVisible());
        // A size hint no wider than the label means the link text is not clipped.
        QVERIFY(form.webLogLabel->sizeHint().width() <= form.webLogLabel->width());
        QString opened;
        // Clicking the link opens a modal dialog named "guideDialog" inside the program, and the
        // About box stays open behind it.
        onNextModal([&](QDialog *d) {
            opened = d->objectName();
            d->close();
        });
        QTest::mouseClick(form.webLogLabel, Qt::LeftButton);
        QCOMPARE(opened, QStringLiteral("guideDialog"));
        QVERIFY(form.isVisible());
    }

    void commandsOpenTheirDialogs_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("compactStoreAction") << "compactStoreAction" << "compactStoreDialog";
        QTest::newRow("backupStoreAction") << "backupStoreAction" << "backupStoreDialog";
        QTest::newRow("setAlbumPasswordAction") << "setAlbumPasswordAction" << "setAlbumPasswordDialog";
        QTest::newRow("changeAlbumPasswordAction") << "changeAlbumPasswordAction" << "changeAlbumPasswordDialog";
        QTest::newRow("aboutAction") << "aboutAction" << "aboutDialog";
    }
    // Each action opens its dialog modally, with the main window as the dialog's parent.
    void commandsOpenTheirDialogs()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        auto main = FormFixture::open(m_f);
        QString opened;
        QWidget *owner = nullptr;
        onNextModal([&](QDialog *d) {
            opened = d->objectName();
            owner = d->parentWidget();
            d->close();
        });
        // The action name is converted to Latin-1 because action() takes a C string here.
        main->action(action.toLatin1().constData())->trigger();
        QCOMPARE(opened, dialog);
        QCOMPARE(owner, main.get());
    }

private:
    // One fixture serves all the tests; init() and cleanup() rebuild it around each one.
    TestStore::Fixture m_f;
};

// QTEST_MAIN supplies main() and runs every private slot. The moc include is needed because
// Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestAdmin)
#include "test_admin.moc"
