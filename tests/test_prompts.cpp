// The prompts: each goes to the installed answerer; the Qt boxes are laid
// out to their measures and answer with the right codes.

#include "Modal.h"
#include "PasswordPromptBox.h"
#include "PromptMessageBox.h"
#include "QtPromptHandler.h"
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Sends the key to whichever widget has focus, so a Tab earlier in the sequence changes which
// button a later Enter or Space reaches; falls back to the dialog when nothing is focused.
void press(QDialog *d, Qt::Key key)
{
    QWidget *target = d->focusWidget() ? d->focusWidget() : d;
    QTest::keyClick(target, key);
}

} // namespace

class TestPrompts : public QObject
{
    Q_OBJECT

private slots:
    void promptsForwardTitleFirst()
    {
        // The scripted answerer takes the place of real boxes, records each prompt and hands out
        // queued answers in order; showInfo needs none and answers IdOk.
        ScriptedPrompts *p = ScriptedPrompts::install();
        p->queueYesNo(IdNo);
        p->queuePassword(QStringLiteral(" pw "));
        QCOMPARE(Prompts::showInfo(QStringLiteral("提示"), QStringLiteral("i")), int(IdOk));
        Prompts::showError(QStringLiteral("错误"), QStringLiteral("e"));
        Prompts::showWarning(QStringLiteral("警告"), QStringLiteral("w"));
        QCOMPARE(Prompts::askYesNo(QStringLiteral("提示"), QStringLiteral("q")), int(IdNo));
        // The password comes back as queued, blanks included, with no trimming.
        QCOMPARE(Prompts::askPassword(QStringLiteral("密码认证"), QStringLiteral("p")), QStringLiteral(" pw "));
        const QList<PromptRecord> expected = {
            {PromptKind::Info, QStringLiteral("提示"), QStringLiteral("i")},
            {PromptKind::Error, QStringLiteral("错误"), QStringLiteral("e")},
            {PromptKind::Warning, QStringLiteral("警告"), QStringLiteral("w")},
            {PromptKind::YesNo, QStringLiteral("提示"), QStringLiteral("q")},
            {PromptKind::Password, QStringLiteral("密码认证"), QStringLiteral("p")},
        };
        QCOMPARE(p->messages, expected);
        // Both queued answers must have been used, one each by the yes/no question and the
        // password prompt.
        QCOMPARE(p->pendingAnswers(), 0);
    }

