#pragma once
// The call log: one line per call, appended when the call ends, read back newest first for
// redialling.
//
// The file is UTF-8 text, one call per line ending in a line feed, fields separated by tabs:
//
//   service TAB number TAB start TAB duration TAB result TAB file
//     { TAB description TAB command TAB mark }   one triple per entry sent, in order
//
//   start     the call's start, ISO 8601 in UTC to the second: 2024-05-01T12:34:56Z
//   duration  whole seconds, 0 or more
//   result    the result text as the dialer's status showed it ("OK", "BUSY", "Stopped")
//   file      the bare name of the service's phone file, for redialling; may be empty
//   mark      "secret" for an entry marked secret (its command then shows "•" for each
//             letter and digit), "backup" for a step one menu up that sent nothing (its
//             description and command are empty), empty otherwise
//
// In every field a backslash is written as \\, a tab as \t, a line feed as \n and a carriage
// return as \r; no other backslash sequence is valid. Each line goes to the file in one
// write(2) on a descriptor opened with O_APPEND, so two programs logging at once cannot mix
// their lines, and the file is never rewritten. A line that cannot be read (damaged, cut
// short, not UTF-8, an unknown field layout) is skipped and counted.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVector>

struct LoggedEntry {
    QString description;
    QString command; // as sent; a secret one is masked when the line is made
    bool secret = false;
    bool backup = false; // not an entry: the dialer went one menu up (Options > Backup)
    bool operator==(const LoggedEntry&) const = default;
};

struct CallRecord {
    QString service;
    QString number;
    QString fileName;
    QDateTime start; // kept in UTC to the second
    qint64 durationSeconds = 0;
    QString result;
    QVector<LoggedEntry> entries;
};

// $XDG_DATA_HOME/callnest/calls.tsv (QStandardPaths::GenericDataLocation).
QString DefaultCallLogPath();

// A secret command as the log keeps it: every letter and digit as "•" (U+2022), one per
// character (letters become digits through the conversion table); pauses, "*" and "#" stay.
QString MaskSecret(QStringView command);

// The line of a call, line feed included, secrets masked; a negative duration is written as 0.
QByteArray FormatCallLine(const CallRecord& call);
// Reads one line (with or without its line feed); false when it is not a valid call line.
bool ParseCallLine(QByteArrayView line, CallRecord& call);

struct CallLogContents {
    QVector<CallRecord> calls; // newest (last written) first
    int skippedLines = 0;      // lines that could not be read, of those looked at
    QString error;             // the file exists but cannot be read; empty otherwise
};

class CallLog {
public:
    explicit CallLog(QString path = DefaultCallLogPath()) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    // Appends the call's line, creating the file (mode 0600) and any missing folder of its
    // path (mode 0700) as needed, and syncs it to the disk. Returns false with the reason in
    // *error when the line could not be written whole (a full disk, a size limit, a folder that
    // cannot be written); a line cut short is then skipped by read(), and the next line starts
    // on a line of its own. A file-size limit shows as a failure only in a process that
    // ignores SIGXFSZ; elsewhere the system ends the process at that write.
    bool append(const CallRecord& call, QString* error = nullptr) const;

    // The calls, newest first, at most limit of them (all when limit < 0). A missing file is
    // an empty log.
    CallLogContents read(int limit = -1) const;

private:
    QString m_path;
};
