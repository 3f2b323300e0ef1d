/*
 * A fixed-size password dialog: a plain-text prompt, a masked entry limited to 255 GBK bytes and
 * to letters and digits, and OK and Cancel buttons. Every place and size is in dialog units
 * measured from the prompt font, so the layout follows the font. Cancel, Escape and the close
 * control all end the dialog with IdCancel.
 */
#include "PasswordPromptBox.h"

#include "GbkLengthValidator.h"
#include "PasswordKeys.h"
#include "Prompts.h"
#include "PromptWindow.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kPasswordMaxBytes = 255;

// Dialog units: a quarter of the average character width across, an eighth
// of the character height down.
struct DialogUnits
{
    explicit DialogUnits(const QFont &font)
    {
        const QFontMetrics fm(font);
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // horizontalAdvance over 26 is twice the average letter width; adding 1 and halving rounds
        // it: an advance of 364 gives 14, then 7.
        baseX = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
        baseY = fm.height();
    }
    // Four units make one average width: with baseX 7, x(164) is 287 pixels.
    int x(int units) const { return units * baseX / 4; }
    int y(int units) const { return units * baseY / 8; }
    int baseX;
    int baseY;
};

} // namespace

PasswordPromptBox::PasswordPromptBox(const QString &title, const QString &prompt, QWidget *parent)
    : QDialog(parent, PromptWindow::flags())
{
    setWindowTitle(title);
    setFont(PromptWindow::font());
    setObjectName(QStringLiteral("passwordBox"));
    const DialogUnits du(font());

    m_prompt = new QLabel(this);
    m_prompt->setTextFormat(Qt::PlainText);
    m_prompt->setText(prompt);
    const int maxWidth = du.x(164);
    m_prompt->adjustSize();
    // A prompt wider than 164 units is wrapped and given the height of its wrapped lines, so the
    // entry below starts under its last line.
    if (m_prompt->width() > maxWidth) {
        m_prompt->setWordWrap(true);
        m_prompt->setFixedWidth(maxWidth);
        m_prompt->setFixedHeight(m_prompt->heightForWidth(maxWidth));
    }
    m_prompt->move(du.x(8), du.y(8));

    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("passwordEntry"));
    // Masked so that nobody looking at the screen reads the password.
    m_entry->setEchoMode(QLineEdit::Password);
    m_entry->setValidator(new GbkLengthValidator(kPasswordMaxBytes, m_entry));
    PasswordKeys::filter(m_entry);
    m_entry->setGeometry(du.x(8), m_prompt->y() + m_prompt->height() + 5, du.x(164),
                         m_entry->sizeHint().height());

    const int buttonsTop = m_entry->y() + m_entry->height() + 15;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setGeometry(du.x(38), buttonsTop, du.x(50), du.y(14));
    // OK is the default, so Enter in the entry presses it; Cancel never becomes the default, even
    // when focused.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { done(IdOk); });
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setGeometry(du.x(92), buttonsTop, du.x(50), du.y(14));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IdCancel); });

    // The height follows the prompt, so a wrapped prompt makes the dialog taller.
    setFixedSize(du.x(180), buttonsTop + du.y(14) + 13);
    m_entry->setFocus();
    PromptWindow::centreOnScreen(this);
}

// Escape and the close control go through reject, so they return IdCancel like the Cancel button.
void PasswordPromptBox::reject() { done(IdCancel); }
