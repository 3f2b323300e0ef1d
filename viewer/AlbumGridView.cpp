/*
 * Shows one album's pictures as a wrapping grid of fixed-size cells, drawn by the nested delegate
 * from the thumbnails that AlbumThumbnails holds, or from the node's icon and a reason while none
 * can be had. showAlbum sizes the thumbnails to the screen's density, loads the album's rows and
 * makes the album the root. Showing, resizing, scrolling and painting a cell still missing its
 * thumbnail all go through askSoon. It gathers these into one zero-delay request for the cells on
 * screen, then the next screen, then the one before. Each thumbnailReady repaints the viewport.
 */
#include "AlbumGridView.h"

#include "AlbumThumbnails.h"
#include "AlbumTreeModel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// A 144×136 cell holds the 128×96 box 6 px from its top, with 8 px each side; the name line starts
// at 108 (6 + 96 + 6) and ends at 126, inside the cell.
constexpr int kCellWidth = 144;
constexpr int kCellHeight = 136;
constexpr int kBoxWidth = 128;
constexpr int kBoxHeight = 96;
constexpr int kBoxTop = 6;
constexpr int kNameTop = kBoxTop + kBoxHeight + 6;
constexpr int kNameHeight = 18;

} // namespace

// Draws a cell: the thumbnail centred in its box (the node's image while it
// cannot be had), the name under it, and the selection around both.
class AlbumGridView::Delegate : public QStyledItemDelegate
{
public:
    Delegate(AlbumThumbnails &thumbnails, QObject *parent) : QStyledItemDelegate(parent), m_thumbnails(thumbnails) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return cellSize(); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        // The grid size equals this cell size, so inset by 2 px each side the highlights of
        // neighbouring cells keep 4 px apart.
        const QRect cell = option.rect.adjusted(2, 2, -2, -2);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(option.palette.color(group, QPalette::Highlight));
            painter->drawRoundedRect(cell, 4, 4);
        }
        const QRect box(option.rect.left() + (option.rect.width() - kBoxWidth) / 2, option.rect.top() + kBoxTop,
                        kBoxWidth, kBoxHeight);
        const int pictureId = index.data(AlbumTreeModel::PictureIdRole).toInt();
        const QImage image = m_thumbnails.thumbnail(pictureId);
        if (!image.isNull()) {
            // boundedTo only ever shrinks the thumbnail to the box: a 64×48 image stays 64×48,
            // while a 256×128 one is fitted to 128×64.
            QSizeF shown = QSizeF(image.size()) / image.devicePixelRatio();
            shown.scale(QSizeF(box.size()).boundedTo(shown), Qt::KeepAspectRatio);
            const QRectF target(box.left() + (box.width() - shown.width()) / 2,
                                box.top() + (box.height() - shown.height()) / 2, shown.width(), shown.height());
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, image);
            painter->setPen(QColor(0xb0, 0xb0, 0xb0));
            painter->setBrush(Qt::NoBrush);
            // Half a pixel outward, so the one-pixel frame lies around the image rather than over
            // its edge.
            painter->drawRect(target.adjusted(-0.5, -0.5, 0.5, 0.5));
        } else {
            // Not at hand yet (or never: no thumbnail can be made of it).
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0xee, 0xee, 0xee));
            painter->drawRect(box);
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            if (m_thumbnails.cannotBeMade(pictureId)) {
                if (!icon.isNull())
                    icon.paint(painter, QRect(box.center() - QPoint(8, 14), QSize(16, 16)));
                // Why, under the icon: the picture's bytes are still there.
                QFont small = option.font;
                // A font set in pixels has no point size, so its pixel size is cut instead, never
                // below 9: 12 px gives 10, and 10 px gives 8, raised to 9.
                if (small.pointSizeF() > 0)
                    small.setPointSizeF(small.pointSizeF() * 0.85);
                else
                    small.setPixelSize(qMax(9, small.pixelSize() * 85 / 100));
                painter->setFont(small);
                painter->setPen(QColor(0x70, 0x70, 0x70));
                // The lower half of the box, starting 6 px below its centre, under the 16 px icon.
                const QRect reasonArea(box.left() + 4, box.center().y() + 6, box.width() - 8, box.height() / 2 - 8);
                const QString why = QFontMetrics(small).elidedText(m_thumbnails.whyNotMade(pictureId), Qt::ElideRight,
                                                                   reasonArea.width());
                painter->drawText(reasonArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, why);
            }
        }
        const QRect nameArea(cell.left() + 4, option.rect.top() + kNameTop, cell.width() - 8, kNameHeight);
        painter->setFont(option.font);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        // Eliding in the middle keeps both the start and the end of a long name.
        const QString name = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, nameArea.width());
        painter->drawText(nameArea, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, name);
        if (option.state & QStyle::State_HasFocus && selected) {
            painter->setPen(QPen(option.palette.color(group, QPalette::HighlightedText), 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(cell.adjusted(1, 1, -1, -1), 3, 3);
        }
        painter->restore();
    }

private:
    AlbumThumbnails &m_thumbnails;
};

AlbumGridView::AlbumGridView(AlbumTreeModel &model, AlbumThumbnails &thumbnails, QWidget *parent)
    : QListView(parent), m_thumbnails(thumbnails)
{
    setObjectName(QStringLiteral("albumGrid"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    // With uniform sizes and a grid equal to the cell, every line of cells has the same height,
    // which rowsOnScreen relies on.
    setUniformItemSizes(true);
    setGridSize(cellSize());
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Names are renamed through the tree's command, not here.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(kCellHeight / 4);
    setItemDelegate(new Delegate(thumbnails, this));
    setModel(&model);
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (AlbumTreeModel::levelOf(index) == AlbumTreeModel::Level::Picture)
            emit pictureChosen(index);
    });
    // Any thumbnail arriving repaints the whole viewport, and paintEvent then asks again for cells
    // still missing one.
    connect(&thumbnails, &AlbumThumbnails::thumbnailReady, viewport(), qOverload<>(&QWidget::update));
}

