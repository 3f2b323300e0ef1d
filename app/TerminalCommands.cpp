/*
 * Runs the three windowless commands: importing picture files into an album, importing a legacy
 * store, and exporting an album to a folder. Each one opens the store itself, prints its messages
 * on standard error and its summary on standard output, and returns 0 on full success or 1
 * otherwise. A protected album is used only after readPassword reads its password from the
 * terminal and checkAlbumPassword accepts it. Export writes through a SafeFolder whose modes
 * depend on whether the album is protected.
 */
#include "TerminalCommands.h"
#include <QCoreApplication>

#include "AlbumStore.h"
#include "FileWriting.h"
#include "LegacyImport.h"
#include "PictureImport.h"
#include "StoreError.h"
#include "TextRules.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// Messages go to standard error in the local encoding, one per line, so standard output carries
// only the summaries.
void say(const QString &text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); }

// One line from the terminal with its echo off (a pipe is read as it is),
// read a byte at a time straight from the descriptor into locked memory
// that is wiped when freed: no stdio buffer keeps a copy.
QString readPassword(const QString &prompt)
{
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios saved{};
    // When standard input is a pipe, or its settings cannot be read, echo is left as it is and
    // nothing is restored afterwards.
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH drops anything typed before the prompt, so it is not taken as part of the
        // password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // Input beyond 1024 bytes is cut off, and the rest stays unread on standard input.
    constexpr size_t kMax = 1024;
    if (sodium_init() < 0)
        return QString();
    auto *line = static_cast<char *>(sodium_malloc(kMax));
    size_t length = 0;
    // The loop ends on a newline, end of input, a read error or a full buffer, and a read
    // interrupted by a signal is retried. If sodium_malloc fails, line is null, the loop never
    // runs and an empty password comes back.
    for (char c = 0; line && length < kMax;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line[length++] = c;
    }
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputc('\n', stderr);
    }
    // The buffer has no terminating zero, so the length must be passed.
    const QString password = line ? QString::fromLocal8Bit(line, qsizetype(length)) : QString();
    sodium_free(line); // wipes it
    return password;
}

// The folder the pictures go to, and what they are made as: a protected
// album's readable by the user alone.
struct ExportTarget
{
    // Permission bits for the folder if it has to be made, and for each file written in it.
    mode_t folderMode;
    mode_t fileMode;
};

// The store opened, or the reason it was not, told on the terminal.
bool openStore(AlbumStore &store, const QString &storePath)
{
    // A read-only store still counts as opened; only its notice is shown.
    if (store.openStore(storePath)) {
        if (store.isReadOnly())
            say(store.readOnlyMessage());
        return true;
    }
    // A missing file gets a message naming the path; any other failure uses the store's own text.
    say(store.openFailure() == AlbumStore::OpenFailure::Missing
            ? QCoreApplication::translate("TerminalCommands", "找不到相册库文件: %1").arg(storePath)
            : store.openFailureMessage());
    return false;
}

// A protected album's password asked on the terminal: true when it opened
// the album; a wrong or empty one is told with the message given.
bool openAlbumFromTerminal(AlbumStore &store, const QString &name, const QString &refused)
{
    QString password =
        readPassword(QCoreApplication::translate("TerminalCommands", "相册 %1 已设置访问密码,请输入密码: ").arg(name));
    // A blank or whitespace-only entry is refused without calling checkAlbumPassword, but a
    // non-blank one is checked untrimmed.
    const bool opened = !trimText(password).isEmpty() && store.checkAlbumPassword(name, password);
    // The typed characters are overwritten before the string is freed.
    password.fill(QChar(0));
    if (!opened)
        say(refused);
    return opened;
}

} // namespace

int importPicturesFromTerminal(const QString &storePath, const QString &album, const QStringList &paths)
{
    AlbumStore store;
    if (!openStore(store, storePath))
        return 1;
    const QString name = trimText(album);
    // The trimmed name must be non-empty and pass isSafeName; otherwise the name as typed is
    // shown.
    if (name.isEmpty() || !isSafeName(name)) {
        say(QCoreApplication::translate("TerminalCommands", "相册名称不能为空,也不能包含控制字符: %1").arg(album));
        return 1;
    }
    try {
        int albumId = store.findAlbumId(name);
        if (albumId < 0) {
            QString why;
            // The id is looked up again after addAlbum because addAlbum does not return it. The
            // command fails if either step fails, and the reason is shown only when addAlbum gave
            // one.
            if (!store.addAlbum(name, QString(), &why) || (albumId = store.findAlbumId(name)) < 0) {
                say(QCoreApplication::translate("TerminalCommands", "无法建立相册: %1").arg(name));
                if (!why.isEmpty())
                    say(why);
                return 1;
            }
            say(QCoreApplication::translate("TerminalCommands", "已新建相册: %1").arg(name));
        } else if (store.albumHasPassword(name)
                   && !openAlbumFromTerminal(
                       store, name,
                       QCoreApplication::translate("TerminalCommands", "访问密码不正确,不能导入该相册!"))) {
            return 1;
        }
        QList<PictureImport::LeftOut> missing;
        // Paths that yield no file are gathered in missing and later put first in the summary's
        // left-out list.
        const QStringList files = PictureImport::collectFiles(paths, &missing);
        // Progress is drawn only when standard error is a terminal, so a redirected log gets no
        // escape codes.
        const bool showProgress = isatty(STDERR_FILENO);
        PictureImport::Summary summary =
            PictureImport::run(store, albumId, files, [showProgress](int done, int total, const QString &file) {
                if (showProgress) {
                    const QString what = file.isEmpty()
                                             ? QCoreApplication::translate("TerminalCommands", "检查相册中已有的图片")
                                             : QFileInfo(file).fileName();
                    // Carriage return plus erase-line overwrites the previous line each time. done
                    // is zero-based, so done 0 of 10 shows as [1/10]. An empty file name marks the
                    // check of pictures already in the album.
                    std::fprintf(stderr, "\r\033[K[%d/%d] %s", done + 1, total, what.toLocal8Bit().constData());
                    std::fflush(stderr);
                }
                // Returning true lets the import go on; this command never cancels it.
                return true;
            },
            // Nothing else here wants the second processor.
            PictureImport::ReadAhead::OnAnotherThread);
        // The last progress line is cleared only when one could have been drawn.
        if (showProgress && !files.isEmpty())
            std::fputs("\r\033[K", stderr);
        summary.leftOut = missing + summary.leftOut;
        std::printf("%s\n", summary.text().toLocal8Bit().constData());
        // The exit status is 1 unless the summary reports everything imported.
        return summary.complete() ? 0 : 1;
    } catch (const std::exception &e) {
        say(QString::fromUtf8(e.what()));
        return 1;
    }
}

