/*
 * Collects a new album's name and optional password, checks both, and adds the album to the
 * library when the dialog is accepted. Typing is limited in two layers: GBK byte validators cap
 * each entry's length, and an event filter on the name entry swallows refused characters as they
 * are typed. Pasted text gets past that filter, so createAlbum checks the trimmed name and
 * password again before anything is stored. The checks run in a fixed order: empty name, "/",
 * unsafe characters, password length, then an existing album of that name.
 */
#include "NewAlbumDialog.h"

#include "AlbumLibrary.h"
#include "GbkLengthValidator.h"
#include "PasswordKeys.h"
#include "Prompts.h"
#include "TextRules.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A limit in GBK bytes, where a Chinese character takes two bytes, so 12 bytes hold the six
// characters the hint label promises, or twelve ASCII letters.
constexpr int kNameMaxBytes = 12;
// Fifteen bytes is fifteen digits or letters, the figure the password-length message gives.
constexpr int kPassMaxBytes = 15;

// Characters the name entry discards when typed; "/" too, since an album
// becomes a folder when it is exported.
bool refusedInName(QChar c) { return QStringLiteral("+-.:;?@\\`~/").contains(c); }

} // namespace

NewAlbumDialog::NewAlbumDialog(AlbumLibrary &library, QWidget *owner)
    : DialogBase(library, tr("新建相册"), QSize(309, 159), owner)
{
    setObjectName(QStringLiteral("newAlbumDialog"));
    addBannerWithSeparator(39);
    addLabel(tr("相册："), 17, 58)->setObjectName(QStringLiteral("nameLabel"));
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setGeometry(59, 59, 156, 17);
    nameEdit->setValidator(new GbkLengthValidator(kNameMaxBytes, nameEdit));
    // Key presses on the name entry reach eventFilter before the entry sees them.
    nameEdit->installEventFilter(this);
    addLabel(tr("(最多6个汉字)"), 220, 62)->setObjectName(QStringLiteral("nameHintLabel"));
    addLabel(tr("密码："), 17, 89)->setObjectName(QStringLiteral("passwordLabel"));
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setGeometry(59, 87, 156, 17);
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setValidator(new GbkLengthValidator(kPassMaxBytes, passwordEdit));
    PasswordKeys::filter(passwordEdit);
    addLabel(tr("(密码为可选)"), 220, 88)->setObjectName(QStringLiteral("passwordHintLabel"));
    createButton = addButton(tr("新建"), QRect(61, 118, 75, 21));
    createButton->setObjectName(QStringLiteral("createButton"));
    closeButton = addButton(tr("关闭"), QRect(140, 118, 75, 21));
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(createButton, &QPushButton::clicked, this, &NewAlbumDialog::createAlbum);
    connect(closeButton, &QPushButton::clicked, this, &NewAlbumDialog::closeWithoutAlbum);

    // The tab chain runs from create to close, then to name, then to password; focus starts on the
    // create button.
    setTabOrder(createButton, closeButton);
    setTabOrder(closeButton, nameEdit);
    setTabOrder(nameEdit, passwordEdit);
    createButton->setFocus();
}

// Returning true swallows the key, so a refused character never reaches the name entry.
bool NewAlbumDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Only typed characters are filtered; editing keys carry no
        // printable text and pass.
        if (text.size() == 1 && text.at(0).isPrint()) {
            if (watched == nameEdit && refusedInName(text.at(0)))
                return true;
        }
    }
    // Every other event, and every key on other widgets, goes to the base class.
    return DialogBase::eventFilter(watched, event);
}

void NewAlbumDialog::createAlbum()
{
    const QString name = trimText(nameEdit->text());
    if (name.isEmpty()) {
        Prompts::showInfo(tr("提示"), tr("请输入您要创建的相册名称  (1-6个汉字)!"));
        nameEdit->setFocus();
        return;
    }
    // A pasted name is not filtered as it is typed.
    if (name.contains(QLatin1Char('/'))) {
        Prompts::showInfo(tr("提示"), tr("相册名称中不能包含字符\"/\"!"));
        nameEdit->setFocus();
        nameEdit->selectAll();
        return;
    }
    // A pasted name may hold characters that are never typed; some of them
    // would make it show as another name.
    if (!isSafeName(name)) {
        Prompts::showInfo(tr("提示"), tr("相册名称中不能包含控制字符或文字方向控制字符!"));
        nameEdit->setFocus();
        nameEdit->selectAll();
        return;
    }
    const QString password = trimText(passwordEdit->text());
    // The password is checked against the same 15-byte cap its validator uses, measured after
    // trimming.
    if (gbkByteLength(password) > kPassMaxBytes) {
        Prompts::showInfo(tr("提示"), tr("密码长度不能超过15位数字或字母!"));
        passwordEdit->setFocus();
        passwordEdit->selectAll();
        return;
    }
    // A duplicate name is refused here, before accept(), so the dialog stays open and the name is
    // selected for correction.
    if (library().albumExists(name)) {
        Prompts::showWarning(tr("警告"), tr("该相册已经存在,请重新建立!"));
        nameEdit->setFocus();
        nameEdit->selectAll();
        return;
    }
    // The album is made as the dialog closes; the tree shows it.
    accept();
    // The dialog is already accepted at this point, so if adding fails the error appears after the
    // dialog has closed.
    if (!library().addAlbum(name, password))
        Prompts::showError(tr("错误"), tr("相册新建失败!"));
}

void NewAlbumDialog::closeWithoutAlbum() { reject(); }
