/*
 * Puts a per-session view of open albums over AlbumStore. m_unlocked holds the password-protected
 * albums opened here, and m_protectedHere holds those given a password in this session. Each
 * method resolves a typed album name through storedName before calling the store, and it emits its
 * change signal only after the store succeeds. A background StoreCheck examines the store's pages,
 * and a write that needs its verdict waits for it in a local event loop. AlbumLibraryTask locks
 * again, when it ends, the albums opened during its lifetime.
 */
#include "AlbumLibrary.h"

#include "AlbumCipher.h"
#include "FileWriting.h"
#include "PictureCodec.h"
#include "StoreCheck.h"
#include "StoreError.h"
#include "StoreSchema.h"
#include "TextRules.h"

#include <QElapsedTimer>
#include <QEventLoop>

AlbumLibrary::AlbumLibrary(AlbumStore &store, QObject *parent) : QObject(parent), m_store(store) {}

bool AlbumLibrary::open(const QString &path)
{
    // Open-album state belongs to the previous store, so it is dropped before another store opens.
    m_unlocked.clear();
    m_protectedHere.clear();
    return m_store.openStore(path);
}

void AlbumLibrary::checkPagesInBackground()
{
    // Any earlier check is deleted, which also drops its connections.
    delete m_check;
    m_check = new StoreCheck(m_store.path(), this);
    connect(m_check, &StoreCheck::damageFound, this, [this] { m_store.markDamaged(); });
    connect(m_check, &StoreCheck::foundWhole, this, [this] { m_store.noteFoundWhole(); });
    // Reset before the start, so a write waits for this check and not a finished earlier one.
    m_checkDone = false;
    connect(m_check, &StoreCheck::finished, this, [this] {
        m_checkDone = true;
        emit pagesChecked();
    });
    // The verdict comes on this thread: a loop takes it meanwhile, taking
    // no input, so that nothing changes under the write waiting.
    m_store.setCheckWaiter([this] {
        // Once the check has finished, writes go on at once.
        if (m_checkDone)
            return;
        QEventLoop wait;
        // pagesChecked comes from the finished handler above and ends this loop.
        connect(this, &AlbumLibrary::pagesChecked, &wait, &QEventLoop::quit);
        if (m_waitIndicator)
            m_waitIndicator(true);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        if (m_waitIndicator)
            m_waitIndicator(false);
    });
    m_check->start();
}

bool AlbumLibrary::compact(const QString &storePath, qint64 *roomNeeded)
{
    const bool compacted = m_store.compactStore(storePath);
    // Read whether compacting succeeded or not.
    if (roomNeeded)
        *roomNeeded = m_store.compactionRoomNeeded();
    return compacted;
}

bool AlbumLibrary::backUp(const QString &storePath, const QString &target)
{
    return m_store.backupStore(storePath, target);
}

bool AlbumLibrary::saveShownPicture(const QImage &shown, const QByteArray &file, bool turned, const QString &path,
                                    const QString &ext)
{
    // An unturned JPEG is written byte for byte; anything else goes to the store together with the
    // shown image and the original bytes.
    if (!turned && PictureCodec::isJpeg(file))
        return writeFileAtomically(path + QLatin1Char('.') + ext, file);
    return m_store.savePictureFile(&shown, path, ext, file);
}

QString AlbumLibrary::errorMessage(const std::exception &error)
{
    // SQL errors get the store's own message; any other exception gets its what() text as UTF-8.
    if (const auto *storeError = dynamic_cast<const SqlError *>(&error))
        return storeErrorMessage(*storeError);
    return QString::fromUtf8(error.what());
}

QString AlbumLibrary::storeFailureMessage(int code, const QString &detail) { return storeErrorMessage(code, detail); }

bool AlbumLibrary::createEmptyStore(const QString &path, QString *error)
{
    return StoreSchema::createEmptyStore(path, error);
}

// ---------------------------------------------------------------- albums

QStringList AlbumLibrary::albums()
{
    QStringList list;
    m_store.listAlbums(&list);
    return list;
}

QString AlbumLibrary::storedName(const QString &album)
{
    // The name as stored and shown in the tree, where an album has it (a
    // store made elsewhere may keep blanks around a name); else as typed,
    // trimmed.
    return m_store.findAlbumId(album) >= 0 ? album : trimText(album);
}

bool AlbumLibrary::albumExists(const QString &name) { return m_store.findAlbumId(storedName(name)) >= 0; }

bool AlbumLibrary::albumHasPassword(const QString &name) { return m_store.albumHasPassword(storedName(name)); }

bool AlbumLibrary::addAlbum(const QString &name, const QString &password)
{
    if (!m_store.addAlbum(name, password))
        return false;
    // A new protected album starts closed, as any other.
    m_store.forgetAlbumKey(trimText(name));
    // Announced under the trimmed name, the same name whose key was forgotten.
    emit albumAdded(trimText(name));
    return true;
}

