// The import of a folder as the window makes it (its dialog, its library,
// thumbnails made as pictures come in), run alone for the sweep of failing
// writes: every message the dialog shows goes to stdout.
//   windowimport STORE ALBUM FOLDER

#include "AlbumLibrary.h"
#include "AlbumStore.h"
#include "AlbumChooser.h"
#include "FolderImportDialog.h"
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: windowimport STORE ALBUM FOLDER\n");
        return 2;
    }
    ScriptedPrompts *prompts = ScriptedPrompts::install();
    AlbumStore store;
    AlbumLibrary library(store);
    if (!library.open(args.at(0))) {
        std::printf("%s\n", qPrintable(store.openFailureMessage()));
        return 1;
    }
    if (!library.albumExists(args.at(1)) && !library.addAlbum(args.at(1), QString())) {
        std::printf("the album cannot be made\n");
        return 1;
    }
    FolderImportDialog dialog(library);
    refillAlbumChooser(library, dialog.albumChooser, dialog.albumChooser->itemText(0));
    dialog.albumChooser->setCurrentIndex(dialog.albumChooser->findText(args.at(1)));
    dialog.setPaths({args.at(2)});
    dialog.importButton->click();
    // Done only when all was imported, as the terminal's import tells it.
    bool complete = !prompts->messages.isEmpty();
    for (const PromptRecord &message : std::as_const(prompts->messages)) {
        std::printf("%s: %s\n", qPrintable(message.title), qPrintable(message.text));
        complete = complete && message.kind == PromptKind::Info && message.text.count(QLatin1Char('\n')) == 0;
    }
    return complete ? 0 : 1;
}
