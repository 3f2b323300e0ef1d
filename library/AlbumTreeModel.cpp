#include "AlbumTreeModel.h"

#include "AlbumLibrary.h"
#include "StoreError.h"
#include "TextRules.h"

#include <memory>
#include <vector>

namespace {

// Pictures read at once as rows are shown: a screen's worth many times over,
// in a fraction of a millisecond.
constexpr int kRowsRead = 256;

} // namespace

// What an index's internal pointer is: a node of the tree, or the rows of
// an album's pictures (the index's row tells which picture).
struct AlbumTreeModel::Item
{
    bool picture = false;
};

struct AlbumTreeModel::Rows : Item
{
    Node *album = nullptr;
    // In the store's order; a picture whose id is 0 is not read yet.
    std::vector<AlbumStore::PictureRow> list;
    // Where a picture was last looked up.
    size_t hint = 0;
};

struct AlbumTreeModel::Node : Item
{
    Node()
    {
        pictures.picture = true;
        pictures.album = this;
    }
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    QString text;
    Node *parent = nullptr;
    // The root's albums.
    std::vector<std::unique_ptr<Node>> children;
    bool expanded = false;
    // An album whose pictures are not counted yet, and whether it holds any.
    bool unread = false;
    bool holdsPictures = false;
    // An album's pictures, read as they are asked for.
    mutable Rows pictures;

    // Where it was last found among its parent's children: rows move only
    // when one is added or taken before it.
    mutable size_t rowHint = 0;

    int row() const
    {
        if (!parent)
            return 0;
        const auto &siblings = parent->children;
        if (rowHint < siblings.size() && siblings[rowHint].get() == this)
            return int(rowHint);
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == this) {
                rowHint = i;
                return int(i);
            }
        return -1;
    }
    Node *add(const QString &name, size_t at)
    {
        auto node = std::make_unique<Node>();
        node->text = name;
        node->parent = this;
        Node *added = node.get();
        added->rowHint = at;
        children.insert(children.begin() + qsizetype(at), std::move(node));
        return added;
    }
};

AlbumTreeModel::AlbumTreeModel(AlbumLibrary &library, QObject *parent)
    : QAbstractItemModel(parent), m_library(library), m_root(std::make_unique<Node>())
{
    m_root->text = tr("所有相册");
    connect(&library, &AlbumLibrary::albumAdded, this, &AlbumTreeModel::albumAdded);
    connect(&library, &AlbumLibrary::albumRemoved, this, &AlbumTreeModel::albumRemoved);
    connect(&library, &AlbumLibrary::picturesAdded, this, &AlbumTreeModel::updatePictures);
    connect(&library, &AlbumLibrary::pictureRemoved, this, &AlbumTreeModel::pictureRemoved);
    connect(&library, &AlbumLibrary::pictureRenamed, this, &AlbumTreeModel::pictureRenamed);
    connect(&library, &AlbumLibrary::albumsReplaced, this, &AlbumTreeModel::reload);
}

AlbumTreeModel::~AlbumTreeModel() = default;

void AlbumTreeModel::setNodeIcons(const QList<QIcon> &icons)
{
    m_icons = icons;
    emit dataChanged(rootIndex(), rootIndex());
}

void AlbumTreeModel::reload()
{
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_root->text = tr("所有相册");
    // The root stays whatever happens below; the error is passed on after
    // the model is whole again.
    std::exception_ptr failure;
    try {
        const QStringList albums = m_library.albums();
        const QList<bool> holding = m_library.albumsHoldingPictures();
        for (qsizetype i = 0; i < albums.size(); ++i) {
            Node *node = m_root->add(albums.at(i), m_root->children.size());
            node->unread = true;
            node->holdsPictures = holding.value(i, true);
        }
    } catch (...) {
        m_root->children.clear();
        failure = std::current_exception();
    }
    endResetModel();
    if (failure)
        std::rethrow_exception(failure);
}

AlbumTreeModel::Level AlbumTreeModel::levelOf(const QModelIndex &index)
{
    if (!index.isValid())
        return Level::None;
    if (!index.parent().isValid())
        return Level::Root;
    return index.parent().parent().isValid() ? Level::Picture : Level::Album;
}

QModelIndex AlbumTreeModel::rootIndex() const { return createIndex(0, 0, static_cast<Item *>(m_root.get())); }

AlbumTreeModel::Node *AlbumTreeModel::albumNode(const QString &album) const
{
    for (const auto &node : m_root->children)
        if (node->text == album)
            return node.get();
    return nullptr;
}

QModelIndex AlbumTreeModel::albumIndex(const QString &album) const { return indexOf(albumNode(album)); }