int importLegacyFromTerminal(const QString &storePath, const QString &legacyFile)
{
    AlbumStore store;
    if (!openStore(store, storePath))
        return 1;
    const LegacyImport::Summary summary = LegacyImport::run(store, legacyFile);
    std::printf("%s\n", summary.text(legacyFile).toLocal8Bit().constData());
    // The exit status is 1 when the summary reports nothing imported.
    return summary.imported ? 0 : 1;
}

int exportAlbumFromTerminal(const QString &storePath, const QString &album, const QString &folder)
{
    AlbumStore store;
    if (!openStore(store, storePath))
        return 1;
    const QString name = trimText(album);
    const int albumId = store.findAlbumId(name);
    if (albumId < 0) {
        say(QCoreApplication::translate("TerminalCommands", "相册库中没有这个相册: %1").arg(name));
        return 1;
    }
    try {
        const bool protectedAlbum = store.albumHasPassword(name);
        if (protectedAlbum
            && !openAlbumFromTerminal(
                store, name, QCoreApplication::translate("TerminalCommands", "访问密码不正确,不能导出该相册!")))
            return 1;
        // Pictures from a protected album are made readable by their owner alone.
        const ExportTarget made = protectedAlbum ? ExportTarget{0700, 0600} : ExportTarget{0777, 0666};
        // No link is followed on the way to the folder, and no file in it
        // is replaced.
        const SafeFolder target(folder, true, made.folderMode);
        // An empty folder argument is refused whatever SafeFolder made of it.
        if (folder.isEmpty() || target.fd() < 0) {
            say(QCoreApplication::translate("TerminalCommands", "无法建立导出目录: %1")
                    .arg(folder.isEmpty() ? folder : target.error()));
            return 1;
        }
        QStringList idTexts;
        store.listPictureIds(albumId, &idTexts);
        QList<int> ids;
        for (const QString &id : idTexts)
            ids.append(id.toInt());
        // Read ahead while the files are written, as the export dialog does.
        const auto pictures = store.readPicturesAhead(ids);
        int written = 0;
        QStringList skipped;
        QStringList changed;
        for (const int id : ids) {
            bool asImported = true;
            // asImported is cleared when the stored bytes no longer match what was imported. Such
            // a picture is still written, but its file name is listed.
            const QByteArray bytes = pictures->next(&asImported);
            const QString picture = store.pictureName(id);
            // Named as the export dialog names it: a PNG stays a .png.
            const QString file = store.exportFileName(id, bytes);
            bool existed = false;
            QString error;
            if (file.isEmpty()) {
                skipped.append(QCoreApplication::translate("TerminalCommands", "%1 (名称不能作为文件名)").arg(shownName(picture)));
                continue;
            }
            // A file that already exists is skipped, never replaced. Any other write error ends
            // the export at once, reporting how many files were written.
            if (!target.writeNewFile(file, bytes, made.fileMode, &existed, &error)) {
                if (existed) {
                    skipped.append(
                        QCoreApplication::translate("TerminalCommands", "%1 (文件已经存在,没有替换)").arg(file));
                    continue;
                }
                say(QCoreApplication::translate("TerminalCommands", "图片 %1 导出失败 (%2),已导出 %3 张。")
                        .arg(picture, error)
                        .arg(written));
                return 1;
            }
            ++written;
            if (!asImported)
                changed.append(file);
        }
        say(QCoreApplication::translate("TerminalCommands", "已导出 %1 张图片到 %2")
                .arg(written)
                .arg(QDir(folder).absolutePath()));
        if (!changed.isEmpty())
            say(QCoreApplication::translate("TerminalCommands",
                                            "以下图片与导入时的内容不一致 (相册库可能已损坏),已按现有内容导出:\n  ")
                + changed.join(QStringLiteral("\n  ")));
        // Status 0 only when nothing was skipped and nothing had changed. Changed pictures alone
        // give 1 with their list already shown, and skipped ones are listed before returning 1.
        if (skipped.isEmpty() && changed.isEmpty())
            return 0;
        if (skipped.isEmpty())
            return 1;
        say(QCoreApplication::translate("TerminalCommands", "以下图片没有导出:\n  ")
            + skipped.join(QStringLiteral("\n  ")));
        return 1;
    } catch (const SqlError &e) {
        say(storeErrorMessage(e));
        return 1;
    } catch (const std::exception &e) {
        say(QString::fromUtf8(e.what()));
        return 1;
    }
}
