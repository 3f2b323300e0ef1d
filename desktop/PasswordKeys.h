#pragma once
// The one rule for a password typed at any entry of the program (a new
// album's, the password dialogs', every prompt): letters A to Z in either
// case and digits. A password pasted is not filtered. The same keys give
// the same password wherever it is typed, so that a password set is the
// one asked for later.

#include <QChar>

class QLineEdit;

namespace PasswordKeys {

bool allowed(QChar typed);

// Refuses every other character typed into the entry, and says so beside
// it, so that a key refused is never a surprise.
void filter(QLineEdit *entry);

} // namespace PasswordKeys
