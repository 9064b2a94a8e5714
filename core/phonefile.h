#pragma once
// Phone files: one automated telephone service per file. Line 1 is the header (service name,
// number, conversion file, button strip); every further line is one entry of the service's
// menu tree, in outline order. Names without a directory refer to the current directory.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <vector>

// A phone-file procedure's failure, as a value: what went wrong, with which file. The windows
// show text(), the program's own message for it.
struct PhoneFileProblem {
    enum class Kind {
        NoFiles,     // "No Callnest files exist in the current directory"
        CannotOpen,  // "Can't open file: " + file
        CannotRead,  // "Can't read file: " + file
        CannotWrite, // "Can't write file: " + file + " (" + reason + ")"
        // "Can't read file: " + file + ": more than the 64 MiB a phone file may have", file
        // naming each file with its size: "/home/me/big.svm (10.0 GiB)".
        TooLarge,
    };
    Kind kind = Kind::CannotOpen;
    QString file;
    QString reason;

    QString text() const;
    bool operator==(const PhoneFileProblem&) const = default;
};
// The most a phone file may hold. A real menu is a few kilobytes; a larger file is refused
// before any of it is read, so that a huge or sparse file cannot fill the memory.
constexpr qint64 MaxPhoneFileSize = 64 * 1024 * 1024;
// A file size as the messages give it: "10.0 GiB", "64 MiB", "65.5 MiB", "512 bytes".
QString PhoneFileSizeText(qint64 bytes);

// Where a procedure puts its problems, in the order they arose; nullptr: nobody asks.
using PhoneFileProblems = QVector<PhoneFileProblem>;

struct ServiceHeader {
    QString Service;
    QString Number;
    QString AlphaFile;
    QString FileName; // the file's own name; never stored in the file
    QString ButtonFile;
};

struct CommandEntry {
    QString Description;
    QString Command;
    qint16 Level = 0;
    qint16 Backup = 0;
    qint16 HangUp = 0;
    qint16 ButtonIndex = 0;
    qint16 UsePrefix = 0;
    // The command must not be kept anywhere (a PIN): the call log masks it. Stored as the mark
    // after the UsePrefix number (phonefile/secretmark.h), which older readers ignore.
    bool Secret = false;
};

// Where ReadServiceHeaders puts the services: a combo box, a list box, or a text box that
// ignores both calls (shell/listtargets.h).
class ServiceListTarget {
public:
    virtual ~ServiceListTarget() = default;
    // Adds an item showing text whose item data is itemData (the header's index).
    virtual void addServiceItem(const QString& text, int itemData) = 0;
    // Adds several at once, in order: what a folder's reading calls. A list control can take
    // them in one insertion instead of one per item.
    struct Item {
        QString text;
        int itemData;
    };
    virtual void addServiceItems(const QVector<Item>& items) {
        for (const Item& item : items)
            addServiceItem(item.text, item.itemData);
    }
    // Selects the item at index, raising the list's selection event; an index without an item
    // is ignored.
    virtual void selectServiceItem(int index) = 0;
};

// The window that saves (dialer or editor): which header, which entries in which order, and
// where the focus goes before and after the file is written.
class PhoneFileSaver {
public:
    virtual ~PhoneFileSaver() = default;
    virtual void beforeWrite() {}
    // Index into the header list; an index without a header writes an empty header.
    virtual int headerToWrite() const = 0;
    // Indexes into the entry store, in the order they are written; count is the caller's
    // entry count. Indexes without an entry are left out.
    virtual QVector<int> entriesToWrite(int count) const = 0;
    virtual void afterWrite() {}
};

// Saves one header and the entries in the order they are stored: the dialer's Save As, and any
// copy of a file as it was read.
class FileOrderSaver : public PhoneFileSaver {
public:
    explicit FileOrderSaver(int header = 0) : m_header(header) {}
    int headerToWrite() const override { return m_header; }
    QVector<int> entriesToWrite(int count) const override;

private:
    int m_header;
};

// Fills headers with one element per phone file matching pattern (a name or a wildcard pattern
// with * and ?, matched case-insensitively; a directory part is allowed), FileName set to the
// bare name, sorted case-insensitively. Only regular files that are not hidden are listed.
// Reports NoFiles when a non-empty pattern matches nothing.
int ListPhoneFiles(const QString& pattern, QVector<ServiceHeader>& headers,
                   PhoneFileProblems* problems);

