/*
 * Backs up the album store file named at construction into a folder the user types or picks,
 * through AlbumLibrary::backUp. Unlike the other dialogs this one may be resized; resizeEvent
 * stretches the banner and its line, found by the object names DialogBase gives them, to the new
 * width.
 */
#include "BackupStoreDialog.h"

#include "AlbumLibrary.h"
#include "Prompts.h"
#include "TextRules.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

BackupStoreDialog::BackupStoreDialog(AlbumLibrary &library, const QString &storePath, QWidget *owner)
    : DialogBase(library, tr("相册库备份"), QSize(319, 144), owner), m_storePath(storePath)
{
    setObjectName(QStringLiteral("backupStoreDialog"));
    // This one dialog may be resized.
    setMinimumSize(319, 144);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    addBannerWithSeparator(43);
    addLabel(tr("请选择备份到的目录： "), 16, 60);
    targetEdit = new QLineEdit(this);
    targetEdit->setObjectName(QStringLiteral("targetEdit"));
    targetEdit->setGeometry(14, 80, 251, 17);
    browseButton = new QToolButton(this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    browseButton->setText(QStringLiteral("..."));
    browseButton->setGeometry(265, 80, 21, 17);
    browseButton->setFocusPolicy(Qt::NoFocus);
    backupButton = addButton(tr("开始备份"), QRect(97, 104, 91, 21));
    backupButton->setObjectName(QStringLiteral("backupButton"));
    closeButton = addButton(tr("关闭"), QRect(196, 104, 91, 21));
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(browseButton, &QToolButton::clicked, this, &BackupStoreDialog::chooseTarget);
    connect(backupButton, &QPushButton::clicked, this, &BackupStoreDialog::startBackup);
    connect(closeButton, &QPushButton::clicked, this, &BackupStoreDialog::closeDialog);
    setTabOrder(targetEdit, closeButton);
    setTabOrder(closeButton, backupButton);
    targetEdit->setFocus();
}

void BackupStoreDialog::resizeEvent(QResizeEvent *event)
{
    DialogBase::resizeEvent(event);
    // Each is found only when the dialog was built with a banner; a missing one is skipped.
    if (auto *banner = findChild<QLabel *>(QStringLiteral("banner")))
        banner->resize(width(), banner->height());
    if (auto *line = findChild<QWidget *>(QStringLiteral("bannerLine")))
        line->resize(width(), line->height());
}

QString BackupStoreDialog::runTargetChooser()
{
    // A folder: the backup is made inside it under a dated name, so that
    // backups made there one after the other sit side by side.
    QFileDialog dialog(this, tr("选择备份到的文件夹"));
    dialog.setObjectName(QStringLiteral("backupTargetChooser"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    // The last folder if it still exists, otherwise startFolder()'s choice.
    dialog.setDirectory(m_lastFolder.isEmpty() || !QFileInfo(m_lastFolder).isDir() ? startFolder() : m_lastFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    m_lastFolder = dialog.selectedFiles().first();
    return m_lastFolder;
}

void BackupStoreDialog::chooseTarget()
{
    const QString file = runTargetChooser();
    // Cancelling leaves the entry as it was.
    if (!file.isEmpty())
        targetEdit->setText(file);
}

void BackupStoreDialog::startBackup()
{
    // Text of only spaces or control characters counts as empty; otherwise the text reaches backUp
    // untrimmed.
    if (trimText(targetEdit->text()).isEmpty()) {
        Prompts::showInfo(tr("提示"), tr("请选择备份目录!"));
        targetEdit->setFocus();
        return;
    }
    // The button stays disabled for the whole call and is enabled again whatever its result.
    backupButton->setEnabled(false);
    if (library().backUp(m_storePath, targetEdit->text()))
        Prompts::showInfo(tr("提示"), tr("备份相册库成功!"));
    else
        Prompts::showError(tr("错误"), tr("备份相册库失败"));
    backupButton->setEnabled(true);
}

void BackupStoreDialog::closeDialog() { close(); }
