/*
 * Puts, on a line edit, an event filter that swallows any key press carrying a printable character
 * outside ASCII letters and digits, showing a tooltip under the entry that says only letters and
 * digits may be typed; allowed() holds that rule.
 */
#include "PasswordKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

namespace {

class KeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Editing keys carry no printable text and pass.
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        for (const QChar c : text)
            if (!PasswordKeys::allowed(c)) {
                // The cast holds because filter() installs this filter only on line edits.
                auto *entry = static_cast<QLineEdit *>(watched);
                QToolTip::showText(entry->mapToGlobal(QPoint(0, entry->height())),
                                   QCoreApplication::translate("PasswordKeys", "密码只能输入字母和数字"), entry);
                // Returning true eats the key press, so none of its text is inserted.
                return true;
            }
        return false;
    }
};

} // namespace

namespace PasswordKeys {

bool allowed(QChar typed)
{
    const char16_t u = typed.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// The filter is the entry's child and is deleted with it.
void filter(QLineEdit *entry) { entry->installEventFilter(new KeyFilter(entry)); }

} // namespace PasswordKeys
