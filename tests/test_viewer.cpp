// The viewer: fitting and centring, zoom in and out, actual size and the
// quarter turns, on pictures shown from the tree.

#include "ImageOps.h"
#include "PicturePrefetch.h"
#include "Modal.h"
#include "AlbumGridView.h"
#include "AlbumTreeView.h"
#include "FormFixture.h"
#include "JpegCodec.h"
#include "PictureCodec.h"
#include "JpegFixtures.h"
#include "MainWindow.h"
#include "AlbumStore.h"
#include "ScriptedPrompts.h"
#include "TestStore.h"

#include <QToolButton>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QPrinter>
#include <QProcess>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QStackedWidget>
#include <QTreeWidget>

using JpegFixtures::Kind;

// Each test drives a window built in init over a fresh store holding album 1 and five pictures,
// and reaches its widgets through FormFixture; most expected sizes follow from the 545 x 259
// viewer that init fixes.
class TestViewer : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test, so each test starts from a new store, a new window and the same five
    // pictures in the same order: big, small, narrow, tall, strip.
    void init()
    {
        QVERIFY(m_f.setUp());
        // The album added here is the one the pictures below go to as album 1.
        QVERIFY(m_f.store->addAlbum(QStringLiteral("trip"), QString()));
        TestStore::addPictureBytes(m_f.dir, 1, QStringLiteral("big"), JpegFixtures::make(JpegFixtures::quarters(800, 600), Kind::Baseline));
        TestStore::addPictureBytes(m_f.dir, 1, QStringLiteral("small"), JpegFixtures::make(JpegFixtures::quarters(300, 200), Kind::Baseline));
        // 49 wide, one under the 50 below which zoomOut does not reduce the picture.
        TestStore::addPictureBytes(m_f.dir, 1, QStringLiteral("narrow"), JpegFixtures::make(JpegFixtures::quarters(49, 30), Kind::Baseline));
        TestStore::addPictureBytes(m_f.dir, 1, QStringLiteral("tall"), JpegFixtures::make(JpegFixtures::quarters(300, 900), Kind::Baseline));
        // 2000 x 20 is fitted at 465 x 4, so many zoom steps are needed before
        // zoomTooLargeIsRefused reaches the widest allowed side.
        TestStore::addPictureBytes(m_f.dir, 1, QStringLiteral("strip"), JpegFixtures::make(JpegFixtures::quarters(2000, 20), Kind::Baseline));
        // The store is closed so that the window opens the file at m_f.path on its own, as
        // storeOpened then checks.
        m_f.store->closeStore();
        m_form = std::make_unique<MainWindow>(*m_f.library, m_f.path);
        QVERIFY(m_form->storeOpened());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // A viewer of 545 x 259: the tree and splitter take 151 across, the
        // bars 91 down and the details line under the picture 20.
        m_form->resize(545 + 151, 259 + 91 + 20);
        // The window lays itself out after the resize is handled, so the size is polled rather
        // than read at once.
        QTRY_COMPARE(FormFixture::viewer(*m_form)->size(), QSize(545, 259));
    }
    void cleanup()
    {
        // Every prompt message must have been consumed; a test that expects one, such as the
        // delete question, clears the list itself.
        QCOMPARE(m_f.prompts->messages.size(), 0);
        // The window is destroyed before the fixture it was built on is torn down.
        m_form.reset();
        m_f.tearDown();
    }

    // Fitted, the view covers the viewer less 40 on each side (465 x 259), and drawRect places the
    // picture inside it.
    void fitsAndCentresThePicture_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QRect>("drawn");
        // Scale min(465/800, 259/600) limits by height: 800 x 600 becomes 345 x 259, at x = (465 -
        // 345) / 2 = 60.
        QTest::newRow("800x600 is scaled down") << "big" << QRect(60, 0, 345, 259);
        // 300 x 200 fits and is not enlarged: x = (465 - 300) / 2 = 82 and y = (259 - 200) / 2 =
        // 29, both truncated.
        QTest::newRow("300x200 at its own size") << "small" << QRect(82, 29, 300, 200);
    }
    void fitsAndCentresThePicture()
    {
        QFETCH(QString, picture);
        QFETCH(QRect, drawn);
        select(picture);
        QCOMPARE(FormFixture::view(*m_form)->geometry(), QRect(40, 0, 465, 259));
        QCOMPARE(PictureView::drawRect(FormFixture::view(*m_form)->pictureSize(), FormFixture::view(*m_form)->size()), drawn);
        // Fitted, the view draws the decoded picture itself, not a turned or scaled copy.
        QCOMPARE(FormFixture::viewer(*m_form)->loadedPicture(), FormFixture::view(*m_form)->picture());
        QVERIFY(!FormFixture::viewer(*m_form)->isZoomed());
        // The selected node is a picture directly under the root's first child, the album.
        QCOMPARE(FormFixture::current(*m_form).parent(), FormFixture::child(FormFixture::root(*m_form), 0));
    }

    // Each row is worked out as scale = min(control/picture per side), capped at 1, then centred
    // with truncating division.
    void drawingRule_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("control");
        QTest::addColumn<QRect>("drawn");
        // 800 x 200 into 400 x 300: scale 0.5 gives 400 x 100, centred at y = (300 - 100) / 2 =
        // 100.
        QTest::newRow("wide, limited by width") << QSize(800, 200) << QSize(400, 300) << QRect(0, 100, 400, 100);
        QTest::newRow("wide, limited by height") << QSize(800, 600) << QSize(465, 259) << QRect(60, 0, 345, 259);
        QTest::newRow("tall, limited by height") << QSize(300, 600) << QSize(400, 300) << QRect(125, 0, 150, 300);
        // Scale 1/3 gives 100 x 200, centred at y = 50.
        QTest::newRow("tall, limited by width") << QSize(300, 600) << QSize(100, 300) << QRect(0, 50, 100, 200);
        QTest::newRow("square") << QSize(500, 500) << QSize(400, 300) << QRect(50, 0, 300, 300);
        QTest::newRow("fits: never enlarged") << QSize(10, 20) << QSize(400, 300) << QRect(195, 140, 10, 20);
        // A picture wider than the control is still scaled to its width: 10 x 10 into 4 x 40 gives
        // 4 x 4 at y = (40 - 4) / 2 = 18.
        QTest::newRow("larger than the control overhangs") << QSize(10, 10) << QSize(4, 40) << QRect(0, 18, 4, 4);
    }
    void drawingRule()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, control);
        QFETCH(QRect, drawn);
        QCOMPARE(PictureView::drawRect(picture, control), drawn);
    }

    // A zoom step takes the scale as shown width over picture width and multiplies it by 1.1,
    // truncating both sides; zoomed, the view is exactly the picture's size, centred in the whole
    // viewer without the 40 margins.
    void zoomIn()
    {
        select(QStringLiteral("big"));
        FormFixture::child<QToolButton>(*m_form, "zoomInButton")->click();
        // The toolbar button and the viewer's own zoomIn are expected to act alike.
        QVERIFY(FormFixture::viewer(*m_form)->isZoomed());
        // Drawn 345 x 259 when fitted; enlarged by 1.1 at its proportions.
        QCOMPARE(FormFixture::view(*m_form)->geometry(), QRect(83, -12, 379, 284));
        // 345/800 x 1.1 = 0.474375, which gives 379.5 and 284.6, truncated to 379 x 284; centred,
        // x = (545 - 379) / 2 = 83 and y = -25 / 2 = -12.
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), QSize(379, 284));
        FormFixture::viewer(*m_form)->zoomIn();
        // From 379/800, times 1.1: 416.9 x 312.7, truncated to 416 x 312.
        QCOMPARE(FormFixture::view(*m_form)->size(), QSize(416, 312));
        // While zoomed, a resize of the viewer only centres the picture.
        m_form->resize(m_form->width() + 100, m_form->height());
        // The viewer grows by the same 100 as the window, from 545 to 645.
        QTRY_COMPARE(FormFixture::viewer(*m_form)->width(), 645);
        // The size stays 416 x 312 and only the position is worked out again: x = 114, y = -26.
        QCOMPARE(FormFixture::view(*m_form)->geometry(), QRect((645 - 416) / 2, (259 - 312) / 2, 416, 312));
        // Selecting a picture fits it again.
        select(QStringLiteral("small"));
        QVERIFY(!FormFixture::viewer(*m_form)->isZoomed());
        // Fitted again in the wider viewer: 645 - 80 = 565 across.
        QCOMPARE(FormFixture::view(*m_form)->size(), QSize(565, 259));
    }

    // Out multiplies the scale by 0.9: 345/800 x 0.9 = 0.388125, so 800 x 600 becomes 310.5 x
    // 232.9, truncated to 310 x 232.
    void zoomOut()
    {
        select(QStringLiteral("big"));
        FormFixture::child<QToolButton>(*m_form, "zoomOutButton")->click();
        QCOMPARE(FormFixture::view(*m_form)->size(), QSize(310, 232));
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), QSize(310, 232));

        // A shown bitmap under 50 wide is not reduced, but counts as zoomed.
        select(QStringLiteral("narrow"));
        // Fitted geometry of the 49-wide picture, kept to show that the refused zoom out moves
        // nothing.
        const QRect fitted = FormFixture::view(*m_form)->geometry();
        FormFixture::viewer(*m_form)->zoomOut();
        // The step is refused for size, yet the viewer still leaves the fitted state, so a resize
        // afterwards must not refit.
        QVERIFY(FormFixture::viewer(*m_form)->isZoomed());
        QCOMPARE(FormFixture::view(*m_form)->geometry(), fitted);
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), QSize(49, 30));
        // 40 more across makes the viewer 585 wide; fitted, the view would widen to 505, so a size
        // equal to the old fitted one shows the zoomed state held.
        m_form->resize(m_form->width() + 40, m_form->height());
        QTRY_COMPARE(FormFixture::viewer(*m_form)->width(), 585);
        QCOMPARE(FormFixture::view(*m_form)->size(), fitted.size());
    }

    // Turns are quarter turns of the shown image only; the decoded picture stays as it was loaded.
    void turnsAndActualSize()
    {
        select(QStringLiteral("small"));
        const QImage loaded = FormFixture::view(*m_form)->picture();
        const QRect place = FormFixture::view(*m_form)->geometry();
        FormFixture::child<QToolButton>(*m_form, "turnRightButton")->click(); // clockwise
        // A clockwise turn of a W x H picture takes the new pixel (x, y) from the old (y, H - 1 -
        // x); with H = 200, (190, 10) comes from (10, 9).
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), QSize(200, 300));
        QCOMPARE(FormFixture::view(*m_form)->picture().pixel(190, 10), loaded.pixel(10, 9));
        // Likewise (10, 290) comes from (290, 200 - 1 - 10) = (290, 189).
        QCOMPARE(FormFixture::view(*m_form)->picture().pixel(10, 290), loaded.pixel(290, 189));
        // Fitted, the view's geometry is the control's, not the picture's, so a turn leaves it in
        // place.
        QCOMPARE(FormFixture::view(*m_form)->geometry(), place);
        QVERIFY(!FormFixture::viewer(*m_form)->isZoomed());
        QCOMPARE(FormFixture::viewer(*m_form)->loadedPicture(), loaded);
        FormFixture::child<QToolButton>(*m_form, "turnLeftButton")->click(); // counter-clockwise
        // A turn back restores the image pixel for pixel, with no loss from the two rotations.
        QCOMPARE(FormFixture::view(*m_form)->picture(), loaded);

        // Shown 200 x 300, the turned picture fits 465 x 259 at 172 x 259, a scale of 172/200 =
        // 0.86.
        FormFixture::viewer(*m_form)->turnCounterClockwise();
        FormFixture::viewer(*m_form)->zoomIn(); // the zoom shows the picture unturned, at the scale it was shown turned
        // 0.86 x 1.1 = 0.946 applied to the unturned 300 x 200 gives 283.8 x 189.2, truncated to
        // 283 x 189.
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), QSize(283, 189));
        // After scaling the pixel is compared within 16 of red, and from the same corner, as the
        // zoomed image is unturned.
        QVERIFY(std::abs(qRed(FormFixture::view(*m_form)->picture().pixel(5, 5)) - qRed(loaded.pixel(5, 5))) < 16);
        FormFixture::viewer(*m_form)->turnClockwise();
        FormFixture::child<QToolButton>(*m_form, "actualSizeButton")->click(); // actual size: unturned, unzoomed
        QVERIFY(!FormFixture::viewer(*m_form)->isZoomed());
        // Actual size restores the loaded image exactly and the fitted geometry.
        QCOMPARE(FormFixture::view(*m_form)->picture(), loaded);
        QCOMPARE(FormFixture::view(*m_form)->geometry(), QRect(40, 0, 465, 259));
    }

    // 实际像素 shows one pixel of the picture to one of the screen, turned
    // or not, larger or smaller than it is fitted; 实际大小 fits it again.
    void pixelForPixel()
    {
        // 1200 x 900 is larger than the 465 x 259 fit, so pixel for pixel enlarges the drawing
        // beyond the fitted size.
        QImage photo(1200, 900, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        addPicture(QStringLiteral("large"), JpegFixtures::make(photo, Kind::Baseline));
        for (const QString &picture : {QStringLiteral("small"), QStringLiteral("large")}) {
            select(picture);
            // Read before any turn; the same value is then expected with the picture turned as
            // well.
            const QSize full = FormFixture::view(*m_form)->pictureSize();
            // The size check below only means one picture pixel per screen pixel when the ratio is
            // 1.
            QCOMPARE(FormFixture::viewer(*m_form)->devicePixelRatioF(), 1.0);
            for (const bool turned : {false, true}) {
                if (turned)
                    FormFixture::viewer(*m_form)->turnClockwise();
                m_form->action("pixelForPixelAction")->trigger();
                QVERIFY(FormFixture::viewer(*m_form)->isZoomed());
                QCOMPARE(FormFixture::view(*m_form)->pictureSize(), full);
                // Actual size is run after each pass, so the turned pass starts from the fitted,
                // unzoomed state.
                m_form->action("actualSizeAction")->trigger();
                QVERIFY(!FormFixture::viewer(*m_form)->isZoomed());
            }
        }
    }

    // 全屏显示 (F11) shows the viewer alone on the whole screen, on black,
    // with its keys; Esc, F11 or closing that window bring it back.
    void fullScreen()
    {
        // Each of the three ways out is tried in turn from the same selected picture.
        select(QStringLiteral("small"));
        PictureViewer *viewer = FormFixture::viewer(*m_form);
        const QImage shown = FormFixture::view(*m_form)->picture();
        for (const char *leave : {"Escape", "F11", "close"}) {
            m_form->action("fullScreenAction")->trigger();
            // In full screen the viewer is moved into a window of its own, so window() is that
            // window and not the main form.
            QWidget *window = viewer->window();
            QCOMPARE(window->objectName(), QStringLiteral("fullScreenWindow"));
            QVERIFY(window->isFullScreen());
            // Keys are sent to the viewer below, so its window must be active first.
            QVERIFY(QTest::qWaitForWindowActive(window));
            QCOMPARE(viewer->palette().color(QPalette::Window), QColor(Qt::black));
            QCOMPARE(FormFixture::view(*m_form)->picture(), shown);
            // The full-screen window is laid out after it is shown, hence the poll.
            QTRY_COMPARE(viewer->size(), window->size());
            // The viewer's own keys go with it.
            QTRY_VERIFY(viewer->hasFocus());
            // Plus and 0 are sent to the viewer itself, showing its shortcuts work away from the
            // main window.
            QTest::keySequence(viewer, QKeySequence(Qt::Key_Plus));
            QVERIFY(viewer->isZoomed());
            QTest::keySequence(viewer, QKeySequence(Qt::Key_0));
            if (QByteArray(leave) == "close")
                window->close();
            else
                QTest::keySequence(viewer, QKeySequence(QByteArray(leave) == "F11" ? Qt::Key_F11 : Qt::Key_Escape));
            // Whichever way it was left, the viewer returns to the main window.
            QTRY_COMPARE(viewer->window(), m_form.get());
            QCOMPARE(viewer->palette().color(QPalette::Window), QColor(Qt::white));
            // The full-screen window is deleted, not merely hidden, so no child of that name stays
            // behind.
            QTRY_VERIFY(!m_form->findChild<QWidget *>(QStringLiteral("fullScreenWindow")));
            // The viewer is put back into the stack it was taken from, and shown.
            QCOMPARE(viewer->parentWidget()->objectName(), QStringLiteral("viewerStack"));
            QVERIFY(viewer->isVisible());
        }
    }

    // F11 with an album's grid on show: the picture chosen in the grid (else
    // the album's first) full screen, not a black screen; back, the grid
    // again, at the picture shown last.
    void fullScreenFromTheGrid()
    {
        // Selecting the album node rather than a picture puts the grid on the stack.
        const QModelIndex album = FormFixture::child(FormFixture::root(*m_form), 0);
        FormFixture::tree(*m_form)->setCurrentIndex(album);
        FormFixture::settle(*m_form);
        auto *grid = FormFixture::child<AlbumGridView>(*m_form, "albumGrid");
        auto *stack = FormFixture::child<QStackedWidget>(*m_form, "viewerStack");
        QCOMPARE(stack->currentWidget(), grid);
        PictureViewer *viewer = FormFixture::viewer(*m_form);
        m_form->action("fullScreenAction")->trigger();
        QCOMPARE(viewer->window()->objectName(), QStringLiteral("fullScreenWindow"));
        // The picture is loaded after the switch, hence the poll.
        QTRY_VERIFY(!FormFixture::view(*m_form)->picture().isNull());
        // Nothing is chosen in the grid here, so the first picture in the tree's order is shown.
        QCOMPARE(viewer->shownPicture().name, QStringLiteral("big"));
        m_form->action("nextPictureAction")->trigger();
        QTRY_COMPARE(viewer->shownPicture().name, QStringLiteral("small"));
        QTest::keySequence(viewer, QKeySequence(Qt::Key_Escape));
        QTRY_COMPARE(viewer->window(), m_form.get());
        // Back from full screen the grid is shown again, with the album still current in the tree.
        QCOMPARE(stack->currentWidget(), grid);
        QCOMPARE(FormFixture::current(*m_form), album);
        // The grid's current index follows the last picture shown in full screen.
        QCOMPARE(FormFixture::text(grid->currentIndex()), QStringLiteral("small"));
    }

    // ← and → in the tree, on a picture, step as they do in the viewer.
    void arrowsInTheTreeStepThroughPictures()
    {
        select(QStringLiteral("small"));
        AlbumTreeView *tree = FormFixture::tree(*m_form);
        tree->setFocus();
        // The tree's order is big, small, narrow, tall, strip, so Right from small goes to narrow.
        QTest::keyClick(tree, Qt::Key_Right);
        FormFixture::settle(*m_form);
        QCOMPARE(FormFixture::text(FormFixture::current(*m_form)), QStringLiteral("narrow"));
        // Two steps Left from narrow end on big, the first picture.
        QTest::keyClick(tree, Qt::Key_Left);
        QTest::keyClick(tree, Qt::Key_Left);
        FormFixture::settle(*m_form);
        QCOMPARE(FormFixture::text(FormFixture::current(*m_form)), QStringLiteral("big"));
        QCOMPARE(FormFixture::viewer(*m_form)->shownPicture().name, QStringLiteral("big"));
    }

    // 幻灯片放映 (F5): full screen, the album's pictures one after the other
    // from the shown one and round again; Space pauses, Esc ends.
    void slideshow()
    {
        // Added last, it is the album's last node, so the show starts at the end and must go round
        // to the first.
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkYellow);
        addPicture(QStringLiteral("zz-last"), JpegFixtures::make(photo, Kind::Baseline));
        QStringList names;
        select(QStringLiteral("zz-last"));
        const QModelIndex albumNode = FormFixture::current(*m_form).parent();
        // The names are read from the tree, giving the order the show must follow.
        for (int row = 0; row < FormFixture::tree(*m_form)->model()->rowCount(albumNode); ++row)
            names.append(FormFixture::text(FormFixture::tree(*m_form)->model()->index(row, 0, albumNode)));
        QVERIFY(names.size() >= 2);
        QCOMPARE(names.last(), QStringLiteral("zz-last"));
        PictureViewer *viewer = FormFixture::viewer(*m_form);

        QTest::keySequence(m_form.get(), QKeySequence(Qt::Key_F5));
        QCOMPARE(viewer->window()->objectName(), QStringLiteral("fullScreenWindow"));
        auto *timer = m_form->findChild<QTimer *>(QStringLiteral("slideshowTimer"));
        // The timer is made by the slideshow itself and exists only while it runs.
        QVERIFY(timer && timer->isActive());
        QVERIFY(timer->interval() >= 2000);
        // Round from the last to the first, decoded ahead as every step.
        const int first = m_f.library->pictureId(QStringLiteral("trip"), names.at(0));
        // The look-ahead may decode at 1/2, 1/4 or 1/8 size, so any of these scales counts.
        const auto decodedAhead = [&] {
            for (const int scale : {1, 2, 4, 8})
                if (!viewer->prefetchCache()->find(first, scale).isNull())
                    return true;
            return false;
        };
        QTRY_VERIFY(decodedAhead());
        // Shortened only after the first picture was decoded ahead, so the test does not wait the
        // full interval.
        timer->setInterval(30);
        // From the last picture round to the first, then on.
        QTRY_COMPARE(viewer->shownPicture().name, names.at(0));
        QTRY_COMPARE(viewer->shownPicture().name, names.at(1));
        // Space must reach the viewer, so its window is made active and the viewer given focus
        // first.
        QVERIFY(QTest::qWaitForWindowActive(viewer->window()));
        viewer->setFocus();
        QTRY_VERIFY(viewer->hasFocus());
        QTest::keySequence(viewer, QKeySequence(Qt::Key_Space));
        // Space stops the timer; a second Space starts it again.
        QVERIFY(!timer->isActive());
        QTest::keySequence(viewer, QKeySequence(Qt::Key_Space));
        QVERIFY(timer->isActive());
        QTest::keySequence(viewer, QKeySequence(Qt::Key_Escape));
        QTRY_COMPARE(viewer->window(), m_form.get());
        // Ending the show deletes the timer as well as leaving full screen.
        QVERIFY(!m_form->findChild<QTimer *>(QStringLiteral("slideshowTimer")));
    }

    // Under the picture, one line of what its file says: name, pixels,
    // bytes, and where it has them, when it was taken and with which camera.
    void detailsLine()
    {
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        // The EXIF date, make and model are written into the file, so the details line has
        // something to show for them.
        const QByteArray bytes = JpegFixtures::withExifFacts(JpegFixtures::make(photo, Kind::Baseline),
                                                             "2024:05:01 12:34:56", "Canon", "Canon EOS 5D");
        addPicture(QStringLiteral("garden"), bytes);
        auto *details = FormFixture::child<QLabel>(*m_form, "pictureDetails");
        select(QStringLiteral("garden"));
        // The byte count is formatted with the system locale's traditional units and one decimal,
        // the same way the window is expected to format it.
        const QString size = QLocale::system().formattedDataSize(bytes.size(), 1, QLocale::DataSizeTraditionalFormat);
        QCOMPARE(details->text(),
                 QStringLiteral("garden   640 × 480 像素   %1   拍摄于 2024-05-01 12:34   Canon EOS 5D").arg(size));
        select(QStringLiteral("small"));
        QVERIFY(details->text().startsWith(QStringLiteral("small   ")));
        // A picture without EXIF facts gets no taken-date part.
        QVERIFY(!details->text().contains(QStringLiteral("拍摄于")));
        // The album's grid: its name and how many pictures it holds.
        FormFixture::tree(*m_form)->setCurrentIndex(FormFixture::current(*m_form).parent());
        // Five pictures from init plus garden make 6.
        QTRY_COMPARE(details->text(), QStringLiteral("trip    6 张图片"));
        FormFixture::tree(*m_form)->setCurrentIndex(FormFixture::root(*m_form));
        // With the root selected the line is empty.
        QTRY_COMPARE(details->text(), QString());
    }

    // A JPEG file cut short shows what could be decoded, and says the file
    // is damaged rather than showing a grey part unexplained.
    void damagedFileIsSaidToBe()
    {
        const QByteArray whole = JpegFixtures::make(JpegFixtures::noisy(640, 480), Kind::Baseline);
        // Keeping 6/10 of the bytes cuts off the end of the scan data while the header with the
        // 640 x 480 size stays whole.
        addPicture(QStringLiteral("cut"), whole.left(whole.size() * 6 / 10));
        auto *details = FormFixture::child<QLabel>(*m_form, "pictureDetails");
        select(QStringLiteral("cut"));
        // The damage note comes first, followed by the usual name and the size read from the
        // header.
        QVERIFY2(details->text().startsWith(QStringLiteral("文件已损坏,只能显示其中一部分:   cut   640 × 480 像素")),
                 qPrintable(details->text()));
        select(QStringLiteral("small"));
        QVERIFY(details->text().startsWith(QStringLiteral("small   ")));
    }

    void commandsOnAnEmptyViewerDoNothing()
    {
        select(QStringLiteral("small"));
        // Selecting the root clears the picture, so every command below has nothing to act on.
        FormFixture::tree(*m_form)->setCurrentIndex(FormFixture::root(*m_form));
        QVERIFY(FormFixture::view(*m_form)->picture().isNull());
        QVERIFY(FormFixture::levelOf(FormFixture::current(*m_form)) != AlbumTreeModel::Level::Picture);
        const QRect place = FormFixture::view(*m_form)->geometry();
        FormFixture::viewer(*m_form)->zoomIn();
        FormFixture::viewer(*m_form)->zoomOut();
        FormFixture::viewer(*m_form)->showActualSize();
        FormFixture::viewer(*m_form)->turnClockwise();
        FormFixture::viewer(*m_form)->turnCounterClockwise();
        QVERIFY(FormFixture::view(*m_form)->picture().isNull());
        // None of the commands may move the view or mark it zoomed.
        QCOMPARE(FormFixture::view(*m_form)->geometry(), place);
        QVERIFY(!FormFixture::viewer(*m_form)->isZoomed());
    }

    void zoomKeepsProportions_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        // Four pictures and four step sequences make 16 rows.
        for (const char *name : {"big", "small", "tall", "strip"}) {
            QTest::addRow("%s, in once", name) << QString::fromLatin1(name) << 1 << 0;
            QTest::addRow("%s, in five times", name) << QString::fromLatin1(name) << 5 << 0;
            QTest::addRow("%s, out twice", name) << QString::fromLatin1(name) << 0 << 2;
            QTest::addRow("%s, in three times, out once", name) << QString::fromLatin1(name) << 3 << 1;
        }
    }
    void zoomKeepsProportions()
    {
        QFETCH(QString, picture);
        QFETCH(int, in);
        QFETCH(int, out);
        select(picture);
        const QSize loaded = FormFixture::viewer(*m_form)->loadedPicture().size();
        for (int i = 0; i < in; ++i)
            FormFixture::viewer(*m_form)->zoomIn();
        for (int i = 0; i < out; ++i)
            FormFixture::viewer(*m_form)->zoomOut();
        const QSize shown = FormFixture::view(*m_form)->pictureSize();
        // Zoomed, the view is exactly the picture's size.
        QCOMPARE(FormFixture::view(*m_form)->size(), shown);
        // Width over height as the picture's own, to a pixel of truncation.
        const qint64 skew = qint64(shown.width()) * loaded.height() - qint64(shown.height()) * loaded.width();
        // One pixel of truncation on either side may shift the product by up to the larger side;
        // for big after one step, 379 x 600 - 284 x 800 = 200, within 800.
        QVERIFY2(std::abs(skew) <= std::max(loaded.width(), loaded.height()),
                 qPrintable(QStringLiteral("%1 x %2 shown for %3 x %4").arg(shown.width()).arg(shown.height())
                                .arg(loaded.width()).arg(loaded.height())));
    }

    void wheelZoomsAndScrolls()
    {
        select(QStringLiteral("big"));
        // A delta of 120 is one notch; with Ctrl it zooms instead of scrolling.
        wheel(120, Qt::ControlModifier); // Ctrl + wheel up: in
        QVERIFY(FormFixture::viewer(*m_form)->isZoomed());
        QCOMPARE(FormFixture::view(*m_form)->size(), QSize(379, 284));
        wheel(-120, Qt::ControlModifier);
        // Out from 379/800: x 0.9 = 0.426375, giving 341.1 x 255.8, truncated to 341 x 255.
        QCOMPARE(FormFixture::view(*m_form)->size(), QSize(341, 255));
        for (int i = 0; i < 6; ++i)
            FormFixture::viewer(*m_form)->zoomIn();
        const QRect start = FormFixture::view(*m_form)->geometry();
        // Six more steps make the picture taller than the viewer, so there is room to scroll.
        QVERIFY(start.height() > FormFixture::viewer(*m_form)->height());
        // The wheel scrolls the zoomed picture, never past its edges.
        wheel(-120);
        // A notch down moves the picture up; its size is unchanged.
        QVERIFY(FormFixture::view(*m_form)->y() < start.y());
        QCOMPARE(FormFixture::view(*m_form)->size(), start.size());
        for (int i = 0; i < 30; ++i)
            wheel(-120);
        // Thirty notches run past the end; the picture stops with its last row on the viewer's
        // last row (QRect::bottom is y + height - 1).
        QCOMPARE(FormFixture::view(*m_form)->geometry().bottom(), FormFixture::viewer(*m_form)->height() - 1);
        for (int i = 0; i < 30; ++i)
            wheel(120, Qt::ShiftModifier);
        // Shift turns the wheel horizontal; scrolling the other way stops with the left edge at 0.
        QCOMPARE(FormFixture::view(*m_form)->x(), 0);
        // Fitted, the wheel moves nothing.
        FormFixture::viewer(*m_form)->showActualSize();
        const QRect fitted = FormFixture::view(*m_form)->geometry();
        wheel(-120);
        // Fitted, the picture is inside the viewer, so there is nothing to scroll.
        QCOMPARE(FormFixture::view(*m_form)->geometry(), fitted);
    }

    void printsOnePageAtThePicturesProportions_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("landscapePage");
        QTest::addColumn<int>("turns");
        QTest::addColumn<double>("ratio");   // width over height on the page
        QTest::addColumn<QRgb>("topLeft");   // the colour in the printed top-left corner
        const QRgb red = qRgb(220, 0, 0);
        const QRgb blue = qRgb(0, 0, 210);
        // A landscape picture on a portrait page is printed turned to the page, so its width over
        // height becomes 600/800 and another quarter lands top left.
        QTest::newRow("landscape on a portrait page, turned to it") << "big" << false << 0 << 600.0 / 800 << blue;
        QTest::newRow("landscape on a landscape page") << "big" << true << 0 << 800.0 / 600 << red;
        QTest::newRow("portrait on a portrait page") << "tall" << false << 0 << 300.0 / 900 << red;
        QTest::newRow("portrait on a landscape page") << "tall" << true << 0 << 900.0 / 300 << blue;
        QTest::newRow("turned once, as shown") << "big" << false << 1 << 600.0 / 800 << blue;
        // Turned twice, the white quarter lands top left, so the corner colour cannot be told from
        // the paper and is not checked.
        QTest::newRow("turned twice, as shown") << "big" << true << 2 << 800.0 / 600 << qRgb(255, 255, 255);
    }
    void printsOnePageAtThePicturesProportions()
    {
        QFETCH(QString, picture);
        QFETCH(bool, landscapePage);
        QFETCH(int, turns);
        QFETCH(double, ratio);
        QFETCH(QRgb, topLeft);
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        // The PDF is turned into an image by that program; without it the rows are skipped.
        if (pdftoppm.isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed");
        select(picture);
        for (int i = 0; i < turns; ++i)
            FormFixture::viewer(*m_form)->turnClockwise();
        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("picture.pdf")));
        printer.setPageOrientation(landscapePage ? QPageLayout::Landscape : QPageLayout::Portrait);
        FormFixture::viewer(*m_form)->printTo(&printer);
        // Rendered at 30 dots per inch into page*.png; a single file means a single page.
        QCOMPARE(QProcess::execute(pdftoppm, {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                                              out.filePath(QStringLiteral("picture.pdf")), out.filePath(QStringLiteral("page"))}),
                 0);
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral("page*.png")}).size(), 1);
        const QImage page(out.filePath(QDir(out.path()).entryList({QStringLiteral("page*.png")}).first()));
        // The rendered page's orientation must match the one asked of the printer.
        QCOMPARE(page.width() > page.height(), landscapePage);
        // Where the picture is: everything that is not the white paper,
        // with the white quarter inside the others' box.
        QRect box;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 200)
                    box |= QRect(x, y, 1, 1);
        QVERIFY(!box.isEmpty());
        // Fitted: it spans the printable area one way or the other.
        QVERIFY(box.width() > page.width() * 8 / 10 || box.height() > page.height() * 8 / 10);
        const double printed = double(box.width()) / box.height();
        // The printed width over height must be within 4% of the expected one.
        QVERIFY2(std::abs(printed - ratio) / ratio < 0.04, qPrintable(QStringLiteral("%1 printed for %2").arg(printed).arg(ratio)));
        // Read 3 pixels inside the box to keep off its smoothed edge.
        const QRgb corner = page.pixel(box.left() + 3, box.top() + 3);
        if (topLeft != qRgb(255, 255, 255))
            QVERIFY(std::abs(qRed(corner) - qRed(topLeft)) < 60 && std::abs(qBlue(corner) - qBlue(topLeft)) < 60);
    }

    void printOpensThePreview()
    {
        // Printing with no picture shown must open nothing.
        m_form->action("printPictureAction")->trigger(); // nothing shown: nothing happens
        select(QStringLiteral("big"));
        QString opened;
        // The handler records the dialog's class and rejects it, so the test does not block
        // waiting on it.
        onNextModal([&](QDialog *d) {
            opened = d->metaObject()->className();
            d->reject();
        });
        m_form->action("printPictureAction")->trigger();
        QCOMPARE(opened, QStringLiteral("QPrintPreviewDialog"));
    }

    void fittedPictureIsAScaledDecodeOfTheSameLook()
    {
        // A camera-sized picture with fine detail.
        QImage photo(3200, 2400, QImage::Format_RGB32);
        // Every pixel differs from its neighbours, so a poor downscale would show in the
        // comparison below.
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb((x / 7) % 256, (y / 5) % 256, ((x + y) / 11) % 256));
        addPicture(QStringLiteral("camera"), JpegFixtures::make(photo, Kind::Baseline));
        select(QStringLiteral("camera"));
        // Decoded at a fraction of its size, standing for the whole.
        QVERIFY(FormFixture::viewer(*m_form)->loadedPicture().width() < 3200);
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), QSize(3200, 2400));
        // Drawn as a full decode scaled down would be.
        const QRect drawn = PictureView::drawRect(FormFixture::view(*m_form)->pictureSize(), FormFixture::view(*m_form)->size());
        const QImage shown = FormFixture::view(*m_form)->grab(drawn).toImage().convertToFormat(QImage::Format_RGB32);
        // Reference: a full decode of the same file stretched to the drawn rect; the mean
        // difference must stay below 4.
        const QImage expected = ImageOps::stretch(JpegCodec::decode(TestStore::readFile(m_lastFile)), drawn.size());
        const double difference = JpegFixtures::meanDifference(shown, expected);
        QVERIFY2(difference < 4, qPrintable(QStringLiteral("mean difference %1").arg(difference)));

        // What the commands write is the picture at its own resolution.
        QCOMPARE(FormFixture::viewer(*m_form)->pictureAsShown().size(), QSize(3200, 2400));
        FormFixture::viewer(*m_form)->turnClockwise();
        // The turn swaps the sides of what is written.
        QCOMPARE(FormFixture::viewer(*m_form)->pictureAsShown().size(), QSize(2400, 3200));
        // Zoomed past the fitted decode, a sharper one is drawn from.
        FormFixture::viewer(*m_form)->showActualSize();
        // From the 345-wide fit, twelve steps of 1.1 (about x 3.1) make it far wider than the
        // reduced decode.
        for (int i = 0; i < 12; ++i)
            FormFixture::viewer(*m_form)->zoomIn();
        // A sharper decode replaces the reduced one after the zoom, and arrives later, hence the
        // poll.
        QTRY_VERIFY(FormFixture::view(*m_form)->picture().width() >= std::min(3200, FormFixture::view(*m_form)->pictureSize().width()));
        // Zoomed, what is written follows the zoomed size.
        QCOMPARE(FormFixture::viewer(*m_form)->pictureAsShown().size(), FormFixture::view(*m_form)->pictureSize());
    }

    // Zoomed past what a whole decode may hold (a few megapixels), only the
    // part on screen is decoded, sharp, and again wherever a scroll takes
    // the view; memory holds no full-size picture of a JPEG. A PNG has no
    // partial decode: it is decoded whole once, the parts cut from it, and
    // let go with the parts.
    void zoomedFarInDecodesOnlyThePartOnScreen_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("JPEG") << QByteArray("jpg");
        QTest::newRow("PNG") << QByteArray("png");
    }
    void zoomedFarInDecodesOnlyThePartOnScreen()
    {
        QFETCH(QByteArray, format);
        // Both formats run the same checks; only keepsWholePictureForDetail is expected to differ.
        const bool jpeg = format == "jpg";
        // 4000 x 3000 is 12 megapixels, over the 4,000,000-pixel limit checked below.
        const QSize whole(4000, 3000);
        // Blocks of 4 pixels: drawn from a decode any smaller, they blur.
        QImage blocks(whole, QImage::Format_RGB32);
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                blocks.setPixel(x, y, qRgb(x / 4 * 37 % 256, y / 4 * 53 % 256, (x / 4 + y / 4) % 2 * 255));
        QByteArray bytes;
        if (jpeg) {
            bytes = JpegFixtures::make(blocks, Kind::Baseline);
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // A PNG is saved without loss, so its decode matches the source exactly.
            QVERIFY(blocks.save(&buffer, "PNG"));
        }
        addPicture(QStringLiteral("huge"), bytes);
        select(QStringLiteral("huge"));
        // Full decode of the stored file, kept only by the test as the reference for every part.
        const QImage full = PictureCodec::decode(TestStore::readFile(m_lastFile));
        const qint64 viewerArea = qint64(FormFixture::viewer(*m_form)->width()) * FormFixture::viewer(*m_form)->height();
        // Zooms until the view is at least the picture's own width; at each step the image drawn
        // from is held to 4,000,000 pixels.
        while (FormFixture::view(*m_form)->width() < whole.width()) {
            FormFixture::viewer(*m_form)->zoomIn();
            const QImage &picture = FormFixture::view(*m_form)->picture();
            QVERIFY(qint64(picture.width()) * picture.height() <= 4'000'000);
        }
        const auto checkDetail = [&] {
            // The part of the picture on screen, decoded at the picture's own resolution.
            const QImage &detail = FormFixture::view(*m_form)->detail();
            const QRect part = FormFixture::view(*m_form)->detailPart();
            QCOMPARE(detail.size(), part.size()); // decoded at whole size
            // At most four times the viewer's area, so the part grows with the screen and not with
            // the zoom.
            QVERIFY(qint64(detail.width()) * detail.height() <= 4 * viewerArea);
            QVERIFY(JpegFixtures::meanDifference(detail, full.copy(part)) < 1);
            // What shows is that part, drawn at the zoom's scale.
            const QSize shown = FormFixture::view(*m_form)->pictureSize();
            // Picture pixels per screen pixel; with the view 4400 wide, for example, each screen
            // pixel covers 0.909 picture pixels.
            const double scale = double(whole.width()) / shown.width();
            // What is visible, in view coordinates: the view's negated position and the viewer's
            // size.
            const QRect onScreen(-FormFixture::view(*m_form)->pos(), FormFixture::viewer(*m_form)->size());
            const QRect inPicture(int(onScreen.x() * scale), int(onScreen.y() * scale), int(onScreen.width() * scale),
                                  int(onScreen.height() * scale));
            // The decoded part must cover everything on screen.
            QVERIFY(part.contains(inPicture));
            const QImage drawn = FormFixture::viewer(*m_form)->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QImage expected(drawn.size(), QImage::Format_RGB32);
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Expected look: the full reference drawn smoothly at the view's place and size.
            painter.drawImage(QRectF(FormFixture::view(*m_form)->pos(), QSizeF(shown)), full);
            painter.end();
            const double d = JpegFixtures::meanDifference(drawn, expected);
            QVERIFY2(d < 3, qPrintable(QString::number(d)));
        };
        // The part is decoded after the zoom settles, hence the poll.
        QTRY_VERIFY(!FormFixture::view(*m_form)->detail().isNull());
        checkDetail();
        // A PNG has no partial decode, so its whole decode is kept to cut parts from; a JPEG keeps
        // none.
        QCOMPARE(FormFixture::viewer(*m_form)->keepsWholePictureForDetail(), !jpeg);
        // Scrolled to the far corner: that corner is decoded.
        for (int i = 0; i < 80; ++i) {
            wheel(-120);
            wheel(-120, Qt::ShiftModifier);
        }
        // The far corner of a 4000 x 3000 picture is (3999, 2999).
        QTRY_COMPARE(FormFixture::view(*m_form)->detailPart().bottomRight(), QPoint(whole.width() - 1, whole.height() - 1));
        checkDetail();
        QCOMPARE(FormFixture::viewer(*m_form)->keepsWholePictureForDetail(), !jpeg);
        // Back to fitted: the part is let go, and the whole picture kept
        // for parts with it.
        FormFixture::viewer(*m_form)->showActualSize();
        // Fitted again, the part and any whole picture kept for it are let go.
        QVERIFY(FormFixture::view(*m_form)->detail().isNull());
        QVERIFY(!FormFixture::viewer(*m_form)->keepsWholePictureForDetail());
    }

    void neighboursAreDecodedAheadAndNeverStale()
    {
        QModelIndex album = FormFixture::child(FormFixture::root(*m_form), 0);
        select(QStringLiteral("small"));
        // The next picture is decoded ahead.
        const int narrowId = m_f.store->findPictureId(1, QStringLiteral("narrow"));
        // Selecting small decodes narrow, the next one, ahead at full scale.
        QTRY_VERIFY(!FormFixture::viewer(*m_form)->prefetchCache()->find(narrowId, 1).isNull());
        // The picture of the highest id deleted, and its id taken again by
        // a new picture: the new one shows, never the deleted one.
        const int lastId = m_f.store->findPictureId(1, QStringLiteral("strip"));
        FormFixture::tree(*m_form)->setCurrentIndex(FormFixture::child(album, FormFixture::childCount(album) - 1));
        FormFixture::settle(*m_form);
        // The deletion asks first; a queued yes answers it.
        m_f.prompts->queueYesNo(IdYes);
        m_form->action("deletePictureAction")->trigger();
        m_f.prompts->messages.clear(); // the question
        // Deleting a picture drops what was decoded ahead under its id.
        QVERIFY(FormFixture::viewer(*m_form)->prefetchCache()->find(lastId, 1).isNull());
        addPicture(QStringLiteral("newcomer"), JpegFixtures::make(JpegFixtures::quarters(40, 40), Kind::Baseline));
        // The store gives the new picture the deleted one's id, so a stale cache entry would show
        // the wrong picture.
        QCOMPARE(m_f.store->findPictureId(1, QStringLiteral("newcomer")), lastId);
        // The refresh rebuilds the tree, so the album index is fetched again after expanding.
        m_form->action("refreshAction")->trigger();
        FormFixture::expand(*m_form, FormFixture::root(*m_form));
        album = FormFixture::child(FormFixture::root(*m_form), 0);
        FormFixture::expand(*m_form, album);
        // The second-last node, so that next picture steps onto newcomer.
        FormFixture::tree(*m_form)->setCurrentIndex(FormFixture::child(album, FormFixture::childCount(album) - 2));
        FormFixture::settle(*m_form);
        m_form->action("nextPictureAction")->trigger();
        FormFixture::settle(*m_form);
        // 40 x 40 is newcomer's size; strip's 2000 x 20 would mean a stale decode.
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), QSize(40, 40));

        // A turn drops what was decoded ahead.
        select(QStringLiteral("small"));
        QTRY_VERIFY(!FormFixture::viewer(*m_form)->prefetchCache()->find(narrowId, 1).isNull());
        FormFixture::viewer(*m_form)->turnClockwise();
        // A turn clears what was decoded ahead for the neighbours.
        QVERIFY(FormFixture::viewer(*m_form)->prefetchCache()->find(narrowId, 1).isNull());
    }

    void zoomTooLargeIsRefused()
    {
        // A strip reaches the widest side a zoom may make in a few dozen steps.
        select(QStringLiteral("strip"));
        QSize last;
        // Stops when a step leaves the size unchanged, with a cap of 80 steps in case it never
        // does.
        for (int i = 0; i < 80 && FormFixture::view(*m_form)->size() != last; ++i) {
            last = FormFixture::view(*m_form)->size();
            FormFixture::viewer(*m_form)->zoomIn();
        }
        QCOMPARE(FormFixture::view(*m_form)->size(), last);
        QVERIFY(ImageOps::zoomAllowed(last));
        // One more 1.1 step would pass the widest side a zoom may make, so the last allowed size
        // is kept.
        QVERIFY(last.width() * 11 / 10 > ImageOps::MaxZoomSide);
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), last);
        // The refused step still leaves the viewer zoomed.
        QVERIFY(FormFixture::viewer(*m_form)->isZoomed());
    }

    void longDecodeNeverHoldsTheWindow()
    {
        // A picture that takes the decoder long: many scans of a large one.
        const QByteArray slow = JpegFixtures::withRepeatedScan(
            JpegFixtures::make(JpegFixtures::quarters(3000, 2000), Kind::Progressive), 490);
        QElapsedTimer alone;
        alone.start();
        // Decoded once on this thread to get the time a decode takes alone, the yardstick for the
        // checks below.
        JpegCodec::decode(slow);
        const qint64 slowMs = alone.elapsed();
        // The window is closed so the store can be opened here to add the slow picture, then a new
        // window is built over it.
        m_form.reset();
        QVERIFY(m_f.store->openStore(m_f.path));
        TestStore::addPictureBytes(m_f.dir, 1, QStringLiteral("slow"), slow);
        m_f.store->closeStore();
        m_form = std::make_unique<MainWindow>(*m_f.library, m_f.path);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        QModelIndex album = FormFixture::child(FormFixture::root(*m_form), 0);

        QElapsedTimer timer;
        timer.start();
        FormFixture::tree(*m_form)->setCurrentIndex(FormFixture::child(album, FormFixture::childCount(album) - 1)); // slow
        // Selection returns in under half the solo decode time, so the decode does not run on the
        // window's thread.
        QVERIFY(timer.elapsed() < slowMs / 2); // the selection returned at once
        QVERIFY(FormFixture::viewer(*m_form)->isLoading());
        // The window answers meanwhile.
        bool answered = false;
        // A zero-delay timer fires only if the event loop keeps running during the decode.
        QTimer::singleShot(0, this, [&] { answered = true; });
        QTRY_VERIFY(answered);
        QVERIFY(FormFixture::viewer(*m_form)->isLoading());

        // Another selection takes effect at once; the slow picture never
        // shows.
        FormFixture::tree(*m_form)->setCurrentIndex(FormFixture::child(album, 1)); // small
        // Selecting small while slow is decoding shows small well before slow would be done.
        QTRY_COMPARE(FormFixture::view(*m_form)->pictureSize(), QSize(300, 200));
        QVERIFY2(timer.elapsed() < slowMs, qPrintable(QStringLiteral("%1 ms, the slow one alone %2 ms")
                                                          .arg(timer.elapsed())
                                                          .arg(slowMs)));
        // Waiting another half of the solo decode time gives a late slow result the chance to
        // arrive; the checks show it never replaces small.
        QTest::qWait(int(slowMs / 2));
        QCOMPARE(FormFixture::view(*m_form)->pictureSize(), QSize(300, 200));
        QCOMPARE(FormFixture::viewer(*m_form)->loadedPicture().size(), QSize(300, 200));
    }

