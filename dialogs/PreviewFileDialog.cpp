#include "PreviewFileDialog.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QThreadPool>

#include "FileReading.h"
#include "PictureCodec.h"

PreviewFileDialog::PreviewFileDialog(const QString &title, const QString &filter, QWidget *parent)
    : QFileDialog(parent)
{
    setWindowTitle(title);
    // Qt's own dialog, so that the preview can stand beside the file list.
    setOption(QFileDialog::DontUseNativeDialog);
    setNameFilter(filter);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFixedSize(180, 180);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(m_preview, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, this, &PreviewFileDialog::showPreview);
}

void PreviewFileDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    showPreview(selectedFiles().value(0));
}

namespace {

// The picture in the file, at about the box's size: read only when it is a
// regular file, decoded as every picture is (the other formats in the
// confined decoder); null when it is none.
QImage previewOf(const QString &path, const QSize &box, const std::atomic_bool *cancel)
{
    const RegularFile file = readRegularFile(path, kMaxPictureFileBytes, cancel);
    if (!file.error.isEmpty() || file.stopped || file.bytes.isEmpty())
        return QImage();
    try {
        const QSize size = PictureCodec::uprightSize(file.bytes);
        JpegCodec::DecodeOptions options;
        options.cancel = cancel;
        options.scaleDenominator = JpegCodec::scaleDenominatorFor(size, size.scaled(box, Qt::KeepAspectRatio));
        const QImage image = PictureCodec::decode(file.bytes, options);
        // Made smaller to fit, never stretched up.
        if (image.width() > box.width() || image.height() > box.height())
            return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    } catch (const std::exception &) {
        return QImage();
    }
}

} // namespace

PreviewFileDialog::~PreviewFileDialog() { m_cancel->store(true); }

void PreviewFileDialog::showPreview(const QString &path)
{
    // Decoded on another thread: a picture that takes long never holds the
    // dialog. The one under way is stopped when another is chosen.
    m_cancel->store(true);
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_preview->setPixmap(QPixmap());
    if (!QFileInfo(path).isFile())
        return;
    const std::shared_ptr<std::atomic_bool> cancel = m_cancel;
    const QPointer<PreviewFileDialog> dialog(this);
    const QSize box = m_preview->size();
    QThreadPool::globalInstance()->start([dialog, path, box, cancel] {
        const QImage image = previewOf(path, box, cancel.get());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [dialog, image, cancel] {
                if (dialog && !cancel->load())
                    dialog->m_preview->setPixmap(QPixmap::fromImage(image));
            },
            Qt::QueuedConnection);
    });
}

QStringList PreviewFileDialog::selectedFilesInListOrder() const
{
    const QStringList chosen = selectedFiles();
    const auto *view = findChild<QAbstractItemView *>(QStringLiteral("listView"));
    if (!view || !view->model())
        return chosen;
    const QDir folder = directory();
    QStringList ordered;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        const QString path =
            folder.absoluteFilePath(view->model()->index(row, 0, view->rootIndex()).data().toString());
        if (chosen.contains(path))
            ordered.append(path);
    }
    // Anything the list does not show keeps its place after those it does.
    for (const QString &path : chosen)
        if (!ordered.contains(path))
            ordered.append(path);
    return ordered;
}
