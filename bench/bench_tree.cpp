// Filling the album tree from a store of 1,000 albums of 100 pictures,
// every album opened and every picture's name read through the model, as a
// view showing them all would, against one query reading the same names
// (alternated, A B A B ...).
//   bench_tree [albums] [pictures per album]

#include "AlbumLibrary.h"
#include "AlbumStore.h"
#include "BenchUtil.h"
#include "LargeBuffers.h"
#include "AlbumTreeModel.h"
#include "QtPromptHandler.h"
#include "Sql.h"
#include "StoreSchema.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    keepLargeBuffers();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int albums = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int pictures = argc > 2 ? std::atoi(argv[2]) : 100;

    QTemporaryDir dir;
    AlbumStore store;
    const QString path = Bench::openNewStore(dir, store);
    {
        SqlTransaction t(store.connection());
        int id = 0;
        for (int a = 1; a <= albums; ++a) {
            SqlStatement album(store.connection(), QStringLiteral("INSERT INTO PicLibTable (PicLibID, PicLibName, PicPass) VALUES (?, ?, '')"));
            album.bind(1, a).bind(2, QStringLiteral("相册 %1").arg(a)).exec();
            for (int p = 0; p < pictures; ++p) {
                ++id;
                SqlStatement i(store.connection(), QStringLiteral("INSERT INTO PicInfoTable (PicInfoID, PicLibID, PicName, PicExt) VALUES (?, ?, ?, 'jpg')"));
                i.bind(1, id).bind(2, a).bind(3, QStringLiteral("IMG_%1").arg(id, 6, 10, QLatin1Char('0'))).exec();
                SqlStatement b(store.connection(), QStringLiteral("INSERT INTO PicTable (PicInfoID, Pic) VALUES (?, ?)"));
                b.bind(1, id).bindBlob(2, QByteArray(2048, 'x')).exec();
            }
        }
        t.commit();
    }
    store.closeStore();
    std::printf("store: %d albums x %d pictures\n", albums, pictures);

    AlbumLibrary library(store);
    store.openStore(path);
    AlbumTreeModel model(library);
    // The baseline: one query reading every album and picture name.
    const auto readAll = [&] {
        qsizetype names = 0;
        SqlStatement all(store.connection(), QStringLiteral("SELECT l.PicLibName, i.PicName FROM PicLibTable l "
                                                            "LEFT JOIN PicInfoTable i ON i.PicLibID = l.PicLibID "
                                                            "ORDER BY l.PicLibID, i.PicInfoID"));
        while (all.next())
            names += all.text(0).size() + all.text(1).size();
        if (names == 0)
            std::printf("no names read\n");
    };
    // The albums are read at start, their pictures counted when each is
    // opened and their names read as their rows are shown: here every one.
    const auto fillTree = [&] {
        model.reload();
        const QModelIndex root = model.rootIndex();
        qsizetype names = 0;
        for (int a = 0; a < model.rowCount(root); ++a) {
            const QModelIndex album = model.index(a, 0, root);
            model.fetchMore(album);
            for (int p = 0; p < model.rowCount(album); ++p)
                names += model.index(p, 0, album).data().toString().size();
        }
        if (names == 0)
            std::printf("no names shown\n");
    };
    const auto [tree, raw] = Bench::alternate(5, fillTree, readAll);
    std::printf("tree holds %d albums\n", model.rowCount(model.rootIndex()));
    Bench::reportRuns("the tree read, every name shown", tree, "one query of every name", raw, 3.0);
    return Bench::exitStatus();
}
