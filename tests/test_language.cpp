// The language the program speaks: English for a user whose language is
// English, today's Chinese otherwise; every window's texts fit in English
// too; the user's guide opens from the help menu.

#include "AboutDialog.h"
#include "AlbumExportDialog.h"
#include "BackupStoreDialog.h"
#include "ChangeAlbumPasswordDialog.h"
#include "CompactStoreDialog.h"
#include "FolderImportDialog.h"
#include "FormFixture.h"
#include "GuideDialog.h"
#include "Language.h"
#include "LegacyImportDialog.h"
#include "Modal.h"
#include "NewAlbumDialog.h"
#include "PictureImportDialog.h"
#include "SetAlbumPasswordDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <functional>

namespace {

// Keeps the captions in menu order and leaves out separators, so an expected list names only the
// commands.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            texts.append(action->text());
    return texts;
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    // Each test function and each data row starts from a fixture that was set up again; the test
    // fails at once if setting up does not succeed.
    void init() { QVERIFY(m_f.setUp()); }
    void cleanup()
    {
        // Chinese is installed again before teardown, so a row that switched to English leaves no
        // English texts for the next row or test function.
        Language::install(QStringLiteral("zh_CN"));
        m_f.tearDown();
    }

    // Each row gives the user's languages, most wanted first, and whether English should win. The
    // first language the program knows decides: German is passed over, so "de-DE", "en" gives
    // English, but "de-DE" alone falls back to Chinese. A Chinese entry before English keeps
    // Chinese. An empty list, C and POSIX also mean Chinese. Both the hyphen and the underscore
    // forms are used.
    void userLanguage_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<bool>("english");
        QTest::newRow("nothing set") << QStringList() << false;
        QTest::newRow("C") << QStringList{"C"} << false;
        QTest::newRow("POSIX") << QStringList{"POSIX"} << false;
        QTest::newRow("Chinese") << QStringList{"zh-CN"} << false;
        QTest::newRow("Taiwan") << QStringList{"zh_TW"} << false;
        QTest::newRow("English") << QStringList{"en-US"} << true;
        QTest::newRow("British") << QStringList{"en_GB", "en"} << true;
        QTest::newRow("English before Chinese") << QStringList{"en", "zh-CN"} << true;
        QTest::newRow("Chinese before English") << QStringList{"zh_CN", "en"} << false;
        QTest::newRow("German, then English") << QStringList{"de-DE", "en"} << true;
        QTest::newRow("German alone") << QStringList{"de-DE"} << false;
    }
    void userLanguage()
    {
        QFETCH(QStringList, languages);
        QFETCH(bool, english);
        // prefersEnglish is checked on the list alone, with no language installed.
        QCOMPARE(Language::prefersEnglish(languages), english);
    }

    // The window's menus, its tree and Qt's own texts in the language
    // installed; Chinese again afterwards, exactly as written.
    void windowInEachLanguage_data()
    {
        // help holds the help menu's captions in order, with their & mnemonic markers; first is
        // the function menu's first entry; root is the tree's root text; link is the title bar
        // link's label; cancel is the caption Qt itself gives a standard Cancel button.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("help");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("en") << "en" << QStringList{"&How to Use", "&About"} << "New Album"
                            << "All albums"
                            << "Talk to us!"
                            << "Cancel";
        QTest::newRow("zh_CN") << "zh_CN" << QStringList{"如何使用(&H)", "关于(&A)"} << "新建相册"
                               << "所有相册"
                               << "我要与作者交流!"
                               << "取消";
    }
    void windowInEachLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, help);
        QFETCH(QString, first);
        QFETCH(QString, root);
        QFETCH(QString, link);
        QFETCH(QString, cancel);
        // A language that cannot be installed skips the row instead of failing it.
        if (!Language::install(language))
            QSKIP("Qt's Chinese translations (qt6-translations-l10n) are not installed");
        // current must give back exactly the code that was installed.
        QCOMPARE(Language::current(), language);
        // The window is built only after the install, so its texts are the ones it was created
        // with in that language.
        auto form = FormFixture::open(m_f);
        QCOMPARE(actionTexts(FormFixture::child<QMenu>(*form, "helpMenu")), help);
        // Only the function menu's first entry is compared; its other entries are not checked
        // here.
        QCOMPARE(actionTexts(FormFixture::child<QMenu>(*form, "functionMenu")).first(), first);
        QCOMPARE(FormFixture::text(FormFixture::root(*form)), root);
        QCOMPARE(FormFixture::child<QLabel>(*form, "webLogLink")->text(), link);
        // The button box is made here, apart from the program's windows, so its caption comes from
        // Qt's own translations and shows that they were switched too.
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), cancel);
    }

    // Every dialog's labels and buttons show their whole text, in either
    // language: the English ones are longer than the Chinese.
    void nothingCutOff_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("zh_CN") << "zh_CN";
    }
    void nothingCutOff()
    {
        QFETCH(QString, language);
        if (!Language::install(language))
            QSKIP("Qt's Chinese translations (qt6-translations-l10n) are not installed");
        AlbumLibrary &library = *m_f.library;
        // Factories create each dialog only after the language is installed, one at a time. Only
        // AboutDialog takes no library. The compact and backup dialogs also get the store's path.
        const QList<std::function<QDialog *()>> dialogs = {
            [&] { return new NewAlbumDialog(library); },
            [&] { return new PictureImportDialog(library); },
            [&] { return new FolderImportDialog(library); },
            [&] { return new AlbumExportDialog(library); },
            [&] { return new SetAlbumPasswordDialog(library); },
            [&] { return new ChangeAlbumPasswordDialog(library); },
            [&] { return new CompactStoreDialog(library, m_f.path); },
            [&] { return new BackupStoreDialog(library, m_f.path); },
            [&] { return new LegacyImportDialog(library, QStringLiteral("/media/usb/date/pdate.pdb")); },
            [&] { return new AboutDialog; },
        };
        for (const auto &make : dialogs) {
            // unique_ptr deletes each dialog at the end of its pass, also when a failed QVERIFY
            // returns early.
            std::unique_ptr<QDialog> dialog(make());
            dialog->show();
            // Waiting until the dialog is exposed lets its layout give every widget real geometry
            // before any width is measured.
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            // Each page of a dialog with tabs in turn.
            const auto pages = dialog->findChildren<QTabWidget *>();
            // A dialog without tabs is checked once. A dialog with tabs is checked once for each
            // page of its first tab widget. Any further tab widgets are not paged through.
            const int count = pages.isEmpty() ? 1 : pages.first()->count();
            for (int page = 0; page < count; ++page) {
                if (!pages.isEmpty())
                    pages.first()->setCurrentIndex(page);
                // Processing events lets the newly shown page lay out its widgets before they are
                // measured.
                QCoreApplication::processEvents();
                checkTextsFit(dialog.get());
            }
        }
        // The main window with its search bar.
        auto form = FormFixture::open(m_f);
        // Triggering the action shows the search bar, so its widgets are visible and take part in
        // the check.
        form->action("searchBarAction")->trigger();
        QCoreApplication::processEvents();
        checkTextsFit(form.get());
    }

    // "如何使用" and the title bar's link open the guide in the language
    // the program speaks, with its pictures.
    void guideOpens_data()
    {
        // heading is a text that the guide in that language must contain.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("heading");
        QTest::newRow("zh_CN") << "zh_CN"
                               << "第一步";
        QTest::newRow("en") << "en"
                            << "First steps";
    }
    void guideOpens()
    {
        QFETCH(QString, language);
        QFETCH(QString, heading);
        // The whole test is skipped when guideFile finds no guide.
        if (guideFile().isEmpty())
            QSKIP("the guide is not beside this build");
        // A failed install is accepted only for the Chinese row. The guide must still come up in
        // Chinese then, because Chinese is the language installed by default. English must
        // install.
        QVERIFY(Language::install(language) || language == QLatin1String("zh_CN"));
        auto form = FormFixture::open(m_f);
        // Both openers are tried in turn on the same window, and each must bring up the whole
        // guide.
        for (const char *opener : {"howToUseAction", "webLogLink"}) {
            QString shown;
            QSize picture;
            // The handler is registered before the opener runs, since the opener shows the guide
            // as a modal dialog. The handler reads the text and the picture and closes the dialog,
            // and only then do the checks below run.
            onNextModal([&](QDialog *d) {
                // If no browser named guideText is found, shown and picture stay empty and the
                // checks below fail.
                if (auto *text = d->findChild<QTextBrowser *>(QStringLiteral("guideText"))) {
                    shown = text->toPlainText();
                    // Named relative to the guide, as the guide names it.
                    const QVariant bytes =
                        text->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("images/album-grid.png")));
                    // A resource that did not load decodes to a null image, whose size is empty.
                    picture = QImage::fromData(bytes.toByteArray()).size();
                }
                d->close();
            });
            // The link is a QLabel and is opened by a mouse click on it; the other opener is an
            // action.
            if (QLatin1String(opener) == QLatin1String("webLogLink"))
                QTest::mouseClick(FormFixture::child<QLabel>(*form, opener), Qt::LeftButton);
            else
                form->action(opener)->trigger();
            QVERIFY2(shown.contains(heading), opener);
            // Besides the heading, one fixed text must appear in the guide in both languages.
            QVERIFY2(shown.contains(QStringLiteral("Quilbo 2009")), opener);
            QVERIFY2(!picture.isEmpty(), "the guide's screenshot did not load");
        }
    }