private:
    // Adds a picture to the album and shows the tree again with it.
    void addPicture(const QString &name, const QByteArray &bytes)
    {
        // The name ends in .jpg whatever the bytes are, PNG included; the path is kept for tests
        // that decode the same file again.
        m_lastFile = m_f.dir.filePath(name + QStringLiteral(".jpg"));
        QVERIFY(TestStore::writeFile(m_lastFile, bytes));
        QVERIFY(m_f.store->addPicture(1, m_lastFile));
        // The tree is rebuilt so that select can find the new node.
        m_form->action("refreshAction")->trigger();
    }

    void wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Aimed at the viewer's centre, with the global point from the same position.
        const QPointF centre(FormFixture::viewer(*m_form)->width() / 2.0, FormFixture::viewer(*m_form)->height() / 2.0);
        // The delta goes in the vertical angle delta; modifiers choose zoom (Ctrl) or horizontal
        // scroll (Shift).
        QWheelEvent event(centre, FormFixture::viewer(*m_form)->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // Sent straight to the viewer and handled before this returns, so checks can follow at
        // once.
        QApplication::sendEvent(FormFixture::viewer(*m_form), &event);
    }

    // Looks only among the first album's picture nodes and waits for the picture to load; QVERIFY
    // and QFAIL here mark the test failed and return from this helper.
    void select(const QString &name)
    {
        QModelIndex album = FormFixture::child(FormFixture::root(*m_form), 0);
        for (int i = 0; i < FormFixture::childCount(album); ++i)
            if (FormFixture::text(FormFixture::child(album, i)) == name) {
                FormFixture::tree(*m_form)->setCurrentIndex(FormFixture::child(album, i));
                FormFixture::settle(*m_form);
                // A loaded picture is required, so callers can read the view at once.
                QVERIFY(!FormFixture::view(*m_form)->picture().isNull());
                return;
            }
        QFAIL("no such picture node");
    }

    // Rebuilt for each test by init.
    TestStore::Fixture m_f;
    // Owned here and replaced in longDecodeNeverHoldsTheWindow; destroyed in cleanup before the
    // fixture.
    std::unique_ptr<MainWindow> m_form;
    // Path of the last file written by addPicture, read again for reference decodes.
    QString m_lastFile;
};

QTEST_MAIN(TestViewer)
#include "test_viewer.moc"
