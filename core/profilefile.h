#pragma once
// A private profile file ("[Section]" lines and "key=value" lines) read and written the way
// the Windows profile calls do it: names case-insensitive, the first matching key wins, and a
// write changes only the line of its key, keeping every other line of the file byte for byte.
//
// The file is handled as bytes and its text as Latin-1, so that bytes this program does not
// understand survive a write; characters outside Latin-1 cannot be stored and become "?".
//
// A value in double quotes reads without them (InitStr="E0 V0" is E0 V0), as with the Windows
// calls; a value written that starts and ends with a quote is stored in one more pair, so it
// reads back as written. Only a regular file of at most 1 MiB is read: a folder, device, FIFO
// or bigger file in its place reads as a missing file (every read gives its default), is
// never written over, and is named by problem(); so is a file that holds text but no section.
//
// Lines may end in LF, CR LF or a lone CR, and a UTF-8 byte-order mark may come first; a write
// keeps the mark and adds its lines with the line end the file already uses.
#include <QString>

class ProfileFile {
public:
    explicit ProfileFile(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    // The value of the key read as a signed decimal number, or def when the file, section
    // or key is missing. A present key reads as its leading number ("12abc" is 12) and as 0
    // when the value does not start with one (an empty value too).
    int readInt(const QString& section, const QString& key, int def) const;
    // The value text (at most maxChars characters), or def when missing.
    QString readString(const QString& section, const QString& key, const QString& def,
                       int maxChars = 254) const;
    // Creates the file, section and key as needed. Returns false when the file could not be
    // written (the old file is then left as it was, and problem() says why), and for names or
    // values that cannot be stored on one line (a line end anywhere, "=" in the key, "]" in the
    // section, an empty key), which leave problem() as it was.
    bool writeString(const QString& section, const QString& key, const QString& value);

    // CalNst.ini in the user's configuration folder ($XDG_CONFIG_HOME or ~/.config).
    static QString defaultPath();

    // Why the file could not be read, naming it ("…/CalNst.ini is not a regular file"); empty
    // while every read found the file readable or missing. Also said once on standard error.
    // A refused write puts its own reason here ("…/CalNst.ini could not be written: …"), so
    // that whoever stores settings can tell the user they were not saved.
    const QString& problem() const { return m_problem; }

private:
    bool refuseWrite(const QString& problem);

    QString m_path;
    mutable QString m_problem;
};