bool AlbumLibrary::deleteAlbum(const QString &name)
{
    const QString album = storedName(name);
    if (!m_store.deleteAlbum(album))
        return false;
    // A deleted album no longer counts as open.
    m_unlocked.remove(album);
    emit albumRemoved(album);
    return true;
}

bool AlbumLibrary::setAlbumPassword(const QString &name, const QString &password)
{
    const QString album = storedName(name);
    // Read before the change, because afterwards the album has a password.
    const bool wasOpenToAnyone = !m_store.albumHasPassword(album);
    if (!m_store.setAlbumPassword(album, password))
        return false;
    // A blank password counts as none: for example, "  " trims to empty and takes the else branch.
    if (wasOpenToAnyone && !trimText(password).isEmpty()) {
        // Whoever just set the password has it: the album stays open as it
        // was (a view showing its pictures goes on showing them), until it
        // is closed; a dialog's end does not close it.
        m_unlocked.insert(album);
        m_protectedHere.insert(album);
    } else if (!m_unlocked.contains(album)) {
        // Its key was opened to change it: open now only if it was before.
        m_store.forgetAlbumKey(album);
    }
    emit albumProtectionChanged(album);
    return true;
}

// ---------------------------------------------------------------- open albums

bool AlbumLibrary::unlock(const QString &album, const QString &password)
{
    const QString name = storedName(album);
    // An album without a password is open to anyone, always.
    if (!m_store.albumHasPassword(name))
        return true;
    if (!m_store.checkAlbumPassword(name, password))
        return false;
    // The signal is sent only on the first opening, not on repeated unlocks.
    if (!m_unlocked.contains(name)) {
        m_unlocked.insert(name);
        emit albumUnlocked(name);
    }
    return true;
}

void AlbumLibrary::lock(const QString &album)
{
    const QString name = storedName(album);
    // The key is forgotten even for an album not marked open here.
    m_store.forgetAlbumKey(name);
    m_protectedHere.remove(name);
    // The signal is sent only if the album was open.
    if (m_unlocked.remove(name))
        emit albumLocked(name);
}

bool AlbumLibrary::isUnlocked(const QString &album) { return m_unlocked.contains(storedName(album)); }

void AlbumLibrary::lockAllBut(const QStringList &keep)
{
    QSet<QString> kept;
    for (const QString &album : keep)
        kept.insert(storedName(album));
    // Iterates a new set made by the difference, so the removals inside lock() do not disturb it.
    for (const QString &album : m_unlocked - kept)
        lock(album);
}

AlbumLibraryTask::~AlbumLibraryTask()
{
    // Locks what the task opened, except albums protected here: before {A}, now {A, B, C},
    // protected here {C} locks only B.
    const QSet<QString> opened = m_library.m_unlocked - m_before - m_library.m_protectedHere;
    for (const QString &album : opened)
        m_library.lock(album);
}

// ---------------------------------------------------------------- pictures

PictureImport::Summary AlbumLibrary::importFiles(const QString &album, const QStringList &paths,
                                                const PictureImport::Progress &progress)
{
    const QString name = storedName(album);
    const int albumId = m_store.findAlbumId(name);
    // An unknown album throws instead of returning a summary.
    if (albumId < 0)
        throw std::runtime_error(tr("相册库中不存在该相册!").toStdString());
    QList<PictureImport::LeftOut> missing;
    const QStringList files = PictureImport::collectFiles(paths, &missing);
    // Every view shows what was stored, whatever stopped the import.
    struct Announce
    {
        AlbumLibrary &library;
        const QString &album;
        // Emitted from a destructor, so views refresh even when the import throws.
        ~Announce() { emit library.picturesAdded(album); }
    } announce{*this, name};
    // Told as it goes, a few pictures at a time, so that the views show them
    // and their thumbnails are made meanwhile.
    QElapsedTimer sinceTold;
    sinceTold.start();
    PictureImport::Summary summary = PictureImport::run(
        m_store, albumId, files,
        [&](int done, int total, const QString &file) {
            // At most once every 250 ms, and never before the first picture is done.
            if (done > 0 && sinceTold.elapsed() >= 250) {
                emit picturesAdded(name);
                sinceTold.restart();
            }
            // Without a progress callback the import goes on; otherwise the callback's answer is
            // passed on.
            return !progress || progress(done, total, file);
        },
        PictureImport::ReadAhead::WithThumbnails);
    // Paths left out while collecting come before those left out during the run.
    summary.leftOut = missing + summary.leftOut;
    return summary;
}

