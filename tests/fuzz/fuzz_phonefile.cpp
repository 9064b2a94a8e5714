// Writes arbitrary bytes as a phone file and runs the three readers on it. Besides crashes and
// hangs it checks that whatever entries were read survive a save and a second read.
#include "core/fieldreader.h"
#include "core/phonefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

class NullTarget : public ServiceListTarget {
public:
    int items = 0;
    void addServiceItem(const QString&, int) override { ++items; }
    void selectServiceItem(int) override {}
};

QString cut(QString s) {
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

// A text the writer cannot keep: a double quote (no escaping) or a line end (written as a
// blank). Leading blanks survive only inside quotes, and the writer always quotes.
bool writable(const QString& s) {
    return !s.contains(u'"') && !s.contains(u'\r') && !s.contains(u'\n');
}

void checkRoundTrip(const QVector<CommandEntry>& entries) {
    for (const CommandEntry& e : entries)
        if (!writable(e.Description) || !writable(e.Command)) return;
    FileOrderSaver saver;
    ServiceHeader header;
    if (!WritePhoneFile(QStringLiteral("copy.out"), {header}, entries, int(entries.size()), saver,
                        nullptr))
        abort();
    QVector<CommandEntry> again;
    if (ReadCommandEntries(QStringLiteral("copy.out"), again, nullptr) != entries.size()) abort();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CommandEntry& a = entries[i];
        const CommandEntry& b = again[i];
        if (cut(a.Description) != b.Description || cut(a.Command) != b.Command ||
            a.Level != b.Level || a.Backup != b.Backup || a.HangUp != b.HangUp ||
            a.ButtonIndex != b.ButtonIndex || a.UsePrefix != b.UsePrefix)
            abort();
    }
}

void runReaders(const uint8_t* data, size_t size) {
    {
        QFile file(QStringLiteral("input.svm"));
        if (!file.open(QIODevice::WriteOnly)) abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    QVector<ServiceHeader> headers;
    if (ListPhoneFiles(QStringLiteral("*.svm"), headers, nullptr) != 1) abort();
    NullTarget target;
    ReadServiceHeaders(target, headers, 0, nullptr);

    QVector<CommandEntry> entries;
    bool failed = false;
    const int count = ReadCommandEntries(QStringLiteral("input.svm"), entries, nullptr, &failed);
    if (count != entries.size() || (failed && count != 0)) abort();
    if (!failed && count > 0) checkRoundTrip(entries);
}

} // namespace

// The readers work in the current directory; the fuzzer's own corpus paths may be relative, so
// the directory is changed back after every input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    if (!QDir::setCurrent(dir.path())) abort();
    runReaders(data, size);
    QDir::setCurrent(previous);
    return 0;
}