QModelIndex AlbumTreeModel::pictureIndex(const QString &album, const QString &picture)
{
    Node *node = albumNode(album);
    if (!node)
        return QModelIndex();
    try {
        fetchPictures(node);
        // Among the rows read, else looked up and counted in the store.
        int row = loadedRow(node, picture);
        if (row < 0) {
            const int id = m_library.pictureId(album, picture);
            if (id <= 0)
                return QModelIndex();
            row = m_library.pictureRow(album, id);
            const AlbumStore::PictureRow *found = pictureAt(node, row);
            if (!found || found->id != id)
                return QModelIndex(); // the rows are out of step with the store
        }
        node->pictures.hint = size_t(row);
        return pictureIndexAt(node, row);
    } catch (const std::exception &) {
        return QModelIndex(); // the album's pictures could not be read
    }
}

QString AlbumTreeModel::albumOf(const QModelIndex &index) const
{
    switch (levelOf(index)) {
    case Level::Album:
        return nodeOf(index)->text;
    case Level::Picture:
        return albumOfPicture(index)->text;
    default:
        return QString();
    }
}

void AlbumTreeModel::setExpanded(const QModelIndex &index, bool expanded)
{
    Node *node = nodeOf(index);
    if (!node)
        return;
    // An album opened shows its pictures: count them now if the view has
    // not.
    if (expanded)
        fetchMore(index);
    if (node->expanded == expanded)
        return;
    node->expanded = expanded;
    emit dataChanged(index, index, {Qt::DecorationRole, ImageIndexRole});
}

bool AlbumTreeModel::isExpanded(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    return node && node->expanded;
}

int AlbumTreeModel::imageIndex(const Node *node) const
{
    // A node without children shows closed, whatever the view says of it
    // (expanding all marks even those expanded).
    const bool open = node->expanded && (node == m_root.get() ? !node->children.empty() : !node->pictures.list.empty());
    if (node == m_root.get())
        return open ? 1 : 0;
    return open ? 3 : 2;
}

// ---------------------------------------------------------------- following the library

void AlbumTreeModel::albumAdded(const QString &album)
{
    const int row = int(m_root->children.size());
    beginInsertRows(rootIndex(), row, row);
    Node *node = m_root->add(album, size_t(row));
    try {
        node->pictures.list.resize(size_t(std::max(0, m_library.pictureCount(album))));
    } catch (const std::exception &) {
        node->unread = true; // counted when it is opened
    }
    endInsertRows();
    emit dataChanged(rootIndex(), rootIndex(), {Qt::DecorationRole, ImageIndexRole});
}

void AlbumTreeModel::albumRemoved(const QString &album)
{
    Node *node = albumNode(album);
    if (!node)
        return;
    const int row = node->row();
    beginRemoveRows(rootIndex(), row, row);
    m_root->children.erase(m_root->children.begin() + row);
    endRemoveRows();
    emit dataChanged(rootIndex(), rootIndex(), {Qt::DecorationRole, ImageIndexRole});
}

void AlbumTreeModel::fetchPictures(Node *album)
{
    if (!album->unread)
        return;
    // Counted before anything is told: a failure leaves the album unread,
    // to be tried again.
    const int count = std::max(0, m_library.pictureCount(album->text));
    album->unread = false;
    const QModelIndex parent = indexOf(album);
    if (count > 0) {
        beginInsertRows(parent, 0, count - 1);
        album->pictures.list.resize(size_t(count));
        endInsertRows();
    }
    emit dataChanged(parent, parent, {Qt::DecorationRole, ImageIndexRole});
}

const AlbumStore::PictureRow *AlbumTreeModel::pictureAt(Node *album, int row) const
{
    std::vector<AlbumStore::PictureRow> &list = album->pictures.list;
    if (row < 0 || size_t(row) >= list.size())
        return nullptr;
    if (list[size_t(row)].id != 0)
        return &list[size_t(row)];
    // The rows around it: from the one after the nearest row read before
    // it (found in the store by its id, at once), or from the start of its
    // block (counted there).
    size_t first = size_t(row) - size_t(row) % kRowsRead;
    for (size_t i = size_t(row); i > first; --i)
        if (list[i - 1].id != 0) {
            first = i;
            break;
        }
    const int after = first > 0 ? list[first - 1].id : 0;
    try {
        const QList<AlbumStore::PictureRow> read =
            m_library.pictureRows(album->text, after, after > 0 ? 0 : int(first), kRowsRead);
        for (qsizetype i = 0; i < read.size() && first + size_t(i) < list.size(); ++i) {
            if (list[first + size_t(i)].id != 0)
                break; // read already from here on
            list[first + size_t(i)] = read.at(i);
        }
    } catch (const std::exception &) {
        return nullptr; // read again when asked again
    }
    return list[size_t(row)].id != 0 ? &list[size_t(row)] : nullptr;
}

