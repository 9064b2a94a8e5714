// How fast the phone-file readers are, measured against the plainest code that touches the same
// bytes: reading lines with std::getline and splitting them at commas, and listing a folder and
// reading each file's first line. Prints the figures; it is not a test.
//
//   bench_phonefile [runs]
#include "phonefile/phonefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

class CountingTarget : public ServiceListTarget {
public:
    int items = 0;
    void addServiceItem(const QString&, int) override { ++items; }
    void selectServiceItem(int) override {}
};

QVector<CommandEntry> makeEntries(int count) {
    QVector<CommandEntry> entries(count);
    for (int i = 0; i < count; ++i) {
        CommandEntry& e = entries[i];
        e.Level = qint16(i % 4);
        e.Description = QStringLiteral("Check the balance of account %1").arg(i);
        e.Command = QStringLiteral("*%1#9").arg(i % 10000);
        e.HangUp = qint16(i % 2);
        e.ButtonIndex = qint16(i % 100);
        e.UsePrefix = 1;
    }
    return entries;
}

void writeFile(const QString& name, const QVector<CommandEntry>& entries, int serial) {
    const ServiceHeader header{QStringLiteral("Service %1").arg(serial), QStringLiteral("5551234"),
                               QStringLiteral("standard.abc"), QString(),
                               QStringLiteral("buttons.bmp")};
    FileOrderSaver saver;
    WritePhoneFile(name, {header}, entries, int(entries.size()), saver, nullptr);
}

double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

size_t getlineAndSplit(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::vector<std::string> fields;
    size_t count = 0;
    while (std::getline(in, line)) {
        fields.clear();
        size_t start = 0;
        for (;;) {
            const size_t comma = line.find(',', start);
            fields.emplace_back(line, start,
                                comma == std::string::npos ? line.npos : comma - start);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        count += fields.size();
    }
    return count;
}

size_t listAndReadFirstLines(const std::string& folder) {
    size_t bytes = 0;
    std::string line;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::getline(in, line);
        bytes += line.size();
    }
    return bytes;
}

void benchEntries(const QString& folder, int runs) {
    const QString path = folder + QStringLiteral("/big.svm");
    writeFile(path, makeEntries(100000), 0);
    const std::string stdPath = path.toStdString();
    size_t sink = 0;
    QVector<CommandEntry> entries;
    const double ours = medianMs(runs, [&] { sink += ReadCommandEntries(path, entries, nullptr); });
    const double plain = medianMs(runs, [&] { sink += getlineAndSplit(stdPath); });
    std::printf("ReadCommandEntries, 100000 entries (%.1f MB): %.1f ms; getline + split: %.1f ms; "
                "ratio %.2f (goal <= 3)\n",
                double(QFileInfo(path).size()) / 1e6, ours, plain, ours / plain);
    if (sink == 0) std::printf("nothing read\n");
}

void benchFolder(const QString& folder, int runs) {
    const QString many = folder + QStringLiteral("/many");
    QDir().mkpath(many);
    // One file goes through the writer; the others copy its entries under their own header,
    // which is much quicker than 10,000 safe saves.
    writeFile(many + QStringLiteral("/template"), makeEntries(20), 0);
    QFile templ(many + QStringLiteral("/template"));
    templ.open(QIODevice::ReadOnly);
    QByteArray body = templ.readAll();
    body.remove(0, body.indexOf('\n') + 1);
    templ.remove();
    for (int i = 0; i < 10000; ++i) {
        QFile file(many + QStringLiteral("/svc%1.svm").arg(i, 5, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write("\"Service " + QByteArray::number(i) +
                   "\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n" + body);
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(many);
    const std::string stdMany = many.toStdString();
    size_t sink = 0;
    const double ours = medianMs(runs, [&] {
        QVector<ServiceHeader> headers;
        ListPhoneFiles(QStringLiteral("*.svm"), headers, nullptr);
        CountingTarget target;
        ReadServiceHeaders(target, headers, 0, nullptr);
        sink += target.items;
    });
    const double plain = medianMs(runs, [&] { sink += listAndReadFirstLines(stdMany); });
    QDir::setCurrent(previous);
    std::printf("ListPhoneFiles + ReadServiceHeaders, 10000 files: %.1f ms; list + first lines: "
                "%.1f ms; ratio %.2f (goal <= 2)\n",
                ours, plain, ours / plain);
    if (sink == 0) std::printf("nothing read\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    benchEntries(folder.path(), runs);
    benchFolder(folder.path(), runs);
    return 0;
}
