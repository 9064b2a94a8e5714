// How fast the phone-file readers are, measured against the plainest code that touches the same
// bytes: reading lines with std::getline and splitting them at commas, and listing a folder and
// reading each file's first line. Prints each figure beside its goal (exit status: bench_goals.h).
//
// The folder's headers are read on several threads, so wall-clock time against a one-thread
// floor would show the parallelism, not the cost. The folder is therefore judged twice: on
// processor time (all threads together) against the one-thread floor, and on wall-clock time
// against a floor that reads on as many threads as ReadServiceHeaders does. The rounds of the
// program and of its floors take turns, so that a busy spell of the machine weighs on all.
//
//   bench_phonefile [--smoke] [runs]     (a smoke run: 10,000 entries and 1,000 files, one run)
#include "bench_goals.h"
#include "core/phonefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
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

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Cost {
    double wallMs = 0;
    double cpuMs = 0; // processor time of the whole process, every thread counted
};

// Each piece of work once a round, in an order turned by one each round, so that a busy moment
// of the machine falls on the program and its floors alike; the medians of each.
std::vector<Cost> interleavedCosts(int runs, const std::vector<std::function<void()>>& works) {
    std::vector<std::vector<double>> wall(works.size()), cpu(works.size());
    for (int i = 0; i < runs; ++i) {
        for (size_t k = 0; k < works.size(); ++k) {
            const size_t which = (size_t(i) + k) % works.size();
            QElapsedTimer timer;
            const double cpuBefore = processCpuMs();
            timer.start();
            works[which]();
            wall[which].push_back(double(timer.nsecsElapsed()) / 1e6);
            cpu[which].push_back(processCpuMs() - cpuBefore);
        }
    }
    std::vector<Cost> costs;
    for (size_t k = 0; k < works.size(); ++k)
        costs.push_back({median(wall[k]), median(cpu[k])});
    return costs;
}

const char* verdict(double ratio, double goal) {
    return bench::verdict(ratio <= goal);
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

size_t readFirstLines(const std::vector<std::filesystem::path>& files, size_t from, size_t to) {
    size_t bytes = 0;
    std::string line;
    for (size_t i = from; i < to; ++i) {
        std::ifstream in(files[i], std::ios::binary);
        std::getline(in, line);
        bytes += line.size();
    }
    return bytes;
}

size_t listAndReadFirstLines(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    return readFirstLines(files, 0, files.size());
}

// The threads ReadServiceHeaders uses for a batch of its 1,024 files: one per 64 files, at most
// four and at most one per processor.
int threadsForBatch(size_t count) {
    const size_t cores = std::min<size_t>(4, std::max(1u, std::thread::hardware_concurrency()));
    return int(std::clamp<size_t>(count / 64, 1, cores));
}

// The same floor, read in the same batches on the same number of threads.
size_t listAndReadFirstLinesThreaded(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    constexpr size_t Batch = 1024;
    size_t bytes = 0;
    for (size_t from = 0; from < files.size(); from += Batch) {
        const size_t to = std::min(files.size(), from + Batch);
        const int threads = threadsForBatch(to - from);
        const size_t step = (to - from + size_t(threads) - 1) / size_t(threads);
        std::vector<size_t> counted(size_t(threads), 0);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            const size_t first = from + size_t(t) * step;
            if (first >= to) break;
            pool.emplace_back([&, t, first] {
                counted[size_t(t)] = readFirstLines(files, first, std::min(to, first + step));
            });
        }
        for (std::thread& t : pool)
            t.join();
        for (size_t n : counted)
            bytes += n;
    }
    return bytes;
}

bool benchEntries(const QString& folder, int runs, int count) {
    const QString path = folder + QStringLiteral("/big.svm");
    writeFile(path, makeEntries(count), 0);
    const std::string stdPath = path.toStdString();
    size_t sink = 0;
    QVector<CommandEntry> entries;
    int read = 0;
    const std::vector<Cost> costs = interleavedCosts(
        runs, {[&] {
                   read = ReadCommandEntries(path, entries, nullptr);
                   sink += size_t(read);
               },
               [&] { sink += getlineAndSplit(stdPath); }});
    const Cost& ours = costs[0];
    const Cost& plain = costs[1];
    constexpr double Goal = 3;
    const double ratio = ours.cpuMs / plain.cpuMs;
    if (read != count) return false;
    std::printf("ReadCommandEntries, %d entries (%.1f MB), one thread each, processor time:\n"
                "  %.1f ms against getline + split %.1f ms (wall %.1f against %.1f ms): "
                "ratio %.2f, goal <= %.0f: %s\n",
                count, double(QFileInfo(path).size()) / 1e6, ours.cpuMs, plain.cpuMs, ours.wallMs,
                plain.wallMs, ratio, Goal, verdict(ratio, Goal));
    return sink > 0;
}

bool benchFolder(const QString& folder, int runs, int count) {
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
    for (int i = 0; i < count; ++i) {
        QFile file(many + QStringLiteral("/svc%1.svm").arg(i, 5, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write("\"Service " + QByteArray::number(i) +
                   "\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n" + body);
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(many);
    const std::string stdMany = many.toStdString();
    size_t sink = 0;
    int listed = 0;
    const std::vector<Cost> costs = interleavedCosts(
        runs, {[&] {
                   QVector<ServiceHeader> headers;
                   ListPhoneFiles(QStringLiteral("*.svm"), headers, nullptr);
                   CountingTarget target;
                   ReadServiceHeaders(target, headers, 0, nullptr);
                   listed = target.items;
               },
               [&] { sink += listAndReadFirstLines(stdMany); },
               [&] { sink += listAndReadFirstLinesThreaded(stdMany); }});
    const Cost& ours = costs[0];
    const Cost& plain = costs[1];
    const Cost& threaded = costs[2];
    QDir::setCurrent(previous);
    constexpr double Goal = 2;
    const double cpuRatio = ours.cpuMs / plain.cpuMs;
    const double wallRatio = ours.wallMs / threaded.wallMs;
    if (listed != count || sink == 0) return false;
    std::printf("ListPhoneFiles + ReadServiceHeaders, %d files (%d threads a batch):\n"
                "  processor time %.1f ms against list + first lines on one thread %.1f ms: "
                "ratio %.2f, goal <= %.0f: %s\n"
                "  wall-clock %.1f ms against list + first lines on the same threads %.1f ms: "
                "ratio %.2f, goal <= %.0f: %s\n"
                "  (the one-thread floor takes %.1f ms of wall-clock time; the floor on the "
                "same threads %.1f ms of processor time)\n",
                count, threadsForBatch(1024), ours.cpuMs, plain.cpuMs, cpuRatio, Goal,
                verdict(cpuRatio, Goal), ours.wallMs, threaded.wallMs, wallRatio, Goal,
                verdict(wallRatio, Goal), plain.wallMs, threaded.cpuMs);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bench::readArguments(argc, argv);
    QCoreApplication app(argc, argv);
    const bool smoke = bench::smoke();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : smoke ? 1 : 9;
    QTemporaryDir folder;
    if (!folder.isValid()) return bench::couldNotRun("bench_phonefile", "no temporary folder");
    if (!benchEntries(folder.path(), runs, smoke ? 10000 : 100000))
        return bench::couldNotRun("bench_phonefile", "the entries were not read back");
    if (!benchFolder(folder.path(), runs, smoke ? 1000 : 10000))
        return bench::couldNotRun("bench_phonefile", "the folder's services were not listed");
    return bench::finish("bench_phonefile");
}