private:
    // Every label and button shown in the window shows its whole text,
    // inside the window.
    static void checkTextsFit(QWidget *window)
    {
        // A chooser's text (its placeholder) fits beside its arrow.
        for (QComboBox *chooser : window->findChildren<QComboBox *>()) {
            // Hidden choosers are skipped. So are editable ones, whose text sits in their own line
            // edit.
            if (!chooser->isVisible() || chooser->isEditable())
                continue;
            // The style option is filled from the chooser itself, so that the style works out the
            // text field for this widget's size and state; that field leaves out the arrow.
            QStyleOptionComboBox option;
            option.initFrom(chooser);
            const QRect field =
                chooser->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, chooser);
            QVERIFY2(chooser->fontMetrics().horizontalAdvance(chooser->currentText()) <= field.width(),
                     qPrintable(QStringLiteral("%1: %2 \"%3\"")
                                    .arg(window->objectName(), chooser->objectName(), chooser->currentText())));
        }
        // Every visible label and button at any depth of the window is checked; all other widgets
        // are skipped.
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (!widget->isVisible() || (!qobject_cast<QLabel *>(widget) && !qobject_cast<QAbstractButton *>(widget)))
                continue;
            const auto *label = qobject_cast<QLabel *>(widget);
            // Labels that wrap, that are empty or that show a pixmap are skipped. A wrapping label
            // has no single-line width, and the other two have no text that could be cut.
            if (label && (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()))
                continue;
            // Whatever is not a label here is a button.
            const QString text = label ? label->text() : qobject_cast<QAbstractButton *>(widget)->text();
            const QString what = QStringLiteral("%1: %2 \"%3\"").arg(window->objectName(), widget->objectName(), text);
            // A button's own size hint adds the style's minimum; what
            // matters is its caption's width.
            const int needed =
                label ? label->sizeHint().width()
                      : widget->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 2;
            QVERIFY2(needed <= widget->width(), qPrintable(what));
            // The widget's rectangle is mapped into window coordinates and must lie wholly inside
            // the window, which catches a text pushed past the window's edge.
            const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
            QVERIFY2(window->rect().contains(inWindow), qPrintable(what));
            // Nor is a caption covered by a control beside it (a panel
            // behind it is no matter).
            const QRect textRect(widget->pos(), QSize(needed, widget->height()));
            // The text rectangle is built from pos, which is relative to the parent, the same
            // frame as the siblings' geometry. It is only as wide as the text, so a sibling over
            // the empty part of a wider label is allowed. Buttons are not checked here. Other
            // labels are skipped, and so is a sibling that wholly contains the widget.
            for (const QWidget *other : widget->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (!label || other == widget || !other->isVisible() || qobject_cast<const QLabel *>(other)
                    || other->geometry().contains(widget->geometry()))
                    continue;
                QVERIFY2(!textRect.intersects(other->geometry()),
                         qPrintable(what + QStringLiteral(" under ") + other->objectName()));
            }
        }
    }

    TestStore::Fixture m_f;
};

QTEST_MAIN(TestLanguage)
#include "test_language.moc"
