// Showing 24-megapixel pictures (6000 x 4000, quality 92), each against a
// libjpeg-turbo decode of the same bytes at 1/8 scale, measured in the same
// run: a key press in the tree to pixels drawn in the fitted viewer, stepping to a
// neighbour decoded ahead, the first picture of a new process, and zoom
// steps with their time and peak memory.
//   bench_show                 the whole benchmark
//   bench_show --first STORE   (the child process of the first-show case)

#include "AlbumLibrary.h"
#include "AlbumStore.h"
#include "BenchUtil.h"
#include "ConfinedDecoder.h"
#include "LargeBuffers.h"
#include "BenchWindow.h"
#include "ImageOps.h"
#include "JpegCodec.h"
#include "MainWindow.h"
#include "PicturePrefetch.h"
#include "QtPromptHandler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <turbojpeg.h>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kPictures = 4;

QModelIndex pictureNode(MainWindow &window, int i)
{
    return Bench::pictureNode(window, 0, i);
}

// The baseline: one libjpeg-turbo decode of the bytes at 1/8 scale, in ms.
double decodeEighth(const QByteArray &jpeg)
{
    std::vector<unsigned char> pixels(size_t(kWidth / 8) * (kHeight / 8) * 4);
    QElapsedTimer t;
    t.start();
    tjhandle h = tjInitDecompress();
    tjDecompress2(h, reinterpret_cast<const unsigned char *>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()),
                  pixels.data(), kWidth / 8, 0, kHeight / 8, TJPF_BGRX, 0);
    tjDestroy(h);
    return double(t.nsecsElapsed()) / 1e6;
}

