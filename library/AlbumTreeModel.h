#pragma once
// The albums as a tree: one root ("所有相册"), an album under it for each
// album of the library, and under each album its pictures by name, in the
// store's order. It follows the library's announcements, row by row, so
// that a view keeps its open branches and its selection; it is read anew
// only when asked (a refresh) or when albums came in from elsewhere.
//
// An album's pictures are counted when it is first opened (fetchMore), or
// when a node of one is asked for, and read a few hundred at a time as
// their rows are shown: a large library starts without reading every name,
// and an album of thousands opens on the picture found without reading
// them all.
//
// A node's DisplayRole is its name as shown (shownName: a name made
// elsewhere with invisible characters shows them); EditRole is the name
// itself, as the library knows it.
//
// Each node carries the index of the image it shows in ImageIndexRole (0/1
// the root closed/open, 2/3 an album closed/open, 4 a picture), as the view
// tells it which branches are open; with node icons set, the same image is
// its decoration. A picture's name can be edited (setData): the library
// renames it, and refuses what it must.

#include "AlbumStore.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

class AlbumLibrary;

class AlbumTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit AlbumTreeModel(AlbumLibrary &library, QObject *parent = nullptr);
    ~AlbumTreeModel() override;

    enum class Level { None, Root, Album, Picture };
    static constexpr int ImageIndexRole = Qt::UserRole + 1;
    static constexpr int LevelRole = Qt::UserRole + 2;
    // A picture node's picture id in the store; -1 when it cannot be read.
    static constexpr int PictureIdRole = Qt::UserRole + 3;

    // The images of the nodes, by image index.
    void setNodeIcons(const QList<QIcon> &icons);

    // Reads every album and picture anew; every branch closes. Passes store
    // errors on (the tree then holds the root alone).
    void reload();

    static Level levelOf(const QModelIndex &index);
    QModelIndex rootIndex() const;
    QModelIndex albumIndex(const QString &album) const;
    // Counts the album's pictures first when they are not counted yet. The
    // name is looked up in the store, letter case ignored.
    QModelIndex pictureIndex(const QString &album, const QString &picture);
    // The album a node belongs to (the album's own name for an album node);
    // empty for the root.
    QString albumOf(const QModelIndex &index) const;

    // The view's branches, for the images of the root and the albums.
    void setExpanded(const QModelIndex &index, bool expanded);
    bool isExpanded(const QModelIndex &index) const;

    // Told before a rename is stored: the reason it is refused, in Chinese
    // (shown as a warning), or empty to go ahead.
    QString renameRefusal(const QModelIndex &index, const QString &name) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A rename was refused: the reason, in Chinese.
    // failed: the store could not take it (an error, not a refusal).
    void renameRefused(const QString &reason, bool failed = false);

private:
    struct Item;
    struct Rows;
    struct Node;
    // The root or an album an index stands for; null for a picture.
    Node *nodeOf(const QModelIndex &index) const;
    // The album of a picture's index; null for any other.
    Node *albumOfPicture(const QModelIndex &index) const;
    // A picture's id and name, read with the rows around it when they are
    // not read yet; null when they cannot be read.
    const AlbumStore::PictureRow *pictureAt(Node *album, int row) const;
    QModelIndex indexOf(Node *node) const;
    QModelIndex pictureIndexAt(Node *album, int row) const;
    Node *albumNode(const QString &album) const;
    // Counts an album's pictures when they are not counted yet; their names
    // are read as they are shown.
    void fetchPictures(Node *album);
    // The row among the album's pictures read so far with that name (the
    // exact one first, then one that is the same trimmed); -1 if none.
    int loadedRow(const Node *album, const QString &picture) const;
    // Counts the album's pictures anew and shows them as new rows, for when
    // the rows read so far can no longer be matched with the store's.
    void recountPictures(Node *album);
    void updatePictures(const QString &album);
    void albumAdded(const QString &album);
    void albumRemoved(const QString &album);
    void pictureRemoved(const QString &album, const QString &picture);
    void pictureRenamed(const QString &album, const QString &from, const QString &to);
    int imageIndex(const Node *node) const;

    AlbumLibrary &m_library;
    std::unique_ptr<Node> m_root;
    QList<QIcon> m_icons;
};
