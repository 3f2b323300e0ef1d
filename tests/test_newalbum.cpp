// The new album dialog and its command: checks in their order, key filters,
// byte limits, and the album added to the store and the tree.

#include "FormFixture.h"
#include "Modal.h"
#include "NewAlbumDialog.h"
#include "TextRules.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// The next widget that Tab moves to.
QWidget *nextTab(QWidget *w)
{
    // Walks the focus chain from w until it wraps back to w, so it returns nullptr when no other
    // widget takes Tab focus; isVisibleTo the window lets the order be checked before the dialog
    // is shown.
    for (QWidget *n = w->nextInFocusChain(); n != w; n = n->nextInFocusChain())
        if ((n->focusPolicy() & Qt::TabFocus) && n->isVisibleTo(w->window()))
            return n;
    return nullptr;
}

} // namespace

class TestNewAlbum : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_f.setUp());
        // Every test starts with one album, "ABC", which the duplicate-name rows and the
        // album-list comparisons rely on.
        QVERIFY(m_f.store->addAlbum(QStringLiteral("ABC"), QString()));
    }
    void cleanup() { m_f.tearDown(); }

    void layoutAndTabOrder()
    {
        NewAlbumDialog form(*m_f.library);
        QCOMPARE(form.windowTitle(), QStringLiteral("新建相册"));
        QCOMPARE(form.size(), QSize(309, 159));
        QCOMPARE(form.nameEdit->geometry(), QRect(59, 59, 156, 17));
        QCOMPARE(form.passwordEdit->geometry(), QRect(59, 87, 156, 17));
        QCOMPARE(form.createButton->geometry(), QRect(61, 118, 75, 21));
        QCOMPARE(form.closeButton->geometry(), QRect(140, 118, 75, 21));
        QCOMPARE(form.createButton->text(), QStringLiteral("新建"));
        QCOMPARE(form.closeButton->text(), QStringLiteral("关闭"));
        QCOMPARE(form.passwordEdit->echoMode(), QLineEdit::Password);
        // With neither default nor autoDefault set, Return on the focused create button must do
        // nothing, which the key press further down checks.
        QVERIFY(!form.createButton->isDefault() && !form.createButton->autoDefault());
        QCOMPARE(nextTab(form.createButton), form.closeButton);
        QCOMPARE(nextTab(form.closeButton), form.nameEdit);
        QCOMPARE(nextTab(form.nameEdit), form.passwordEdit);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The button gets focus first on show, and the chain checked above then runs create,
        // close, name, password.
        QCOMPARE(QApplication::focusWidget(), form.createButton);
        // Enter presses nothing; Esc closes the dialog without an album.
        QTest::keyClick(form.createButton, Qt::Key_Return);
        QVERIFY(form.isVisible());
        QCOMPARE(m_f.prompts->messages.size(), 0);
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(m_f.library->albums(), QStringList{QStringLiteral("ABC")});
    }

    void keyFiltersAndLimits()
    {
        NewAlbumDialog form(*m_f.library);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.nameEdit->setFocus();
        // Punctuation is filtered and the space kept: a to k plus the space make 12 bytes, so the
        // trailing "l" is already refused here.
        QTest::keyClicks(form.nameEdit, QStringLiteral("a+b-c.d:e;f?g@h\\i`j~k/ l"));
        QCOMPARE(form.nameEdit->text(), QStringLiteral("abcdefghijk "));
        QTest::keyClicks(form.nameEdit, QStringLiteral("xyz")); // 12 bytes at most
        QCOMPARE(form.nameEdit->text(), QStringLiteral("abcdefghijk "));
        // Six Chinese characters fill it; a seventh is refused.
        form.nameEdit->clear();
        for (int i = 0; i < 7; ++i)
            QTest::sendKeyEvent(QTest::Click, form.nameEdit, Qt::Key_unknown, QStringLiteral("相"), Qt::NoModifier);
        QCOMPARE(form.nameEdit->text(), QString(6, QChar(0x76f8)));

        // Blanks, '-', '_' and the typed Chinese character are filtered, leaving "ab12Z".
        QTest::keyClicks(form.passwordEdit, QStringLiteral("ab 1-2_Z"));
        QTest::sendKeyEvent(QTest::Click, form.passwordEdit, Qt::Key_unknown, QStringLiteral("密"), Qt::NoModifier);
        QCOMPARE(form.passwordEdit->text(), QStringLiteral("ab12Z"));
        QTest::keyClick(form.passwordEdit, Qt::Key_Backspace);
        QCOMPARE(form.passwordEdit->text(), QStringLiteral("ab12"));
        // After "ab12", only 11 of the 16 digits fit under the 15-character cap, giving
        // "ab1234567890123".
        QTest::keyClicks(form.passwordEdit, QStringLiteral("3456789012345678"));
        QCOMPARE(form.passwordEdit->text(), QStringLiteral("ab1234567890123")); // 15 at most
    }

    void checksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The name is trimmed before the blank check, so three spaces count as no name, and the
        // name is checked even when a password is given.
        QTest::newRow("blank name") << "   " << "" << int(PromptKind::Info)
                                    << "请输入您要创建的相册名称  (1-6个汉字)!" << "nameEdit";
        QTest::newRow("blank name, existing album aside") << "" << "x" << int(PromptKind::Info)
                                                          << "请输入您要创建的相册名称  (1-6个汉字)!" << "nameEdit";
        // setText skips the key filter, so only the check made on create catches the slash.
        QTest::newRow("pasted slash") << "a/b" << "" << int(PromptKind::Info) << "相册名称中不能包含字符\"/\"!" << "nameEdit";
        // Direction overrides and isolates, C0 controls, the right-to-left mark and the line
        // separator all get the same message.
        QTest::newRow("direction override") << QStringLiteral("evil\u202E") << "" << int(PromptKind::Info)
                                            << "相册名称中不能包含控制字符或文字方向控制字符!" << "nameEdit";
        QTest::newRow("direction isolate") << QStringLiteral("a\u2067b") << "" << int(PromptKind::Info)
                                           << "相册名称中不能包含控制字符或文字方向控制字符!" << "nameEdit";
        QTest::newRow("control character") << QStringLiteral("a\u0007b") << "" << int(PromptKind::Info)
                                           << "相册名称中不能包含控制字符或文字方向控制字符!" << "nameEdit";
        QTest::newRow("right-to-left mark") << QStringLiteral("a\u200Fb") << "" << int(PromptKind::Info)
                                            << "相册名称中不能包含控制字符或文字方向控制字符!" << "nameEdit";
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "" << int(PromptKind::Info)
                                        << "相册名称中不能包含控制字符或文字方向控制字符!" << "nameEdit";
        // The duplicate check ignores case and surrounding blanks, and reports a warning rather
        // than an info prompt.
        QTest::newRow("existing, other case") << "abc" << "" << int(PromptKind::Warning)
                                              << "该相册已经存在,请重新建立!" << "nameEdit";
        QTest::newRow("existing, with blanks") << "  ABC " << "" << int(PromptKind::Warning)
                                               << "该相册已经存在,请重新建立!" << "nameEdit";
        // kind -1 marks an accepted row; name and password are stored trimmed, so the 15 digits
        // inside the blanks just fit.
        QTest::newRow("new") << " Trip " << " 123456789012345 " << -1 << "" << "";
        QTest::newRow("new, no password") << "旅行" << "" << -1 << "" << "";
    }
    void checksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        NewAlbumDialog form(*m_f.library);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.nameEdit->setText(name);
        form.passwordEdit->setText(password);
        form.createButton->click();
        // Accepted rows end here: the album follows "ABC" under its trimmed name, and has a
        // password only when the trimmed password is not empty.
        if (kind < 0) {
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QCOMPARE(m_f.library->albums(), (QStringList{QStringLiteral("ABC"), trimText(name)}));
            QCOMPARE(m_f.library->albumHasPassword(trimText(name)), !trimText(password).isEmpty());
            if (!trimText(password).isEmpty())
                QVERIFY(m_f.store->checkAlbumPassword(trimText(name), trimText(password)));
            QCOMPARE(m_f.prompts->messages.size(), 0);
            return;
        }
        // A refused attempt records exactly one prompt whose title follows its kind, then keeps
        // the dialog open with focus on the field named in the row.
        QCOMPARE(m_f.prompts->messages, (QList<PromptRecord>{{PromptKind(kind), kind == int(PromptKind::Info)
                                                                                     ? QStringLiteral("提示")
                                                                                     : QStringLiteral("警告"),
                                                               message}}));
        QVERIFY(form.isVisible());
        // Focus is matched by objectName, so the edits need object names equal to their member
        // names.
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // Closed after a refused attempt: no album is made.
        form.closeButton->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(m_f.library->albums(), QStringList{QStringLiteral("ABC")});
    }

    void newAlbumCommand()
    {
        // onNextModal runs its handler when the next modal dialog opens, so each one is set up
        // before the action that shows the dialog.
        m_form = FormFixture::open(m_f);
        const QModelIndex root = FormFixture::root(*m_form);
        // A persistent index follows its row; if the tree were refilled it would no longer equal
        // row 0.
        const QPersistentModelIndex first = FormFixture::child(root, 0);
        // Closed without creating: nothing changes.
        onNextModal([](QDialog *d) { static_cast<NewAlbumDialog *>(d)->closeButton->click(); });
        m_form->action("newAlbumAction")->trigger();
        QCOMPARE(FormFixture::childCount(root), 1);

        onNextModal([](QDialog *d) {
            auto *form = static_cast<NewAlbumDialog *>(d);
            form->nameEdit->setText(QStringLiteral("Trip"));
            form->passwordEdit->setText(QStringLiteral("pw"));
            form->createButton->click();
        });
        m_form->action("newAlbumAction")->trigger();
        QCOMPARE(FormFixture::childCount(root), 2);
        QCOMPARE(QModelIndex(first), FormFixture::child(root, 0)); // not refilled
        const QModelIndex trip = FormFixture::child(root, 1);
        QCOMPARE(FormFixture::text(trip), QStringLiteral("Trip"));
        // The new album is appended to the tree but neither expanded nor made current.
        QVERIFY(!FormFixture::isExpanded(*m_form, trip) && FormFixture::current(*m_form) != trip);
        // The stored "pw" is accepted when checked as "PW".
        QVERIFY(m_f.store->checkAlbumPassword(QStringLiteral("Trip"), QStringLiteral("PW")));

        // The store fails after the dialog: the user is told.
        onNextModal([this](QDialog *d) {
            auto *form = static_cast<NewAlbumDialog *>(d);
            form->nameEdit->setText(QStringLiteral("Later"));
            // Closing the store after the names are filled lets every check pass and makes the
            // store call itself fail, which the error prompt reports.
            m_f.store->closeStore();
            form->createButton->click();
        });
        m_form->action("newAlbumAction")->trigger();
        QCOMPARE(m_f.prompts->messages,
                 (QList<PromptRecord>{{PromptKind::Error, QStringLiteral("错误"), QStringLiteral("相册新建失败!")}}));
        QCOMPARE(FormFixture::childCount(root), 2);
        // Destroys the window before cleanup tears down the fixture it was built on.
        m_form.reset();
    }

private:
    // Set up in init and torn down in cleanup, so each test gets a fresh store holding only "ABC".
    TestStore::Fixture m_f;
    std::unique_ptr<MainWindow> m_form;
};

QTEST_MAIN(TestNewAlbum)
#include "test_newalbum.moc"
