#pragma once
// Entries whose command must not be kept anywhere (a PIN, an account number): the call log
// shows each letter and digit of their command as "•". The mark is written in the phone file
// so that readers that do not know it read the file exactly as before:
//
//     0,"PIN","1234",0,0,0,0 secret
//
// that is, the entry's last field (UsePrefix) followed by blanks and the word "secret" (any
// case) before the line end. Why that reads as before:
//   - the reader takes fields one after another, each unquoted field running to the next comma
//     or line end, so "0 secret" is one field, the entry's seventh as always, and the next
//     entry still begins on the next line;
//   - an integer field reads as its leading number (FieldReader::readInt), so "0 secret" reads
//     as 0 and "1 secret" as 1: the entry's UsePrefix is unchanged.
// An eighth field would not do: the reader does not go by lines, so it would be read as the
// next entry's level and shift every entry after it. Text after a quoted field's closing quote
// is ignored too, but then FieldReader gives no way to see it.
//
// ReadCommandEntries keeps the mark in CommandEntry::Secret and WritePhoneFile writes it back
// after the number, so an edited file keeps it. These helpers read the marks of a file's bytes
// alone.
#include <QByteArrayView>
#include <QString>
#include <QVector>

// The word of the mark, and what the writer appends after the UsePrefix number.
inline constexpr char SecretMarkWord[] = "secret";
QByteArray SecretMarkSuffix(); // " secret"

// True when the raw text of an entry's UsePrefix field (FieldReader::readRaw) carries the
// mark: after the leading number, one of the blank-separated words is "secret".
bool HasSecretMark(QByteArrayView usePrefixField);

// One flag per entry of a phone file's bytes, in the order ReadCommandEntries reads them.
// Empty when ReadCommandEntries would read no entries (no complete header line, or an entry
// that cannot be read).
QVector<bool> ReadSecretMarks(QByteArrayView fileData);
// The same for a file; false when it is not a regular file that can be read.
bool ReadSecretMarks(const QString& fileName, QVector<bool>& marks);