// The child process: one picture shown, timed from its selection once the
// window has been drawn.
int firstShow(const QString &path)
{
    // As the program does before it opens the store.
    ConfinedDecoder::warmUp();
    AlbumStore store;
    AlbumLibrary library(store);
    Prompts::install(std::make_unique<QtPromptHandler>());
    MainWindow window(library, path);
    window.show();
    Bench::expandAll(window);
    // The window drawn once, as the user sees it before choosing a picture.
    window.grab();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    Bench::tree(window)->setCurrentIndex(pictureNode(window, 0));
    Bench::drawn(window);
    std::printf("%.2f\n", double(timer.nsecsElapsed()) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBuffers();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--first")
        return firstShow(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir dir;
    QString path;
    QByteArray jpeg;
    {
        AlbumStore store;
        path = Bench::openNewStore(dir, store);
        store.addAlbum(QStringLiteral("相册"), QString());
        for (int i = 0; i < kPictures; ++i) {
            const QByteArray bytes = JpegCodec::encode(Bench::photo(kWidth, kHeight, i), 92);
            if (i == 0)
                jpeg = bytes;
            const QString file = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i));
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            f.close();
            store.addPicture(1, file);
        }
    }
    std::printf("pictures: %d of %d x %d, 4:2:0, %.1f MB each\n\n", kPictures, kWidth, kHeight, jpeg.size() / 1e6);
    decodeEighth(jpeg); // warm
    // Each case alternates with the baseline: a 1/8 decode of the bytes.
    std::vector<double> firstsBase, showsBase, stepsBase;

    // A new process for its first picture, before this one has touched any.
    std::vector<double> firsts;
    for (int i = 0; i < 5; ++i) {
        firstsBase.push_back(decodeEighth(jpeg));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first"), path});
        child.waitForFinished(60000);
        firsts.push_back(child.readAllStandardOutput().trimmed().toDouble());
    }

    AlbumStore store;
    AlbumLibrary library(store);
    Prompts::install(std::make_unique<QtPromptHandler>());
    MainWindow window(library, path);
    window.show();
    Bench::expandAll(window);
    const QModelIndex album = Bench::albumNode(window, 0);

    // A key press in the tree to the pixels drawn, nothing decoded ahead,
    // as a user steps from the album onto its first picture: with the window
    // idle before (the neighbours of the last one read and decoded
    // meanwhile). The press goes through the window's own event handling.
    std::vector<double> shows;
    QWidget *tree = Bench::tree(window);
    tree->setFocus();
    for (int i = 0; i < 9; ++i) {
        Bench::tree(window)->setCurrentIndex(album);
        Bench::settle();
        Bench::viewer(window)->forgetDecodedPictures();
        showsBase.push_back(decodeEighth(jpeg));
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(tree, &press);
        QApplication::sendEvent(tree, &release);
        Bench::drawn(window);
        shows.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (Bench::tree(window)->currentIndex() != pictureNode(window, 0)) {
            std::fprintf(stderr, "the key press did not select the first picture\n");
            return 1;
        }
        Bench::settle();
    }

    // Stepping to the next picture once it has been decoded ahead.
    std::vector<double> steps;
    for (int round = 0; round < 3; ++round) {
        Bench::tree(window)->setCurrentIndex(pictureNode(window, 0));
        Bench::drawn(window);
        for (int i = 1; i < kPictures; ++i) {
            const int next = store.findPictureId(1, pictureNode(window, i).data().toString());
            while (Bench::viewer(window)->prefetchCache()->find(next, 8).isNull())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            stepsBase.push_back(decodeEighth(jpeg));
            QElapsedTimer timer;
            timer.start();
            window.action("nextPictureAction")->trigger();
            Bench::drawn(window);
            steps.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    // A slideshow's step, its next picture decoded ahead: the timer's tick
    // to pixels drawn full screen.
    std::vector<double> slides, slidesBase;
    {
        Bench::tree(window)->setCurrentIndex(pictureNode(window, 0));
        Bench::drawn(window);
        window.action("slideshowAction")->trigger();
        auto *timer = window.findChild<QTimer *>(QStringLiteral("slideshowTimer"));
        timer->stop();
        Bench::drawn(window);
        for (int step = 0; step < 3 * kPictures; ++step) {
            const QModelIndex current = Bench::tree(window)->currentIndex();
            const int next = store.findPictureId(1, pictureNode(window, (current.row() + 1) % kPictures).data().toString());
            // Full screen, it is decoded at the scale the screen needs.
            const auto decodedAhead = [&] {
                for (const int scale : {1, 2, 4, 8})
                    if (!Bench::viewer(window)->prefetchCache()->find(next, scale).isNull())
                        return true;
                return false;
            };
            QElapsedTimer waited;
            waited.start();
            while (!decodedAhead() && waited.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            if (!decodedAhead()) {
                std::fprintf(stderr, "the slideshow's next picture was not decoded ahead\n");
                return 1;
            }
            slidesBase.push_back(decodeEighth(jpeg));
            QElapsedTimer t;
            t.start();
            QMetaObject::invokeMethod(timer, "timeout");
            Bench::drawn(window);
            slides.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        window.action("fullScreenAction")->trigger();
        Bench::settle();
    }

    JpegCodec::DecodeOptions eighthOptions;
    eighthOptions.scaleDenominator = 8;
    std::printf("  of the show: our 1/8 decode %.2f ms, the blob read from the store %.2f ms\n",
                Bench::medianMs(25, [&] { JpegCodec::decode(jpeg, eighthOptions); }),
                Bench::medianMs(9, [&] { store.pictureData(1); }));
    Bench::reportRuns("key press -> pixels, fitted viewer", shows, "1/8 decode of the same bytes", showsBase, 1.15);
    Bench::reportRuns("step to the next, decoded ahead", steps, "1/8 decode of the same bytes", stepsBase, 0.3);
    Bench::reportRuns("slideshow step, decoded ahead", slides, "1/8 decode of the same bytes", slidesBase, 0.3);
    Bench::reportRuns("first picture in a new process", firsts, "1/8 decode of the same bytes", firstsBase, 1.5);

    // Zoom: every step drawn; time and peak memory against the fitted view.
    // The baseline first: a smooth scale of one viewport-sized region by 1.1.
    const QSize viewport = Bench::viewer(window)->size();
    QImage region = JpegCodec::decodePart(jpeg, QRect(QPoint(kWidth / 2, kHeight / 2), viewport), 8);
    const double regionScale = Bench::medianMs(25, [&] { ImageOps::stretch(region, viewport * 1.1); });
    std::printf("\n%-44s %8.2f ms\n", "smooth scale of a viewport region (baseline)", regionScale);
    Bench::tree(window)->setCurrentIndex(pictureNode(window, 0));
    Bench::drawn(window);
    Bench::viewer(window)->showActualSize();
    Bench::settle();
    Bench::resetPeak();
    Bench::viewer(window)->grab();
    const double fittedPeak = Bench::peakMb();
    double peak = fittedPeak;
    // Five sweeps from fitted to step 31; each step's median of the five.
    constexpr int kSteps = 31;
    std::vector<std::vector<double>> stepMs(kSteps + 1);
    std::vector<QSize> stepSize(kSteps + 1);
    for (int sweep = 0; sweep < 5; ++sweep) {
        Bench::viewer(window)->showActualSize();
        Bench::settle();
        for (int step = 1; step <= kSteps; ++step) {
            QElapsedTimer timer;
            timer.start();
            Bench::viewer(window)->zoomIn();
            Bench::viewer(window)->grab();
            stepMs[step].push_back(double(timer.nsecsElapsed()) / 1e6);
            stepSize[step] = Bench::viewer(window)->view()->pictureSize();
            // A sharper decode may be asked for: it arrives in the background.
            QCoreApplication::processEvents();
            peak = std::max(peak, Bench::peakMb());
        }
    }
    double worst = 0;
    for (int step = 1; step <= kSteps; ++step) {
        std::sort(stepMs[step].begin(), stepMs[step].end());
        const double ms = stepMs[step][stepMs[step].size() / 2];
        if (step > 1)
            worst = std::max(worst, ms);
        if (step == 1 || step % 10 == 0 || ms > 2 * regionScale)
            std::printf("zoom step %2d: %7.2f ms (ratio %.2f) [max %.2f], %5d x %5d shown\n", step, ms,
                        ms / regionScale, stepMs[step].back(), stepSize[step].width(), stepSize[step].height());
    }
    std::printf("slowest step after the first (median of 5 sweeps): %.2f ms, ratio %.2f (target at most 2): %s\n",
                worst, worst / regionScale, worst / regionScale <= 2 ? "met" : "NOT MET");
    Bench::targetMissed = Bench::targetMissed || worst / regionScale > 2;

    // Past what a whole decode may hold, the part on screen sharpens once
    // its own decode is in: after a scroll to the far corner, the worst
    // case (every row above it read).
    const auto sharpAfter = [&](const std::function<void()> &action) {
        Bench::settle();
        const qint64 before = Bench::viewer(window)->view()->detail().cacheKey();
        QElapsedTimer timer;
        timer.start();
        action();
        while (Bench::viewer(window)->view()->detail().cacheKey() == before && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        Bench::viewer(window)->grab();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    std::printf("part on screen sharp after a far scroll:     %8.2f ms\n", sharpAfter([&] {
                    // Wheel steps, down and sideways, to the bottom right.
                    const QPointF centre(Bench::viewer(window)->width() / 2.0, Bench::viewer(window)->height() / 2.0);
                    for (int i = 0; i < 400; ++i)
                        for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
                            QWheelEvent wheel(centre, Bench::viewer(window)->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                                              Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
                            QApplication::sendEvent(Bench::viewer(window), &wheel);
                        }
                }));
    peak = std::max(peak, Bench::peakMb());
    std::printf("peak memory fitted %.0f MB, at any zoom %.0f MB: ratio %.2f (target at most 1.3): %s\n", fittedPeak,
                peak, peak / fittedPeak, peak / fittedPeak <= 1.3 ? "met" : "NOT MET");
    Bench::targetMissed = Bench::targetMissed || peak / fittedPeak > 1.3;
    return Bench::exitStatus();
}