    void messageBoxLayout_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("info") << int(PromptKind::Info) << QStringLiteral("图片另存为成功!");
        QTest::newRow("error, short") << int(PromptKind::Error) << QStringLiteral("x");
        QTest::newRow("question, two lines") << int(PromptKind::YesNo) << QStringLiteral("确定删除?\n第二行");
    }
    void messageBoxLayout()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        PromptMessageBox box(PromptKind(kind), QStringLiteral("标题"), text);
        QCOMPARE(box.windowTitle(), QStringLiteral("标题"));
        const QLabel *label = box.textLabel();
        // The label sits at a fixed spot and never wraps, so long text widens the box instead of
        // adding lines.
        QCOMPARE(label->pos(), QPoint(50, 15));
        QCOMPARE(label->text(), text);
        QVERIFY(!label->wordWrap());
        // The icon is centred on the label but never above y 10: a label 16 high gives 15 + 8 - 16
        // = 7, raised to 10, while one 32 high gives 15.
        QCOMPARE(box.iconLabel()->geometry(),
                 QRect(5, std::max(10, 15 + label->height() / 2 - 16), 32, 32));

        const QList<QPushButton *> buttons = box.buttons();
        const QStringList captions = PromptKind(kind) == PromptKind::YesNo
                                         ? QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}
                                         : QStringList{QStringLiteral("OK")};
        QCOMPARE(buttons.size(), captions.size());
        const int n = int(buttons.size());
        // Buttons are 70 wide with 10 between them: one button makes a row of 70, two make 150.
        const int rowWidth = n * 70 + (n - 1) * 10;
        QCOMPARE(box.height(), 25 + label->height() + 50);
        // Width is the wider of label-plus-50 and the button row, plus 40, at least 130: a short
        // "x" label about 7 wide gives max(57, 70) + 40 = 110, raised to 130.
        QCOMPARE(box.width(), std::max(std::max(50 + label->width(), rowWidth) + 40, 130));
        for (int i = 0; i < n; ++i) {
            QCOMPARE(buttons[i]->text(), captions[i]);
            // Buttons step 80 apart inside a row centred in the box, with their tops 35 above its
            // bottom.
            QCOMPARE(buttons[i]->geometry(), QRect((box.width() - rowWidth) / 2 + i * 80, box.height() - 35, 70, 25));
        }
        // The first button is the default, so Enter picks OK or Yes until the focus moves.
        QVERIFY(buttons.first()->isDefault());
        QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    }

    void messageBoxGrowsWithItsText()
    {
        PromptMessageBox one(PromptKind::Info, QStringLiteral("t"), QStringLiteral("一行"));
        PromptMessageBox two(PromptKind::Info, QStringLiteral("t"), QStringLiteral("一行\n两行"));
        QVERIFY(two.height() > one.height());
        // Added lines raise the box by exactly the label's growth, since the margins stay fixed.
        QCOMPARE(two.height() - one.height(), two.textLabel()->height() - one.textLabel()->height());
        PromptMessageBox wide(PromptKind::Info, QStringLiteral("t"), QString(60, QChar(0x5bbd)));
        QVERIFY(wide.width() > one.width());
        const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
        PromptMessageBox huge(PromptKind::Info, QStringLiteral("t"), QString(2000, QLatin1Char('W')));
        // Very long text stops growing the box at the screen's available width.
        QCOMPARE(huge.width(), screenWidth);
    }

    void messageBoxAnswers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected");
        QTest::newRow("info Enter") << int(PromptKind::Info) << "enter" << int(IdOk);
        // Esc on a message box still answers IdOk, while closing the window answers IdCancel; on a
        // yes/no box both Esc and close answer IdNo.
        QTest::newRow("info Esc") << int(PromptKind::Info) << "esc" << int(IdOk);
        QTest::newRow("info close") << int(PromptKind::Warning) << "close" << int(IdCancel);
        QTest::newRow("info click") << int(PromptKind::Error) << "click0" << int(IdOk);
        QTest::newRow("yes/no Enter") << int(PromptKind::YesNo) << "enter" << int(IdYes);
        QTest::newRow("yes/no Esc") << int(PromptKind::YesNo) << "esc" << int(IdNo);
        QTest::newRow("yes/no close") << int(PromptKind::YesNo) << "close" << int(IdNo);
        QTest::newRow("yes/no click Yes") << int(PromptKind::YesNo) << "click0" << int(IdYes);
        QTest::newRow("yes/no click No") << int(PromptKind::YesNo) << "click1" << int(IdNo);
        // Once the focus moves, Enter and Space press the focused button.
        QTest::newRow("yes/no Space") << int(PromptKind::YesNo) << "space" << int(IdYes);
        // Tab moves focus from Yes to No, so Enter then presses No; a second Tab wraps back to
        // Yes.
        QTest::newRow("yes/no Tab, Enter") << int(PromptKind::YesNo) << "tab enter" << int(IdNo);
        QTest::newRow("yes/no Tab, Space") << int(PromptKind::YesNo) << "tab space" << int(IdNo);
        QTest::newRow("yes/no Tab, Tab, Enter") << int(PromptKind::YesNo) << "tab tab enter" << int(IdYes);
        QTest::newRow("yes/no Tab, Esc") << int(PromptKind::YesNo) << "tab esc" << int(IdNo);
    }
    void messageBoxAnswers()
    {
        QFETCH(int, kind);
        QFETCH(QString, how);
        QFETCH(int, expected);
        QString seenTitle;
        onNextModal([how, &seenTitle](QDialog *d) {
            seenTitle = d->windowTitle();
            if (how.startsWith(QLatin1String("click"))) {
                // The last character of "click0" or "click1" picks the button index.
                static_cast<PromptMessageBox *>(d)->buttons().at(how.right(1).toInt())->click();
                return;
            }
            if (how == QLatin1String("close")) {
                d->close();
                return;
            }
            const QMap<QString, Qt::Key> keys = {{QStringLiteral("enter"), Qt::Key_Return},
                                                 {QStringLiteral("esc"), Qt::Key_Escape},
                                                 {QStringLiteral("tab"), Qt::Key_Tab},
                                                 {QStringLiteral("space"), Qt::Key_Space}};
            // Keys are pressed in the order written, each to the widget focused at that moment.
            for (const QString &key : how.split(QLatin1Char(' ')))
                press(d, keys.value(key));
        });
        // The real Qt handler shows the boxes; its answer and the title the box showed are both
        // checked.
        QtPromptHandler prompts;
        const int result = PromptKind(kind) == PromptKind::YesNo
                               ? prompts.askYesNo(QStringLiteral("提示"), QStringLiteral("确定?"))
                               : prompts.message(PromptKind(kind), QStringLiteral("提示"), QStringLiteral("消息"));
        QCOMPARE(result, expected);
        QCOMPARE(seenTitle, QStringLiteral("提示"));
    }

    void passwordAnswers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        // Typing keeps only letters and digits, so " secret 1!" becomes "secret1", while pasted
        // text keeps its blanks.
        QTest::newRow("OK, letters and digits alone typed") << " secret 1!" << "ok" << "secret1";
        QTest::newRow("OK keeps what is pasted") << " secret " << "paste" << " secret ";
        QTest::newRow("Enter") << "abc" << "enter" << "abc";
        QTest::newRow("OK empty") << "" << "ok" << "";
        // Cancel, Esc and closing all return an empty string, the same as OK on an empty entry.
        QTest::newRow("Cancel") << "abc" << "cancel" << "";
        QTest::newRow("Esc") << "abc" << "esc" << "";
        QTest::newRow("close") << "abc" << "close" << "";
    }
    void passwordAnswers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QString, expected);
        bool masked = false;
        bool startedEmpty = false;
        onNextModal([&](QDialog *d) {
            auto *box = static_cast<PasswordPromptBox *>(d);
            // Read before anything is typed, so they show the entry starts masked and empty.
            masked = box->entry()->echoMode() == QLineEdit::Password;
            startedEmpty = box->entry()->text().isEmpty();
            if (how == QLatin1String("paste"))
                box->entry()->setText(typed);
            else
                QTest::keyClicks(box->entry(), typed);
            if (how == QLatin1String("ok") || how == QLatin1String("paste"))
                box->okButton()->click();
            else if (how == QLatin1String("enter"))
                QTest::keyClick(box->entry(), Qt::Key_Return);
            else if (how == QLatin1String("cancel"))
                box->cancelButton()->click();
            else if (how == QLatin1String("esc"))
                QTest::keyClick(box->entry(), Qt::Key_Escape);
            else
                box->close();
        });
        QtPromptHandler prompts;
        QCOMPARE(prompts.askPassword(QStringLiteral("密码认证"), QStringLiteral("相册已被密码保护!      ")), expected);
        QVERIFY(masked);
        QVERIFY(startedEmpty);
    }

    void passwordBoxLayout()
    {
        PasswordPromptBox box(QStringLiteral("访问密码"), QStringLiteral("相册已被密码保护!      "));
        QCOMPARE(box.windowTitle(), QStringLiteral("访问密码"));
        const QLabel *prompt = box.promptLabel();
        const QLineEdit *entry = box.entry();
        QCOMPARE(entry->x(), prompt->x());
        // The entry sits 5 below the prompt, the buttons 15 below the entry, and the box ends 13
        // below the buttons.
        QCOMPARE(entry->y(), prompt->y() + prompt->height() + 5);
        QCOMPARE(box.okButton()->y(), entry->y() + entry->height() + 15);
        QCOMPARE(box.cancelButton()->y(), box.okButton()->y());
        QVERIFY(box.okButton()->x() < box.cancelButton()->x());
        QCOMPARE(box.okButton()->text(), QStringLiteral("OK"));
        QCOMPARE(box.cancelButton()->text(), QStringLiteral("Cancel"));
        QVERIFY(box.okButton()->isDefault());
        QCOMPARE(box.height(), box.okButton()->geometry().bottom() + 1 + 13);
        QVERIFY(entry->geometry().right() < box.width());
        // The entry holds at most 255 bytes of GBK text.
        QLineEdit *edit = box.entry();
        // 127 two-byte characters plus "a" make 255 bytes, so the whole text fits and the typed
        // "b" is refused.
        edit->setText(QString(127, QChar(0x5bc6)) + QStringLiteral("a"));
        QCOMPARE(edit->text().size(), 128);
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("b"));
        QCOMPARE(edit->text().size(), 128);
    }
};

QTEST_MAIN(TestPrompts)
#include "test_prompts.moc"