QString AlbumLibrary::pictureFailureCause(const AlbumStore::PictureFailure &failure)
{
    using Failure = AlbumStore::PictureFailure;
    // None falls through to the empty string at the end.
    switch (failure.kind) {
    case Failure::None:
        break;
    case Failure::DuplicateName:
        return tr("该相册中已有同名的图片");
    case Failure::Unreadable:
        return tr("无法读取该文件 (%1)").arg(failure.detail);
    case Failure::Empty:
        return tr("该文件是空的,不是图片");
    case Failure::NotAPicture:
        // For files that are not pictures, the detail itself is the message.
        return failure.detail;
    case Failure::UnsafeName:
        return tr("文件名中包含控制字符或文字方向控制字符");
    case Failure::NoSuchAlbum:
        return tr("相册库中不存在该相册");
    case Failure::Damaged:
        return tr("相册库已损坏,不再写入,请用备份恢复相册库");
    case Failure::Store:
        return storeFailureMessage(failure.storeCode, failure.detail);
    case Failure::Locked:
        return tr("该相册已设置访问密码,请先输入密码");
    }
    return QString();
}

QList<AlbumStore::DetachedPicture> AlbumLibrary::picturesWithoutThumbnail(const QString &album)
{
    const int id = m_store.findAlbumId(storedName(album));
    // An unknown album gives an empty list without asking the store.
    return id < 0 ? QList<AlbumStore::DetachedPicture>() : m_store.picturesWithoutThumbnail(id);
}

QList<int> AlbumLibrary::pictureIds(const QString &album)
{
    QStringList list;
    m_store.listPictureIds(m_store.findAlbumId(storedName(album)), &list);
    QList<int> ids;
    ids.reserve(list.size());
    // Ids come back as text; a non-number would become 0 through toInt.
    for (const QString &id : std::as_const(list))
        ids.append(id.toInt());
    return ids;
}

int AlbumLibrary::pictureCount(const QString &album)
{
    const int id = m_store.findAlbumId(storedName(album));
    // -1 marks an unknown album, unlike 0 for an empty one.
    return id < 0 ? -1 : m_store.countPictures(id);
}

int AlbumLibrary::pictureRow(const QString &album, int pictureId)
{
    const int id = m_store.findAlbumId(storedName(album));
    return id < 0 ? -1 : m_store.pictureRow(id, pictureId);
}

QList<AlbumStore::PictureRow> AlbumLibrary::pictureRows(const QString &album, int afterId, int offset, int limit)
{
    const int id = m_store.findAlbumId(storedName(album));
    return id < 0 ? QList<AlbumStore::PictureRow>() : m_store.pictureRows(id, afterId, offset, limit);
}

int AlbumLibrary::pictureId(const QString &album, const QString &name)
{
    return m_store.findPictureId(m_store.findAlbumId(storedName(album)), trimText(name));
}

QString AlbumLibrary::pictureName(int pictureId) { return m_store.pictureName(pictureId); }

bool AlbumLibrary::addPicture(const QString &album, const QString &path, PictureFailure *failure)
{
    // The file is read now, without read-ahead, and its result is passed to the overload below.
    return addPicture(album, path, PictureImport::FilesAhead({path}, {}, PictureImport::ReadAhead::No).next(), failure);
}

bool AlbumLibrary::addPicture(const QString &album, const QString &path, const PictureImport::ReadFile &read,
                              PictureFailure *failure)
{
    // A read error is reported as Unreadable with its text, and the store is never called.
    if (!read.error.isEmpty()) {
        if (failure) {
            *failure = PictureFailure();
            failure->kind = PictureFailure::Unreadable;
            failure->detail = read.error;
        }
        return false;
    }
    const QString name = storedName(album);
    if (!m_store.addPictureData(m_store.findAlbumId(name), AlbumStore::pictureNameOf(path),
                                AlbumStore::pictureExtensionOf(path), read.bytes, failure, read.hash))
        return false;
    emit picturesAdded(name);
    return true;
}

PictureImport::Hasher AlbumLibrary::contentHasher(const QString &album)
{
    try {
        // An empty hasher when the album's key or the store fails to give one.
        return m_store.contentHasher(m_store.findAlbumId(storedName(album)));
    } catch (const AlbumCipher::CipherError &) {
        return {};
    } catch (const SqlError &) {
        return {}; // told by the store when a picture is added
    }
}

bool AlbumLibrary::deletePicture(const QString &album, const QString &name)
{
    const QString albumName = storedName(album);
    if (!m_store.deletePicture(m_store.findAlbumId(albumName), trimText(name)))
        return false;
    // The signal carries the picture name trimmed, as it was passed to the store.
    emit pictureRemoved(albumName, trimText(name));
    return true;
}

bool AlbumLibrary::renamePicture(const QString &album, const QString &from, const QString &to,
                                 AlbumStore::PictureFailure *failure)
{
    const QString albumName = storedName(album);
    if (!m_store.renamePicture(m_store.findAlbumId(albumName), from, to, failure))
        return false;
    // The names are announced exactly as given, untrimmed.
    emit pictureRenamed(albumName, from, to);
    return true;
}

LegacyImport::Summary AlbumLibrary::importOldStore(const QString &file, const LegacyImport::Progress &progress)
{
    const LegacyImport::Summary summary = LegacyImport::run(m_store, file, progress);
    // Views reload only when the import reports that something was imported.
    if (summary.imported)
        emit albumsReplaced();
    return summary;
}
