/*
 * Common base of the modal dialogs: a fixed-size dialog with a title bar and a close control,
 * helpers that add a banner, labels, buttons, password entries and album choosers at fixed pixel
 * places, and shared behaviour. On show it moves entries out from under captions too wide for them
 * and centres the dialog. Escape closes and Enter does nothing. A subclass running work marks it
 * as running, so that a close asked for meanwhile is held in m_closeAfterRun and carried out by
 * finishRun.
 */
#include "DialogBase.h"

#include "AlbumLibrary.h"
#include "Artwork.h"
#include "GbkLengthValidator.h"
#include "PasswordKeys.h"
#include "Prompts.h"
#include "TextRules.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

// The program's folder when writable, else the user's pictures folder if it exists, else the home
// folder.
QString startFolder()
{
    const QString program = QCoreApplication::applicationDirPath();
    if (QFileInfo(program).isWritable())
        return program;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

DialogBase::DialogBase(const QString &caption, const QSize &clientSize, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(caption);
    setFixedSize(clientSize);
    setModal(true);
}

DialogBase::DialogBase(AlbumLibrary &library, const QString &caption, const QSize &clientSize, QWidget *owner)
    : DialogBase(caption, clientSize, owner)
{
    m_library = &library;
    // The library is kept by address, so it must outlive the dialog.
    m_openedAlbums = std::make_unique<AlbumLibraryTask>(library);
}

DialogBase::~DialogBase() = default;

void DialogBase::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // As the close control: a dialog running work closes when it ends.
        event->accept();
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is eaten so it never presses a button or accepts the dialog; addButton makes no
        // button default either.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void DialogBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Captions are measured when the dialog is shown, after the subclass has added every control.
    makeRoomForLabels();
    const QWidget *owner = parentWidget();
    // Centred over the owner's frame, or over the primary screen's free area; with neither, the
    // dialog stays where it is.
    const QRect over = owner ? owner->frameGeometry()
                             : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                 : QRect());
    if (over.isValid())
        move(over.center() - QPoint(width() / 2, height() / 2));
}

void DialogBase::makeRoomForLabels()
{
    // The controls stand where the Chinese captions need them; a longer
    // translation narrows the entry beside its caption from the left, so
    // that the right-hand column stays where it is. Entries that began at
    // one edge keep one edge.
    const QList<QLabel *> labels = findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Entries and choosers: the captions' own labels, buttons (whose
    // captions would be cut) and the banner stay where they are.
    const auto isEntry = [](const QWidget *widget) {
        return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget);
    };
    QHash<int, int> edgeOf; // entries' left edge, and where they must begin
    for (const QLabel *label : labels) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        // The caption's right edge plus a 4-pixel gap: a label at x 29 with a hint 50 wide gives
        // 83.
        const int textRight = label->x() + label->sizeHint().width() + 4;
        for (const QWidget *field : children) {
            // Only entries starting right of the label's left edge and left of that point, on rows
            // that overlap the label, are moved.
            if (!isEntry(field) || field->x() <= label->x() || field->x() >= textRight)
                continue;
            if (field->y() < label->y() + label->height() && label->y() < field->y() + field->height())
                edgeOf[field->x()] = std::max(edgeOf.value(field->x(), field->x()), textRight);
        }
    }
    for (QWidget *field : children) {
        const int edge = edgeOf.value(field->x(), field->x());
        if (edge > field->x() && isEntry(field) && field->width() > edge - field->x())
            field->setGeometry(QRect(QPoint(edge, field->y()), field->geometry().bottomRight()));
    }
}

void DialogBase::closeEvent(QCloseEvent *event)
{
    // While a run is going, the close is remembered and this one ignored.
    if (m_running) {
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DialogBase::finishRun()
{
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        // The flag is cleared first, so this close passes closeEvent as a plain close.
        close();
    }
}

bool DialogBase::albumAccessGranted(AlbumChooser *combo, const QString &album, const QString &wrongMessage,
                                     bool resetBeforeWarning)
{
    if (!library().albumHasPassword(album))
        return true;
    // Trimmed, so an answer of only spaces counts as none.
    const QString answer = trimText(Prompts::askPassword(tr("访问密码"), tr("该相册已设置访问密码,请输入密码:")));
    // Cancelling or a blank answer resets the chooser to index 0 and shows no warning.
    if (answer.isEmpty()) {
        combo->setCurrentIndex(0);
        return false;
    }
    if (library().unlock(album, answer))
        return true;
    // The chooser is reset before the warning when asked, and after it in any case, so a refused
    // album is never left chosen.
    if (resetBeforeWarning)
        combo->setCurrentIndex(0);
    Prompts::showWarning(tr("警告"), wrongMessage);
    combo->setCurrentIndex(0);
    return false;
}

QLabel *DialogBase::addBanner(int height)
{
    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setScaledContents(true);
    // Rendered at the dialog's width; the label scales it, and the object name lets
    // BackupStoreDialog find it on resize.
    banner->setPixmap(Artwork::render(QStringLiteral("header.svg"), QSize(width(), height)));
    banner->setGeometry(0, 0, width(), height);
    return banner;
}

void DialogBase::addBannerWithSeparator(int height)
{
    addBanner(height);
    // A 2-pixel sunken line just under the banner.
    addLine(QRect(0, height, width(), 2))->setObjectName(QStringLiteral("bannerLine"));
}

QLabel *DialogBase::addLabel(const QString &text, int left, int top)
{
    auto *label = new QLabel(text, this);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton *DialogBase::addButton(const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, this);
    button->setGeometry(geometry);
    // Neither default nor auto-default, so no button takes Enter or Return.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QFrame *DialogBase::addLine(const QRect &geometry)
{
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(geometry);
    return line;
}

QLineEdit *DialogBase::addPasswordEntry(const char *name, const QRect &geometry, int maxBytes)
{
    auto *entry = new QLineEdit(this);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setGeometry(geometry);
    entry->setEchoMode(QLineEdit::Password);
    // Masked, limited to maxBytes in GBK and to letters and digits, the same rule as the password
    // prompt.
    entry->setValidator(new GbkLengthValidator(maxBytes, entry));
    PasswordKeys::filter(entry);
    return entry;
}

AlbumChooser *DialogBase::addAlbumChooser(const QRect &geometry, const QString &placeholder)
{
    auto *combo = new AlbumChooser(this);
    combo->setObjectName(QStringLiteral("albumChooser"));
    combo->setGeometry(geometry);
    combo->fill(placeholder, {});
    return combo;
}