// Reads the header line of each listed file into its header, adds an item per non-empty file
// to target (item data: the header's index) and selects the item at selectIndex. A file that
// cannot be opened reports CannotOpen with its full path and stops the loop before anything
// is selected. Files above MaxPhoneFileSize get no item; one TooLarge problem names them all.
void ReadServiceHeaders(ServiceListTarget& target, QVector<ServiceHeader>& headers, int selectIndex,
                        PhoneFileProblems* problems);

// A folder's listing and header lines read ahead, away from the window that shows them (the
// program reads its folder while it builds its windows). Each header is read as
// ReadServiceHeaders reads it; the problems wait until they are taken.
struct HeaderRead {
    bool opened = false;
    bool tooLarge = false; // above MaxPhoneFileSize: not read, not listed
    qint64 size = 0;
    bool empty = true;
    ServiceHeader header;
};
struct ServiceFolderRead {
    QString folder;  // absolute
    QString pattern; // without a directory part
    int count = 0;
    QVector<ServiceHeader> headers;
    PhoneFileProblems listProblems;
    std::vector<HeaderRead> reads; // one per header
};
// Lists and reads the files matching pattern in folder. Safe on any thread.
ServiceFolderRead ReadServiceFolder(const QString& folder, const QString& pattern);
// ListPhoneFiles and ReadServiceHeaders with what was read ahead: the same headers, items,
// selection and problems, in the same order, as if the files had been read now. Headers that
// are not the read-ahead listing are read now. ListPhoneFiles takes the listing out of ahead.
int ListPhoneFiles(ServiceFolderRead& ahead, QVector<ServiceHeader>& headers,
                   PhoneFileProblems* problems);
void ReadServiceHeaders(ServiceFolderRead& ahead, ServiceListTarget& target,
                        QVector<ServiceHeader>& headers, int selectIndex,
                        PhoneFileProblems* problems);

// Reads the entries of fileName into entries and returns their number. A file that cannot be
// opened or has no complete header line returns 0 with *failed set and no problem: the caller
// decides. A file above MaxPhoneFileSize is not read: 0, *failed set, and TooLarge reported. An
// entry that cannot be read reports CannotRead and returns 0 with entries empty.
int ReadCommandEntries(const QString& fileName, QVector<CommandEntry>& entries,
                       PhoneFileProblems* problems, bool* failed = nullptr);

// Writes the header and the entries the saver chooses, through a temporary file in the same
// folder that replaces the old file only once it is complete. Returns false, after reporting
// CannotWrite with the reason, when the file could not be written; the old file is then as it
// was.
bool WritePhoneFile(const QString& fileName, const QVector<ServiceHeader>& headers,
                    const QVector<CommandEntry>& entries, int count, PhoneFileSaver& saver,
                    PhoneFileProblems* problems);

// A phone file's entries as the bytes they were read from: a file of a million entries opens
// without a string made for any of them, and its unchanged lines are written back as they
// were. Only a file whose every entry line is exactly what WritePhoneFile writes for the entry
// it reads as is kept this way (CR LF line ends, the numbers without blanks or leading zeros,
// quoted texts without trailing blanks); for any other file ReadRawCommandEntries gives
// NotExact and the file is read with ReadCommandEntries.
struct RawEntryLine {
    qint32 offset = 0; // into RawCommandEntries::data
    qint32 size = 0;   // CR LF included
    qint16 level = 0;
};
struct RawCommandEntries {
    QByteArray data;
    std::vector<RawEntryLine> lines;
};
enum class RawRead { Read, NotExact, Failed };
// Failed is ReadCommandEntries's failure (*failed set, or an entry that cannot be read, which
// reports CannotRead): the caller goes on as after it. A file without entries reads as Read.
RawRead ReadRawCommandEntries(const QString& fileName, RawCommandEntries& out,
                              PhoneFileProblems* problems);
// The entry a raw line reads as (ReadCommandEntries's reading of it); false when it is not
// one.
bool DecodeEntryLine(QByteArrayView line, CommandEntry& entry);

// A piece of the entry lines to write: lines kept as read (whole lines, CR LF included), or
// else one entry to encode.
struct EntryLineToWrite {
    QByteArrayView lines;
    const CommandEntry* entry = nullptr;
};
// WritePhoneFile for the header and these pieces, in this order (a piece with neither is left
// out), with its safety: the old file is replaced only by a complete new one.
bool WritePhoneFileLines(const QString& fileName, const ServiceHeader& header,
                         const std::vector<EntryLineToWrite>& pieces, PhoneFileProblems* problems);
