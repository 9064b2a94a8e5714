#include "core/profilefile.h"

#include "core/regularfile.h"
#include "core/safesave.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>

#include <climits>

namespace {

// One line of the file as byte offsets: [start, end) is its text without the line end, next
// is where the following line starts.
struct ProfileLine {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

// Where a key is, as line indexes (-1: not there). Only the first section of the name counts,
// as with the Windows calls: a key in a later section of the same name is never read, and a
// new key goes into the first one.
struct KeyPlace {
    qsizetype section = -1;
    qsizetype key = -1;
    qsizetype lastKey = -1; // the last key line of the section, where a new key goes after
};

// A UTF-8 byte-order mark some editors put in front: it belongs to no line, and a write keeps it.
qsizetype textStart(const QByteArray& data) {
    return data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

// Lines end in LF, CR LF or a lone CR (an old Macintosh editor's files): each one is a line end.
QList<ProfileLine> splitLines(const QByteArray& data) {
    QList<ProfileLine> lines;
    qsizetype pos = textStart(data);
    const char* bytes = data.constData();
    while (pos < data.size()) {
        qsizetype end = pos;
        while (end < data.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        ProfileLine line;
        line.start = pos;
        line.end = end;
        line.next = end;
        if (end < data.size())
            line.next =
                end +
                (bytes[end] == '\r' && end + 1 < data.size() && bytes[end + 1] == '\n' ? 2 : 1);
        lines.append(line);
        pos = line.next;
    }
    return lines;
}

bool endsWithLineEnd(const QByteArray& data) {
    return data.endsWith('\n') || data.endsWith('\r');
}

bool sameName(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

QByteArrayView lineText(const QByteArray& data, const ProfileLine& line) {
    return QByteArrayView(data.constData() + line.start, line.end - line.start);
}

// The name of a "[name]" line; false for any other line. A header without its closing
// bracket is not a header.
bool sectionName(QByteArrayView text, QByteArrayView* name) {
    text = text.trimmed();
    if (!text.startsWith('[')) return false;
    qsizetype close = text.lastIndexOf(']');
    if (close < 1) return false;
    *name = text.sliced(1, close - 1).trimmed();
    return true;
}

// The key and value of a "key=value" line; false for blank lines, comments and lines without
// an equals sign, which reading skips.
bool keyValue(QByteArrayView text, QByteArrayView* key, QByteArrayView* value) {
    text = text.trimmed();
    if (text.isEmpty() || text.startsWith(';')) return false;
    qsizetype eq = text.indexOf('=');
    if (eq < 0) return false;
    *key = text.first(eq).trimmed();
    *value = text.sliced(eq + 1).trimmed();
    return !key->isEmpty();
}

KeyPlace findKey(const QByteArray& data, const QList<ProfileLine>& lines, QByteArrayView section,
                 QByteArrayView key) {
    KeyPlace place;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArrayView text = lineText(data, lines[i]);
        QByteArrayView name;
        if (sectionName(text, &name)) {
            if (place.section >= 0) break;
            if (sameName(name, section)) place.section = place.lastKey = i;
            continue;
        }
        QByteArrayView k;
        QByteArrayView v;
        if (place.section < 0 || !keyValue(text, &k, &v)) continue;
        place.lastKey = i;
        if (sameName(k, key)) {
            place.key = i;
            break;
        }
    }
    return place;
}

// A file that holds text but not one "[name]" line is no settings file this program can read (a
// file in UTF-16, say, or something else saved under the name): every read gives its default,
// and it is not written over, since adding a section to it would be writing into a stranger's
// file. Blank and comment lines alone make an empty settings file, which is read and written;
// a file made by hand may mark its comments with "#" as other settings files do, so those count
// as comments here too.
bool holdsNoSection(const QByteArray& data, const QList<ProfileLine>& lines) {
    bool text = false;
    for (const ProfileLine& line : lines) {
        const QByteArrayView t = lineText(data, line).trimmed();
        QByteArrayView name;
        if (sectionName(t, &name)) return false;
        if (!t.isEmpty() && !t.startsWith(';') && !t.startsWith('#')) text = true;
    }
    return text;
}

QString noSectionProblem(const QString& path) {
    return QStringLiteral("%1 holds no section that Callnest can read (a line such as [Modem])")
        .arg(QDir::toNativeSeparators(path));
}

// A settings file is a few hundred bytes; the ceiling keeps a file that is something else
// (a log, an image) from being read into memory on every look-up.
constexpr qint64 MaxProfileSize = 1024 * 1024;

// One pair of double quotes around a value is dropped, as the Windows profile call does:
// InitStr="E0 V0" is E0 V0.
QByteArrayView unquoted(QByteArrayView value) {
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.sliced(1, value.size() - 2);
    return value;
}

// What the writer stores so that the value reads back as given: a value that itself starts and
// ends with a quote gets one more pair.
QByteArray stored(const QByteArray& value) {
    const QByteArray t = value.trimmed();
    return unquoted(t).size() != t.size() ? '"' + t + '"' : value;
}

bool readValue(const QString& path, const QString& section, const QString& key, QByteArray* value,
               QString* problem) {
    const RegularFileRead read = ReadRegularFile(path, MaxProfileSize);
    if (!read.ok()) {
        if (read.error != RegularFileError::Missing && problem->isEmpty()) {
            *problem = RegularFileProblem(QDir::toNativeSeparators(path), read, MaxProfileSize);
            qWarning("Callnest: %s; the default settings are used.", qPrintable(*problem));
        }
        return false;
    }
    const QByteArray& data = read.data;
    const QList<ProfileLine> lines = splitLines(data);
    if (holdsNoSection(data, lines)) {
        if (problem->isEmpty()) {
            *problem = noSectionProblem(path);
            qWarning("Callnest: %s; the default settings are used.", qPrintable(*problem));
        }
        return false;
    }
    // Names are looked up the way writeString stores them: without blanks around them.
    const KeyPlace place =
        findKey(data, lines, section.toLatin1().trimmed(), key.toLatin1().trimmed());
    if (place.key < 0) return false;
    QByteArrayView k;
    QByteArrayView v;
    keyValue(lineText(data, lines[place.key]), &k, &v);
    *value = unquoted(v).toByteArray();
    return true;
}

// The Windows profile call's reading: an optional sign, then the leading decimal digits; no digits
// give 0. Values beyond the int range stop at its ends instead of wrapping.
int leadingNumber(QByteArrayView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    qint64 n = 0;
    const qint64 limit = qint64(INT_MAX) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = qMin(limit, n * 10 + (text[i] - '0'));
    if (negative) return int(-n);
    return int(qMin<qint64>(n, INT_MAX));
}

// The line end the file already uses (its first one); a new file gets the platform's own.
QByteArray lineEndOf(const QByteArray& data) {
    const qsizetype lf = data.indexOf('\n');
    const qsizetype cr = data.indexOf('\r');
    if (lf < 0 && cr < 0) {
#ifdef Q_OS_WIN
        return QByteArrayLiteral("\r\n");
#else
        return QByteArrayLiteral("\n");
#endif
    }
    if (cr < 0 || (lf >= 0 && lf < cr)) return QByteArrayLiteral("\n");
    return cr + 1 == lf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\r");
}

bool storable(const QString& section, const QString& key, const QString& value) {
    const auto hasLineEnd = [](const QString& s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    if (hasLineEnd(section) || hasLineEnd(key) || hasLineEnd(value)) return false;
    // A key line starting with ";" would be a comment and one starting with "[" could read as
    // a section header: neither would ever read back.
    const QByteArray name = key.toLatin1().trimmed();
    return !name.isEmpty() && !name.startsWith(';') && !name.startsWith('[') &&
           !key.contains(QLatin1Char('=')) && !section.contains(QLatin1Char(']'));
}

// The file's bytes with the key set: the key's own line changed after its "=", or a new line
// (and, when needed, a new section) added; all other bytes stay as they were.
QByteArray withValue(QByteArray data, const QByteArray& section, const QByteArray& key,
                     const QByteArray& value) {
    const QList<ProfileLine> lines = splitLines(data);
    const KeyPlace place = findKey(data, lines, section, key);
    const QByteArray eol = lineEndOf(data);
    if (place.key >= 0) {
        const ProfileLine& line = lines[place.key];
        qsizetype eq = data.indexOf('=', line.start);
        data.replace(eq + 1, line.end - eq - 1, value);
        return data;
    }
    QByteArray added = key + '=' + value + eol;
    qsizetype at = data.size();
    if (place.section >= 0) {
        const ProfileLine& after = lines[place.lastKey];
        at = after.next;
        if (after.next == data.size() && !endsWithLineEnd(data)) // the last line has no line end
            added.prepend(eol);
    } else {
        added.prepend('[' + section + ']' + eol);
        if (data.size() > textStart(data)) {
            if (!endsWithLineEnd(data)) added.prepend(eol);
            if (!lines.isEmpty() && !lineText(data, lines.last()).trimmed().isEmpty())
                added.prepend(eol);
        }
    }
    data.insert(at, added);
    return data;
}

} // namespace

int ProfileFile::readInt(const QString& section, const QString& key, int def) const {
    QByteArray value;
    if (!readValue(m_path, section, key, &value, &m_problem)) return def;
    return leadingNumber(value);
}

QString ProfileFile::readString(const QString& section, const QString& key, const QString& def,
                                int maxChars) const {
    QByteArray value;
    const QString text =
        readValue(m_path, section, key, &value, &m_problem) ? QString::fromLatin1(value) : def;
    return text.left(qMax(0, maxChars));
}

bool ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
    if (!storable(section, key, value)) return false;
    QByteArray data;
    RegularFileRead old = ReadRegularFile(m_path, MaxProfileSize);
    if (old.ok()) {
        data = std::move(old.data);
        if (holdsNoSection(data, splitLines(data))) return refuseWrite(noSectionProblem(m_path));
    } else if (old.error == RegularFileError::Missing && !QFileInfo(m_path).isSymLink()) {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
    } else if (old.error == RegularFileError::Missing) {
        // A link to nothing: writing would replace the link with a file of our own.
        return refuseWrite(QStringLiteral("%1 is a link to a file that is not there")
                               .arg(QDir::toNativeSeparators(m_path)));
    } else {
        // Rewriting a file we cannot read would lose its other lines; a folder, device or FIFO
        // in its place is not replaced either.
        return refuseWrite(
            RegularFileProblem(QDir::toNativeSeparators(m_path), old, MaxProfileSize));
    }
    data = withValue(std::move(data), section.toLatin1().trimmed(), key.toLatin1().trimmed(),
                     stored(value.toLatin1()));
    QString error;
    if (!SaveFileSafely(m_path, data, &error))
        return refuseWrite(QStringLiteral("%1 could not be written: %2")
                               .arg(QDir::toNativeSeparators(m_path), error));
    return true;
}

bool ProfileFile::refuseWrite(const QString& problem) {
    // Said on standard error once for each reason, not for every key a dialog stores.
    if (problem != m_problem)
        qWarning("Callnest: %s; the setting is not saved.", qPrintable(problem));
    m_problem = problem;
    return false;
}

QString ProfileFile::defaultPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config");
    return dir + QStringLiteral("/CalNst.ini");
}