int AlbumTreeModel::loadedRow(const Node *album, const QString &picture) const
{
    const std::vector<AlbumStore::PictureRow> &list = album->pictures.list;
    // Where one was last looked up, as the shown picture is again and again.
    const size_t hint = album->pictures.hint;
    if (hint < list.size() && list[hint].id != 0 && list[hint].name == picture)
        return int(hint);
    // The names come from the store, trimmed: the exact one first.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id != 0 && list[i].name == picture)
            return int(i);
    const QString wanted = trimText(picture);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id != 0 && trimText(list[i].name) == wanted)
            return int(i);
    return -1;
}

void AlbumTreeModel::recountPictures(Node *album)
{
    const QModelIndex parent = indexOf(album);
    std::vector<AlbumStore::PictureRow> &list = album->pictures.list;
    if (!list.empty()) {
        beginRemoveRows(parent, 0, int(list.size()) - 1);
        list.clear();
        endRemoveRows();
    }
    album->unread = true;
    try {
        fetchPictures(album);
    } catch (const std::exception &) {
        // Counted when it is opened again.
    }
    if (list.empty())
        album->expanded = false;
    emit dataChanged(parent, parent, {Qt::DecorationRole, ImageIndexRole});
}

void AlbumTreeModel::updatePictures(const QString &album)
{
    Node *node = albumNode(album);
    if (!node)
        return;
    if (node->unread) {
        // Counted with the rest when it is opened.
        node->holdsPictures = true;
        const QModelIndex index = indexOf(node);
        emit dataChanged(index, index, {Qt::DecorationRole, ImageIndexRole});
        return;
    }
    int count = 0;
    try {
        count = std::max(0, m_library.pictureCount(album));
    } catch (const std::exception &) {
        return;
    }
    // Pictures are only ever added here, and a picture added takes an id
    // above every other: the new ones are the last rows.
    std::vector<AlbumStore::PictureRow> &list = node->pictures.list;
    const QModelIndex parent = indexOf(node);
    if (size_t(count) > list.size()) {
        beginInsertRows(parent, int(list.size()), count - 1);
        list.resize(size_t(count));
        endInsertRows();
    } else if (size_t(count) < list.size()) {
        recountPictures(node);
        return;
    }
    emit dataChanged(parent, parent, {Qt::DecorationRole, ImageIndexRole});
}

void AlbumTreeModel::pictureRemoved(const QString &album, const QString &picture)
{
    Node *node = albumNode(album);
    if (!node || node->unread)
        return; // counted as it is when it is opened
    const int row = loadedRow(node, picture);
    if (row < 0) {
        // Never read, so its row is not known here: the album's rows are
        // shown anew.
        recountPictures(node);
        return;
    }
    std::vector<AlbumStore::PictureRow> &list = node->pictures.list;
    const QModelIndex parent = indexOf(node);
    beginRemoveRows(parent, row, row);
    list.erase(list.begin() + row);
    endRemoveRows();
    // An album left empty closes.
    if (list.empty())
        node->expanded = false;
    emit dataChanged(parent, parent, {Qt::DecorationRole, ImageIndexRole});
}

void AlbumTreeModel::pictureRenamed(const QString &album, const QString &from, const QString &to)
{
    Node *node = albumNode(album);
    if (!node || node->unread)
        return; // counted as it is when it is opened
    const int row = loadedRow(node, from);
    if (row < 0)
        return; // read with its new name when it is shown
    node->pictures.list[size_t(row)].name = to;
    const QModelIndex index = pictureIndexAt(node, row);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
}

// ---------------------------------------------------------------- renaming

QString AlbumTreeModel::renameRefusal(const QModelIndex &index, const QString &name) const
{
    Q_UNUSED(index)
    const QString newName = trimText(name);
    // The name becomes a file name when the album is exported.
    if (newName.isEmpty())
        return tr("图片名称不能为空!");
    if (newName.contains(QLatin1Char('/')))
        return tr("图片名称不能包含字符\"/\"!");
    if (!isSafeName(newName))
        return tr("图片名称不能包含控制字符或文字方向控制字符!");
    return QString();
}