QSize AlbumGridView::cellSize() { return QSize(kCellWidth, kCellHeight); }

QSize AlbumGridView::thumbnailBox() { return QSize(kBoxWidth, kBoxHeight); }

void AlbumGridView::showAlbum(const QModelIndex &album)
{
    // Thumbnails are kept at the screen's density.
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 2 the thumbnails are asked for at 256×192.
    m_thumbnails.setImageSize((QSizeF(thumbnailBox()) * ratio).toSize());
    // Rows are fetched before the album becomes the root, so the first index and rowsOnScreen see
    // them at once.
    if (album.isValid() && model()->canFetchMore(album))
        model()->fetchMore(album);
    setRootIndex(album);
    // An invalid root would show the whole model's top level.
    setVisible(album.isValid());
    const QModelIndex first = model()->index(0, 0, album);
    if (first.isValid())
        setCurrentIndex(first);
    scrollToTop();
    askSoon();
}

AlbumGridView::Rows AlbumGridView::rowsOnScreen() const
{
    const QModelIndex root = rootIndex();
    Rows rows;
    rows.count = root.isValid() ? model()->rowCount(root) : 0;
    if (rows.count == 0)
        return rows;
    // The grid's columns, from where the first line of cells ends.
    const QRect first = visualRect(model()->index(0, 0, root));
    // Cells whose top matches the first cell's are on the first line; counting them gives the
    // columns, capped at 256.
    while (rows.columns < rows.count && rows.columns < 256
           && visualRect(model()->index(rows.columns, 0, root)).top() == first.top())
        ++rows.columns;
    const int lineHeight = qMax(1, gridSize().height());
    // Two lines more than fit whole, for the ones cut at the top and bottom.
    rows.lines = viewport()->height() / lineHeight + 2;
    // From how far the first line is scrolled above the viewport: with 136 px lines scrolled up by
    // 300 px and 5 columns, 300 / 136 = 2 lines are gone, so the first cell shown is 10.
    // Unscrolled, the top is positive and this gives 0.
    rows.first = qMax(0, -first.top() / lineHeight) * rows.columns;
    return rows;
}

namespace {

// The ids of the grid's cells from one to another, those outside left out.
QList<int> &appendIds(QList<int> &ids, const QAbstractItemModel &model, const QModelIndex &root, int from, int to)
{
    const int count = model.rowCount(root);
    // Rows are clamped to the model, so a range before the start or past the end gives fewer ids
    // or none.
    for (int row = qMax(0, from); row < qMin(to, count); ++row)
        ids.append(model.index(row, 0, root).data(AlbumTreeModel::PictureIdRole).toInt());
    return ids;
}

} // namespace

// With 5 columns, 6 lines and first 10, a screen is 30 cells: 10–39 come first, then 40–69, then
// 0–9 (clamped from −20).
QList<int> AlbumGridView::wantedPictures() const
{
    const Rows rows = rowsOnScreen();
    const int screen = rows.lines * rows.columns;
    QList<int> ids;
    appendIds(ids, *model(), rootIndex(), rows.first, rows.first + screen);
    appendIds(ids, *model(), rootIndex(), rows.first + screen, rows.first + 2 * screen);
    return appendIds(ids, *model(), rootIndex(), rows.first - screen, rows.first);
}

QList<int> AlbumGridView::picturesOnScreen() const
{
    const Rows rows = rowsOnScreen();
    QList<int> ids;
    return appendIds(ids, *model(), rootIndex(), rows.first, rows.first + rows.lines * rows.columns);
}

void AlbumGridView::askSoon()
{
    // Calls made before the timer fires are folded into the one request already waiting.
    if (m_askPending)
        return;
    m_askPending = true;
    // The zero timer runs after the current events, once size and scroll position are settled;
    // with this as context it is dropped if the view is gone.
    QTimer::singleShot(0, this, [this] {
        m_askPending = false;
        // A hidden grid, with no album shown, asks for nothing.
        if (isVisible())
            m_thumbnails.request(wantedPictures());
    });
}

void AlbumGridView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // What the store or the maker took away meanwhile (a deleted picture
    // starts the thumbnails again) is asked for anew.
    const QModelIndex root = rootIndex();
    const Rows rows = rowsOnScreen();
    // Only the lines on screen whose cells meet the repainted area are checked.
    for (int row = rows.first; row < qMin(rows.count, rows.first + rows.lines * rows.columns); ++row) {
        const QModelIndex index = model()->index(row, 0, root);
        if (!visualRect(index).intersects(event->rect()))
            continue;
        const int id = index.data(AlbumTreeModel::PictureIdRole).toInt();
        // A picture that cannot be made is not asked for again, so painting it starts no new
        // request; one missing thumbnail is enough, since askSoon asks for every wanted cell.
        if (m_thumbnails.thumbnail(id).isNull() && !m_thumbnails.cannotBeMade(id)) {
            askSoon();
            break;
        }
    }
}

void AlbumGridView::resizeEvent(QResizeEvent *event)
{
    // A new size changes the columns and lines, and so which cells are wanted.
    QListView::resizeEvent(event);
    askSoon();
}

void AlbumGridView::scrollContentsBy(int dx, int dy)
{
    // Scrolling moves which cells are on screen.
    QListView::scrollContentsBy(dx, dy);
    askSoon();
}
