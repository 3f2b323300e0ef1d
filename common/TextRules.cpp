/*
 * Text helpers over QString shared by the windows: trimming and ASCII case folding, lengths
 * counted as GBK bytes or terminal columns, truncation and word wrapping, and checks that find,
 * show or strip invisible characters in names. The helpers walk the text by code point, reading a
 * surrogate pair as one character, either through toUcs4 or through forEachCharacter, which also
 * hands back the one or two UTF-16 units of each character. No helper keeps state between calls.
 */
#include "TextRules.h"

#include <QList>

namespace {

// Every code unit from 0 to 32 counts, so tabs, newlines and NUL are trimmed along with the space.
bool isTrimmed(QChar c) { return c.unicode() <= 32; }

// Every code point from 0x80 up, a supplementary character included, counts 2 bytes.
int gbkBytes(char32_t ucs) { return ucs < 0x80 ? 1 : 2; }

} // namespace

QString trimText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Text made only of such characters comes back empty; the second loop stops at begin, so the
    // two ends never cross.
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString asciiFolded(const QString &text)
{
    QString folded = text;
    // Only code units in A to Z change, each moved by the fixed distance to its lower-case letter;
    // accented and full-width letters are kept.
    for (QChar &c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

int gbkByteLength(const QString &text)
{
    int n = 0;
    for (char32_t c : text.toUcs4())
        n += gbkBytes(c);
    return n;
}

QString gbkTruncate(const QString &text, int maxBytes)
{
    int n = 0;
    qsizetype i = 0;
    // Stops at the first character that would pass maxBytes, so a maxBytes of 0 or less gives
    // empty text: "a中b" with 2 gives "a", as 1 + 2 would be 3.
    while (i < text.size()) {
        // A high surrogate with no low one after it is taken alone, as its own code unit, and
        // counts 2 bytes.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        if (n + gbkBytes(c) > maxBytes)
            break;
        n += gbkBytes(c);
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

namespace {

// By the characters' Unicode categories, not a list: controls, the
// invisible format characters (direction marks, embeddings, overrides and
// isolates, zero-width characters, the byte order mark) and line and
// paragraph separators; and a lone half of a surrogate pair.
bool isInvisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Calls take(c, text) for each character of text, a surrogate pair as one.
template<typename Take>
void forEachCharacter(const QString &text, Take take)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype start = i;
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // The view spans one unit, or two for a pair, because i was already moved onto the low
        // surrogate.
        take(c, QStringView(text).mid(start, i - start + 1));
    }
}

} // namespace

bool isSafeName(const QString &text)
{
    bool safe = true;
    // Every character is visited even after an invisible one is found; the result is the same.
    forEachCharacter(text, [&](char32_t c, QStringView) { safe = safe && !isInvisible(c); });
    return safe;
}

QString shownName(const QString &name)
{
    bool isolate = false;
    QString shown;
    shown.reserve(name.size());
    forEachCharacter(name, [&](char32_t c, QStringView character) {
        const QChar::Direction direction = QChar::direction(c);
        // A right-to-left letter alone is enough to isolate the name, even when nothing in it is
        // replaced.
        if (direction == QChar::DirR || direction == QChar::DirAL)
            isolate = true;
        if (isInvisible(c)) {
            isolate = true;
            // The code point in upper-case hex, padded to four digits: a tab gives ⟨U+0009⟩,
            // U+200B gives ⟨U+200B⟩.
            shown += QStringLiteral("⟨U+%1⟩").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        } else {
            shown += character;
        }
    });
    // When nothing asked for isolation, shown equals name, so the input is returned as it came.
    return isolate ? QChar(0x2068) + shown + QChar(0x2069) : name;
}

QString withoutInvisibles(const QString &name)
{
    QString kept;
    kept.reserve(name.size());
    forEachCharacter(name, [&](char32_t c, QStringView character) {
        if (!isInvisible(c))
            kept += character;
    });
    return kept;
}

bool safeEntryName(const QString &name)
{
    // Empty text passes this check; callers must refuse it themselves.
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && name != QLatin1String(".")
           && name != QLatin1String("..");
}

namespace {

bool isWide(char32_t c)
{
    // A code point in any of these ranges counts two columns; every other, combining marks
    // included, counts one.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
           || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
           || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
           || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

int displayWidth(const QString &text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += isWide(c) ? 2 : 1;
    return width;
}

QStringList wrapToWidth(const QString &text, int width)
{
    QStringList lines;
    QString line;
    int used = 0;
    // Where the line may break last: after a space, or before a wide
    // character.
    qsizetype breakAt = -1;
    // Each line gets at least one character, because a break needs a non-empty line, so even a
    // width of 0 or less ends. With width 5, "ab cd ef" gives "ab cd" and "ef"; "ab cdef" breaks
    // after the space, giving "ab" and "cdef".
    for (const char32_t c : text.toUcs4()) {
        const QString piece = QString::fromUcs4(&c, 1);
        const int w = isWide(c) ? 2 : 1;
        if (used + w > width && !line.isEmpty()) {
            // With no break point past the line's start, the whole line is kept and the
            // overrunning word is cut where it stands; a space or a wide character that overruns
            // starts the next line itself.
            if (isWide(c) || c == U' ' || breakAt <= 0) {
                lines.append(line.trimmed());
                line.clear();
            } else {
                lines.append(line.left(breakAt).trimmed());
                line = line.mid(breakAt);
            }
            used = displayWidth(line);
            breakAt = -1;
            // The space that caused the break is dropped rather than starting the new line.
            if (c == U' ' && line.isEmpty())
                continue;
        }
        if (isWide(c))
            breakAt = line.size();
        line += piece;
        used += w;
        if (c == U' ' || isWide(c))
            breakAt = line.size();
    }
    if (!line.trimmed().isEmpty())
        lines.append(line.trimmed());
    return lines;
}
