// The search bar: its checks, the exact match, protected albums, and what
// the viewer shows afterwards.

#include "AlbumChooser.h"
#include "FormFixture.h"
#include "JpegCodec.h"
#include "Modal.h"
#include "PicturePrefetch.h"

#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QToolButton>

using FormFixture::albumNode;

// A QTest class whose private slots run as test functions, each wrapped by init and cleanup, so
// every test starts from a freshly set up store and a newly opened form with the search panel
// already showing.
class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_f.setUp());
        FormFixture::makeAlbums(m_f);
        // Extra pictures are added before the form opens so its tree holds them: a 900x700 picture
        // "Big" in album id 1 and a new album "last" with one 40x30 picture "end", which
        // searchThenCommand uses for a search into another album.
        TestStore::addPictureBytes(m_f.dir, 1, QStringLiteral("Big"),
                                   JpegFixtures::make(JpegFixtures::quarters(900, 700), JpegFixtures::Kind::Baseline));
        m_f.store->addAlbum(QStringLiteral("last"), QString());
        TestStore::addPictureBytes(m_f.dir, m_f.store->findAlbumId(QStringLiteral("last")), QStringLiteral("end"),
                                   JpegFixtures::make(JpegFixtures::quarters(40, 30), JpegFixtures::Kind::Baseline));
        m_form = FormFixture::open(m_f);
        m_form->action("searchBarAction")->trigger();
        // QTRY_VERIFY polls through the event loop until the panel is visible or the timeout
        // expires, so no test starts while it is still hidden.
        QTRY_VERIFY(FormFixture::child<QFrame>(*m_form, "searchPanel")->isVisible());
    }
    void cleanup()
    {
        // The window is released before tearDown so it never outlives the store fixture it was
        // opened on.
        m_form.reset();
        m_f.tearDown();
    }

    // Pins fixed sizes and places: the bar keeps a 5 px gap from the panel's right edge, and keeps
    // it after the window is widened by 123 px; QTRY_COMPARE waits for the relayout that the
    // resize causes.
    void barLayout()
    {
        QCOMPARE(FormFixture::child<QWidget>(*m_form, "searchBar")->size(), QSize(288, 18));
        QCOMPARE(FormFixture::child<QWidget>(*m_form, "searchBar")->y(), 5);
        QCOMPARE(FormFixture::child<QWidget>(*m_form, "searchBar")->geometry().right() + 1, FormFixture::child<QFrame>(*m_form, "searchPanel")->width() - 5);
        m_form->resize(m_form->width() + 123, m_form->height());
        QTRY_COMPARE(FormFixture::child<QWidget>(*m_form, "searchBar")->geometry().right() + 1, FormFixture::child<QFrame>(*m_form, "searchPanel")->width() - 5);
        QCOMPARE(FormFixture::child<AlbumChooser>(*m_form, "searchAlbumChooser")->geometry(), QRect(22, 0, 120, 18));
        QCOMPARE(FormFixture::child<QLineEdit>(*m_form, "searchNameEdit")->size(), QSize(121, 17));
        QCOMPARE(FormFixture::child<QToolButton>(*m_form, "searchButton")->size(), QSize(20, 18));
        // Both widgets start with prompt text, so an untouched name edit holds a real string that
        // the search must recognise as no keyword.
        QCOMPARE(FormFixture::child<QLineEdit>(*m_form, "searchNameEdit")->text(), QStringLiteral("关键词"));
        QCOMPARE(FormFixture::child<AlbumChooser>(*m_form, "searchAlbumChooser")->currentText(), QStringLiteral("<选择相册>"));
    }

    void incompleteInput_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("keyword");
        // The second row shows that the default keyword with spaces around it still counts as left
        // unchanged, so the text is trimmed before it is compared with the default.
        QTest::newRow("no album chosen") << "" << "cat";
        QTest::newRow("keyword left as it was") << "open" << "  关键词 ";
        QTest::newRow("keyword emptied") << "open" << "";
    }
    void incompleteInput()
    {
        QFETCH(QString, album);
        QFETCH(QString, keyword);
        // An empty album cell leaves the chooser on its prompt entry.
        if (!album.isEmpty())
            choose(album);
        FormFixture::child<QLineEdit>(*m_form, "searchNameEdit")->setText(keyword);
        FormFixture::child<QToolButton>(*m_form, "searchButton")->click();
        FormFixture::settle(*m_form);
        // Each row must give exactly this one prompt and no picture: no password or not-found
        // message follows a failed check.
        QCOMPARE(m_f.prompts->messages,
                 (QList<PromptRecord>{{PromptKind::Info, QStringLiteral("提示"), QStringLiteral("搜索条件不足!")}}));
        QVERIFY(FormFixture::view(*m_form)->picture().isNull());
    }

    void exactMatchIgnoringCase()
    {
        choose(QStringLiteral("open"));
        // Three spaces trim to an empty name, which differs from the default keyword, so the
        // checks pass and the search runs; its not-found message shows the empty, trimmed name.
        FormFixture::child<QLineEdit>(*m_form, "searchNameEdit")->setText(QStringLiteral("   "));
        FormFixture::child<QToolButton>(*m_form, "searchButton")->click(); // blanks pass the checks and find nothing
        FormFixture::settle(*m_form);
        QVERIFY(FormFixture::view(*m_form)->picture().isNull());
        FormFixture::child<QLineEdit>(*m_form, "searchNameEdit")->setText(QStringLiteral("bi"));
        FormFixture::child<QToolButton>(*m_form, "searchButton")->click(); // no partial match
        FormFixture::settle(*m_form);
        QVERIFY(FormFixture::view(*m_form)->picture().isNull());
        // " big " trims to "big", which matches "Big" only because case is ignored.
        FormFixture::child<QLineEdit>(*m_form, "searchNameEdit")->setText(QStringLiteral(" big "));
        FormFixture::child<QToolButton>(*m_form, "searchButton")->click();
        FormFixture::settle(*m_form);
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), QSize(900, 700));
        QCOMPARE(FormFixture::viewer(*m_form)->loadedPicture().size(), QSize(900, 700));
        // The view is inset 40 px on each side of the viewer, so its width is the viewer's width
        // minus 80, at full height.
        QCOMPARE(FormFixture::view(*m_form)->geometry(), QRect(40, 0, FormFixture::viewer(*m_form)->width() - 80, FormFixture::viewer(*m_form)->height()));
        // The found picture becomes the tree's selection, its album opened,
        // so that every picture command acts on what is on screen.
        QCOMPARE(FormFixture::current(*m_form), FormFixture::child(albumNode(*m_form, "open"), 3));
        QVERIFY(FormFixture::isExpanded(*m_form, albumNode(*m_form, "open")));
        QCOMPARE(FormFixture::current(*m_form).parent(), albumNode(*m_form, "open"));
        // After zooming in, the picture is drawn at the view's own size.
        FormFixture::viewer(*m_form)->zoomIn();
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), FormFixture::view(*m_form)->size());
        // A name the album does not hold leaves the picture shown.
        const QImage shown = FormFixture::view(*m_form)->picture();
        FormFixture::child<QLineEdit>(*m_form, "searchNameEdit")->setText(QStringLiteral("nothing"));
        FormFixture::child<QToolButton>(*m_form, "searchButton")->click();
        FormFixture::settle(*m_form);
        // The QImage compared here was taken before the failed search, so any reload or clearing
        // would make them differ.
        QCOMPARE(FormFixture::view(*m_form)->picture(), shown);
        // Each search that found nothing said so.
        const auto notFound = [](const char *name) {
            return PromptRecord{PromptKind::Info, QStringLiteral("提示"),
                                QStringLiteral("相册“open”中没有名为“%1”的图片。").arg(QLatin1String(name))};
        };
        // The order matches the three failed searches; the successful one added no prompt.
        QCOMPARE(m_f.prompts->messages, (QList<PromptRecord>{notFound(""), notFound("bi"), notFound("nothing")}));
    }

    // The first picture of "open" is shown and zoomed before the search; the found picture must
    // keep the zoom and the zoomed view size while reporting its own 900x700 size.
    void zoomedViewerIsNotRefitted()
    {
        FormFixture::tree(*m_form)->setCurrentIndex(FormFixture::child(albumNode(*m_form, "open"), 0));
        FormFixture::settle(*m_form);
        FormFixture::viewer(*m_form)->zoomIn();
        const QSize zoomed = FormFixture::view(*m_form)->size();
        choose(QStringLiteral("open"));
        FormFixture::child<QLineEdit>(*m_form, "searchNameEdit")->setText(QStringLiteral("Big"));
        FormFixture::child<QToolButton>(*m_form, "searchButton")->click();
        FormFixture::settle(*m_form);
        QVERIFY(FormFixture::viewer(*m_form)->isZoomed());
        QCOMPARE(FormFixture::view(*m_form)->size(), zoomed);
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), QSize(900, 700));
    }

    void protectedAlbumAsksItsPassword_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("refused");
        // An empty answer stands for cancelling: only the password prompt is recorded, with
        // neither a picture nor a refusal.
        QTest::newRow("right") << "PW1" << true << false;
        QTest::newRow("wrong") << "xyz" << false << true;
        QTest::newRow("cancelled") << "" << false << false;
    }
    void protectedAlbumAsksItsPassword()
    {
        QFETCH(QString, answer);
        QFETCH(bool, shown);
        QFETCH(bool, refused);
        choose(QStringLiteral("secret"));
        FormFixture::child<QLineEdit>(*m_form, "searchNameEdit")->setText(QStringLiteral("hidden"));
        // The answer is queued before the click because the password prompt appears while the
        // click is handled.
        m_f.prompts->queuePassword(answer);
        FormFixture::child<QToolButton>(*m_form, "searchButton")->click();
        FormFixture::settle(*m_form);
        QCOMPARE(!FormFixture::view(*m_form)->picture().isNull(), shown);
        QList<PromptRecord> expected = {
            {PromptKind::Password, QStringLiteral("密码认证"), QStringLiteral("相册已被密码保护!      ")}};
        // Only the wrong answer adds the refusal message after the password prompt.
        if (refused)
            expected.append({PromptKind::Info, QStringLiteral("提示"), QStringLiteral("密码错误,拒绝访问该相册!")});
        QCOMPARE(m_f.prompts->messages, expected);
        // The password given once opens the album without a second prompt.
        QCOMPARE(FormFixture::isExpanded(*m_form, albumNode(*m_form, "secret")), shown);
        // The row that opens the album must also select its first picture, "hidden", as the
        // current node.
        QCOMPARE(FormFixture::current(*m_form) == FormFixture::child(albumNode(*m_form, "secret"), 0), shown);
    }

    // The "bmp" picture in "open" fails to decode as JPEG; the test expects one error prompt
    // carrying the decoder's message, with the earlier loaded picture and the view size kept.
    void notAJpegIsReported()
    {
        FormFixture::tree(*m_form)->setCurrentIndex(FormFixture::child(albumNode(*m_form, "open"), 0));
        FormFixture::settle(*m_form);
        const QImage before = FormFixture::viewer(*m_form)->loadedPicture();
        const QSize size = FormFixture::view(*m_form)->size();
        choose(QStringLiteral("open"));
        FormFixture::child<QLineEdit>(*m_form, "searchNameEdit")->setText(QStringLiteral("bmp"));
        FormFixture::child<QToolButton>(*m_form, "searchButton")->click();
        FormFixture::settle(*m_form);
        QCOMPARE(m_f.prompts->messages,
                 (QList<PromptRecord>{{PromptKind::Error, QStringLiteral("Quilbo 2009"), QStringLiteral("这不是 JPEG 图片,无法显示\n(详细信息: JPEG error #53)")}}));
        QCOMPARE(FormFixture::viewer(*m_form)->loadedPicture(), before);
        QCOMPARE(FormFixture::view(*m_form)->size(), size);
    }

    // Whatever way the found picture reached the screen, every command on
    // the shown picture acts on it, and the tree selects it.
    void searchThenCommand_data()
    {
        QTest::addColumn<QString>("startAlbum");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("foundAlbum");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("command");
        // Three start/found pairs: a prefetched neighbour, a picture two steps away, and one in
        // another album.
        const struct
        {
            const char *name, *startAlbum, *start, *foundAlbum, *found;
        } cases[] = {
            {"neighbour decoded ahead", "open", "cat", "open", "dog"},
            {"two steps away", "open", "dog", "open", "Big"},
            {"another album", "open", "cat", "last", "end"},
        };
        // Each pair is crossed with five commands, giving 15 rows named "case, command" by
        // addRow's format.
        for (const auto &c : cases)
            for (const char *command : {"delete", "rename", "save as", "previous", "next"})
                QTest::addRow("%s, %s", c.name, command)
                    << c.startAlbum << c.start << c.foundAlbum << c.found << QString::fromLatin1(command);
    }
    void searchThenCommand()
    {
        QFETCH(QString, startAlbum);
        QFETCH(QString, start);
        QFETCH(QString, foundAlbum);
        QFETCH(QString, found);
        QFETCH(QString, command);
        AlbumStore &store = *m_f.store;
        const int startAlbumId = store.findAlbumId(startAlbum);
        const int foundAlbumId = store.findAlbumId(foundAlbum);
        const int foundId = store.findPictureId(foundAlbumId, found);
        // The found picture is decoded straight from the store so its size and pixels can be
        // checked without the viewer.
        const QImage foundPicture = JpegCodec::decode(store.pictureData(foundId));

        QModelIndex startNode = FormFixture::pictureNode(*m_form, startAlbum, start);
        FormFixture::tree(*m_form)->setCurrentIndex(startNode);
        FormFixture::settle(*m_form);
        // Its neighbours decoded ahead, as a user who pauses would have them.
        const QString neighbour = start == QLatin1String("cat") ? QStringLiteral("dog") : QStringLiteral("cat");
        const int neighbourId = store.findPictureId(startAlbumId, neighbour);
        QTRY_VERIFY(!FormFixture::viewer(*m_form)->prefetchCache()->findData(neighbourId).isNull());

        choose(foundAlbum);
        FormFixture::child<QLineEdit>(*m_form, "searchNameEdit")->setText(found);
        FormFixture::child<QToolButton>(*m_form, "searchButton")->click();
        FormFixture::settle(*m_form);
        // QTRY_COMPARE waits because the picture may reach the view only after later events.
        QTRY_COMPARE(FormFixture::view(*m_form)->pictureSize(), foundPicture.size());
        QModelIndex foundNode = FormFixture::pictureNode(*m_form, foundAlbum, found);
        QCOMPARE(FormFixture::current(*m_form), foundNode);

        if (command == QLatin1String("delete")) {
            // The Yes answer is queued before the click; the start picture must survive, showing
            // the delete hit the found picture and not the one shown before the search.
            m_f.prompts->queueYesNo(IdYes);
            FormFixture::child<QToolButton>(*m_form, "deleteButton")->click();
            QCOMPARE(store.findPictureId(foundAlbumId, found), -1);
            QVERIFY(store.findPictureId(startAlbumId, start) != -1);
            // The question is dropped so the final check can require that no other prompt
            // appeared.
            m_f.prompts->messages.removeFirst(); // the question
        } else if (command == QLatin1String("rename")) {
            // Renaming opens an inline editor in the tree; its text equalling the found name
            // proves the edit targets the found node, and the unchanged foundId shows the same
            // picture was renamed.
            m_form->action("renamePictureAction")->trigger();
            auto *editor = FormFixture::tree(*m_form)->findChild<QLineEdit *>();
            QVERIFY(editor);
            QCOMPARE(editor->text(), found);
            editor->setText(QStringLiteral("renamed"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(store.findPictureId(foundAlbumId, QStringLiteral("renamed")), foundId);
            QVERIFY(store.findPictureId(startAlbumId, start) != -1);
        } else if (command == QLatin1String("save as")) {
            const QString folder = m_f.dir.filePath(QStringLiteral("saved"));
            QVERIFY(QDir().mkpath(folder));
            // The callback fills the file dialog before it is accepted; the file is then read as
            // saved.jpg, so the save adds the extension.
            onNextModal([&](QDialog *d) {
                auto *dialog = qobject_cast<QFileDialog *>(d);
                dialog->setDirectory(folder);
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("saved"));
                d->accept();
            });
            FormFixture::child<QToolButton>(*m_form, "saveButton")->click();
            const QImage saved = JpegCodec::decode(TestStore::readFile(folder + QStringLiteral("/saved.jpg")));
            // A mean difference under 8 allows for the loss of re-encoding the JPEG.
            QVERIFY(JpegFixtures::meanDifference(saved, foundPicture) < 8);
        } else {
            const bool next = command == QLatin1String("next");
            // The expected node is taken before the click; with no node in that direction the
            // selection must stay on the found picture.
            QModelIndex step = next ? AlbumTreeView::nextNode(foundNode) : AlbumTreeView::previousNode(foundNode);
            (next ? FormFixture::child<QToolButton>(*m_form, "nextButton") : FormFixture::child<QToolButton>(*m_form, "previousButton"))->click();
            QCOMPARE(FormFixture::current(*m_form), step.isValid() ? step : foundNode); // none after the last
        }
        // Apart from the removed delete question, no command may have raised any prompt.
        QCOMPARE(m_f.prompts->messages, QList<PromptRecord>{});
    }

    void theSelectionShowsWithoutTheFocus()
    {
        const QPalette palette = FormFixture::tree(*m_form)->palette();
        // The inactive highlight must differ from the inactive base colour so the found picture
        // stays visibly selected while the search button, not the tree, has focus.
        QVERIFY(palette.color(QPalette::Inactive, QPalette::Highlight)
                != palette.color(QPalette::Inactive, QPalette::Base));
    }

    void openingTheListResetsTheChoice()
    {
        choose(QStringLiteral("open"));
        // Opening the list after a choice puts the chooser back on index 0 and refills it to 6
        // entries.
        Q_EMIT FormFixture::child<AlbumChooser>(*m_form, "searchAlbumChooser")->dropDown();
        QCOMPARE(FormFixture::child<AlbumChooser>(*m_form, "searchAlbumChooser")->currentIndex(), 0);
        QCOMPARE(FormFixture::child<AlbumChooser>(*m_form, "searchAlbumChooser")->count(), 6);
    }

private:
    void choose(const QString &album)
    {
        // dropDown is emitted first, as opening the list would be, so the chooser is refilled and
        // reset before the album is picked by its text.
        Q_EMIT FormFixture::child<AlbumChooser>(*m_form, "searchAlbumChooser")->dropDown();
        FormFixture::child<AlbumChooser>(*m_form, "searchAlbumChooser")->setCurrentIndex(FormFixture::child<AlbumChooser>(*m_form, "searchAlbumChooser")->findText(album));
    }

    // The store fixture, with its folder, store and recorded prompts, is rebuilt for every test by
    // init.
    TestStore::Fixture m_f;
    std::unique_ptr<MainWindow> m_form;
};

QTEST_MAIN(TestSearch)
#include "test_search.moc"
