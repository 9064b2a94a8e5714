/*
 * Reads secrecy flags straight from a phone file's raw fields, without building entries. The file
 * overload checks and loads the bytes, the byte overload steps over the header and takes each
 * entry's fields in turn, and HasSecretMark tests the last one. A flag's index is therefore its
 * entry's index.
 */
#include "core/secretmark.h"

#include "core/fieldreader.h"
#include "core/phonefile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

QByteArray SecretMarkSuffix() {
    return QByteArray(" ") + SecretMarkWord;
}

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
} // namespace

bool HasSecretMark(QByteArrayView field) {
    qsizetype i = 0;
    const qsizetype n = field.size();
    // The number as parseLeadingInt16 takes it: blanks, a sign, digits.
    while (i < n && isBlank(field[i]))
        ++i;
    if (i < n && (field[i] == '-' || field[i] == '+')) ++i;
    while (i < n && field[i] >= '0' && field[i] <= '9')
        ++i;
    const QByteArrayView word(SecretMarkWord);
    // Whole words are compared, so "0 secretly" does not match, while "0secret" does: the scan
    // resumes right after the digits.
    while (i < n) {
        while (i < n && isBlank(field[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !isBlank(field[i]))
            ++i;
        if (i > start && field.sliced(start, i - start).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QVector<bool> ReadSecretMarks(QByteArrayView fileData) {
    FieldReader reader(fileData.toByteArray());
    QByteArrayView field;
    for (int i = 0; i < 4; ++i) {
        if (!reader.readRaw(field)) return {};
    }
    QVector<bool> marks;
    while (!reader.atEnd()) {
        // Each read overwrites field, so the loop leaves the seventh in it. A failed read drops
        // the flags already gathered.
        for (int i = 0; i < 7; ++i) {
            if (!reader.readRaw(field)) return {};
        }
        marks.append(HasSecretMark(field));
    }
    return marks;
}

bool ReadSecretMarks(const QString& fileName, QVector<bool>& marks) {
    marks.clear();
    // Only a regular file: a FIFO or a device would block or never end.
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    if (file.size() > MaxPhoneFileSize) return false;
    marks = ReadSecretMarks(file.read(MaxPhoneFileSize));
    return true;
}