bool AlbumTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || levelOf(index) != Level::Picture)
        return false;
    const QString refusal = renameRefusal(index, value.toString());
    if (!refusal.isEmpty()) {
        emit renameRefused(refusal);
        return false;
    }
    Node *album = albumOfPicture(index);
    const AlbumStore::PictureRow *picture = pictureAt(album, index.row());
    if (!picture)
        return false;
    // The label keeps the name the store has; the library's announcement
    // brings the new one.
    AlbumStore::PictureFailure failure;
    if (!m_library.renamePicture(album->text, trimText(picture->name), trimText(value.toString()), &failure)) {
        switch (failure.kind) {
        case AlbumStore::PictureFailure::DuplicateName:
            emit renameRefused(tr("该相册中已有同名的图片,请换一个名称!"));
            break;
        case AlbumStore::PictureFailure::UnsafeName:
            emit renameRefused(tr("图片名称不能包含控制字符或文字方向控制字符!"));
            break;
        case AlbumStore::PictureFailure::Damaged:
            emit renameRefused(storeErrorMessage(SqlError::Corrupt, failure.detail), true);
            break;
        default:
            emit renameRefused(storeErrorMessage(failure.storeCode, failure.detail), true);
            break;
        }
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the model

AlbumTreeModel::Node *AlbumTreeModel::nodeOf(const QModelIndex &index) const
{
    auto *item = index.isValid() ? static_cast<Item *>(index.internalPointer()) : nullptr;
    return item && !item->picture ? static_cast<Node *>(item) : nullptr;
}

AlbumTreeModel::Node *AlbumTreeModel::albumOfPicture(const QModelIndex &index) const
{
    auto *item = index.isValid() ? static_cast<Item *>(index.internalPointer()) : nullptr;
    return item && item->picture ? static_cast<Rows *>(item)->album : nullptr;
}

QModelIndex AlbumTreeModel::indexOf(Node *node) const
{
    return node ? createIndex(node->row(), 0, static_cast<Item *>(node)) : QModelIndex();
}

QModelIndex AlbumTreeModel::pictureIndexAt(Node *album, int row) const
{
    return createIndex(row, 0, static_cast<Item *>(&album->pictures));
}

QModelIndex AlbumTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row == 0 ? rootIndex() : QModelIndex();
    Node *node = nodeOf(parent);
    if (!node)
        return QModelIndex(); // a picture has no children
    if (node == m_root.get())
        return size_t(row) < node->children.size()
                   ? createIndex(row, 0, static_cast<Item *>(node->children[size_t(row)].get()))
                   : QModelIndex();
    return size_t(row) < node->pictures.list.size() ? pictureIndexAt(node, row) : QModelIndex();
}

QModelIndex AlbumTreeModel::parent(const QModelIndex &child) const
{
    if (Node *album = albumOfPicture(child))
        return indexOf(album);
    Node *node = nodeOf(child);
    return node && node->parent ? indexOf(node->parent) : QModelIndex();
}

int AlbumTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return 1;
    const Node *node = nodeOf(parent);
    if (!node)
        return 0;
    return int(node == m_root.get() ? node->children.size() : node->pictures.list.size());
}

bool AlbumTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return false;
    if (!parent.isValid())
        return true;
    const Node *node = nodeOf(parent);
    if (!node)
        return false;
    if (node == m_root.get())
        return !node->children.empty();
    return node->unread ? node->holdsPictures : !node->pictures.list.empty();
}

bool AlbumTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    return node && node->unread;
}

void AlbumTreeModel::fetchMore(const QModelIndex &parent)
{
    Node *node = nodeOf(parent);
    if (!node)
        return;
    try {
        fetchPictures(node);
    } catch (const std::exception &) {
        // The album stays unread; its pictures come when it is opened again.
    }
}

int AlbumTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant AlbumTreeModel::data(const QModelIndex &index, int role) const
{
    if (Node *album = albumOfPicture(index)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            const AlbumStore::PictureRow *picture = pictureAt(album, index.row());
            if (!picture)
                return QString();
            return role == Qt::DisplayRole ? shownName(picture->name) : picture->name;
        }
        case Qt::DecorationRole:
            return m_icons.value(4);
        case ImageIndexRole:
            return 4;
        case LevelRole:
            return int(Level::Picture);
        case PictureIdRole: {
            const AlbumStore::PictureRow *picture = pictureAt(album, index.row());
            return picture ? picture->id : -1; // read again next time
        }
        default:
            return QVariant();
        }
    }
    const Node *node = nodeOf(index);
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return shownName(node->text);
    case Qt::EditRole:
        return node->text;
    case Qt::DecorationRole:
        return m_icons.value(imageIndex(node));
    case ImageIndexRole:
        return imageIndex(node);
    case LevelRole:
        return int(levelOf(index));
    case PictureIdRole:
        return -1;
    default:
        return QVariant();
    }
}

Qt::ItemFlags AlbumTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A picture's label is edited only when the rename command opens it
    // (the view's edit triggers are off).
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (levelOf(index) == Level::Picture)
        flags |= Qt::ItemIsEditable;
    return flags;
}
