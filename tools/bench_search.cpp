// How the search over every service of a folder holds up as the folder grows: reading the
// folder into the index against reading the same files' bytes and nothing else, the longest
// pause the reading causes on the window's thread, the index's memory against the folder's
// size on disk, a file changed while the index is open, and each keystroke on two folder
// sizes side by side. Prints the figures beside their goals (exit status: bench_goals.h).
//
//   bench_search [--smoke] [small large]     (default 5,000 and 50,000 files; smoke: 100, 1,000)
#include "bench_goals.h"
#include "core/search.h"
#include "core/phonefile.h"
#include "searchfolder.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Times every event delivered to one object: the batches the index takes in on the window's
// thread arrive as such events.
class TimingApp : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (receiver != watched) return QCoreApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const bool result = QCoreApplication::notify(receiver, event);
        longestMs = std::max(longestMs, double(t.nsecsElapsed()) / 1e6);
        return result;
    }
    QObject* watched = nullptr;
    double longestMs = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double maxOf(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The floor of the build: the same listing and the same files' bytes, read once on one
// thread of its own while this one waits, as the index reads them, with the fewest system
// calls a file takes (open, its size, read, close) and one buffer for all.
double readFloor(const QString& dir, qint64* bytes) {
    QElapsedTimer t;
    t.start();
    std::thread reader([&] {
        QVector<ServiceHeader> headers;
        ListPhoneFiles(dir + QStringLiteral("/*.svm"), headers, nullptr);
        qint64 total = 0;
        std::vector<char> buffer(1 << 20);
        for (const ServiceHeader& h : std::as_const(headers)) {
            const QByteArray path = QFile::encodeName(dir + u'/' + h.FileName);
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat info;
            if (::fstat(fd, &info) == 0 && size_t(info.st_size) >= buffer.size())
                buffer.resize(size_t(info.st_size) + 1);
            ssize_t n;
            while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
                total += n;
            ::close(fd);
        }
        *bytes = total;
    });
    reader.join();
    return msSince(t);
}

bool buildAndWait(SearchIndex& index, const QString& dir, double* ms) {
    QEventLoop loop;
    const auto connection = QObject::connect(&index, &SearchIndex::ready, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    index.build(dir);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    *ms = msSince(t);
    QObject::disconnect(connection);
    return index.isReady();
}

struct DiskSize {
    qint64 bytes = 0;     // the files' lengths
    qint64 allocated = 0; // the blocks they take
};

DiskSize diskSize(const QString& dir) {
    DiskSize d;
    QDirIterator it(dir, {QStringLiteral("*.svm")}, QDir::Files);
    while (it.hasNext()) {
        struct stat info;
        if (::stat(QFile::encodeName(it.next()).constData(), &info) == 0) {
            d.bytes += info.st_size;
            d.allocated += qint64(info.st_blocks) * 512;
        }
    }
    return d;
}

// Waits until the index has taken in a change; the time from the change written.
double untilChanged(SearchIndex& index, const QElapsedTimer& written) {
    QEventLoop loop;
    const auto connection =
        QObject::connect(&index, &SearchIndex::changed, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return msSince(written);
}

} // namespace

int main(int argc, char** argv) {
    bench::readArguments(argc, argv);
    TimingApp app(argc, argv);
    const bool smoke = bench::smoke();
    const int sizes[2] = {argc > 2 ? std::max(1, std::atoi(argv[1]))
                          : smoke  ? 100
                                   : 5000,
                          argc > 2 ? std::max(2, std::atoi(argv[2]))
                          : smoke  ? 1000
                                   : 50000};
    const int rounds = smoke ? 1 : 5;

    QTemporaryDir dirs[2];
    for (int s = 0; s < 2; ++s) {
        if (!dirs[s].isValid() || !searchfolder::Write(dirs[s].path(), sizes[s]))
            return bench::couldNotRun("bench_search", "cannot write the phone files");
    }
    const QString large = dirs[1].path();

    // Building: the floor's rounds and the index's taken in turns, on the large folder.
    SearchIndex indexes[2];
    std::vector<double> floors, builds;
    double pause = 0;
    qint64 bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        floors.push_back(readFloor(large, &bytes));
        app.watched = &indexes[1];
        app.longestMs = 0;
        double ms = 0;
        if (!buildAndWait(indexes[1], large, &ms))
            return bench::couldNotRun("bench_search", "the index was not read");
        pause = std::max(pause, app.longestMs);
        app.watched = nullptr;
        builds.push_back(ms);
    }
    double smallBuild = 0;
    if (!buildAndWait(indexes[0], dirs[0].path(), &smallBuild))
        return bench::couldNotRun("bench_search", "the index was not read");
    for (int s = 0; s < 2; ++s) {
        if (indexes[s].fileCount() != sizes[s] || indexes[s].entryCount() == 0)
            return bench::couldNotRun("bench_search", "the index did not take in every file");
    }
    const double buildRatio = median(builds) / median(floors);
    std::printf("%d and %d phone files, %d and %d entries (just written, so in the page "
                "cache)\n",
                sizes[0], sizes[1], indexes[0].entryCount(), indexes[1].entryCount());
    std::printf("index build, %d files: median %.0f ms against reading their %.1f MiB once "
                "%.0f ms (%d rounds in turns): %.2fx   goal <= 2x  %s\n",
                sizes[1], median(builds), bytes / 1048576.0, median(floors), rounds, buildRatio,
                bench::verdict(buildRatio <= 2));
    std::printf("window's longest pause while the index is read: %.2f ms   goal <= 16 ms  %s\n",
                pause, bench::verdict(pause <= 16));

    const DiskSize disk = diskSize(large);
    const qint64 memory = indexes[1].memoryBytes();
    std::printf("index memory, %d files: %.1f MiB against the files' %.1f MiB (%.1f MiB in "
                "blocks on disk): %.2f of their length   goal <= 1  %s\n",
                sizes[1], memory / 1048576.0, disk.bytes / 1048576.0, disk.allocated / 1048576.0,
                double(memory) / double(disk.bytes), bench::verdict(memory <= disk.bytes));

    // Keystrokes, the two sizes in turns: typing on, and each prefix afresh (a paste, a
    // deletion). The index alone here; bench_searchpanel measures to the painted list.
    const QStringList typed = {"balance",    "reservation",  "transfer payment",
                               "card lost",  "ueberweisung", "opening hours",
                               "informacao", "zzz",          "marine forecast tomorrow"};
    std::vector<double> typing[2], fresh[2];
    int hits = 0;
    for (const QString& query : typed) {
        for (int s = 0; s < 2; ++s) {
            indexes[s].find(QString(), 200);
            for (qsizetype n = 1; n <= query.size(); ++n) {
                QElapsedTimer t;
                t.start();
                hits += int(indexes[s].find(query.left(n), 200).size());
                typing[s].push_back(msSince(t));
            }
        }
        for (qsizetype n = 1; n <= query.size(); ++n) {
            for (int s = 0; s < 2; ++s) {
                indexes[s].find(QString(), 200);
                QElapsedTimer t;
                t.start();
                hits += int(indexes[s].find(query.left(n), 200).size());
                fresh[s].push_back(msSince(t));
            }
        }
    }
    for (const auto& [name, times] : {std::pair{"typing on", typing}, std::pair{"afresh", fresh}}) {
        std::printf("index alone, per keystroke %s (%d keystrokes, at most 200 hits): %d files "
                    "median %.2f ms, max %.2f ms; %d files median %.2f ms, max %.2f ms; growth "
                    "of the median %.2f (linear: %.0f)\n",
                    name, int(times[0].size()), sizes[0], median(times[0]), maxOf(times[0]),
                    sizes[1], median(times[1]), maxOf(times[1]),
                    median(times[1]) / median(times[0]), double(sizes[1]) / sizes[0]);
    }
    if (hits == 0) return bench::couldNotRun("bench_search", "no query found anything");

    // A file added, one changed, one removed while the index is open: each in the results on
    // its own, without reading the folder again.
    SearchIndex& index = indexes[1];
    const int updatedBefore = index.filesUpdated();
    const QString added = large + QStringLiteral("/zz-added.svm");
    const QString changedFile = large + QStringLiteral("/service00007.svm");
    struct Step {
        const char* what;
        std::function<bool()> write;
        const char* query;
        int expected;
    };
    const QByteArray addedBytes = "\"Zeppelin Tours\",\"555\",\"a.abc\",\"b.bmp\"\r\n"
                                  "0,\"Airship timetable\",\"1\",0,0,0,0\r\n";
    const std::vector<Step> steps = {
        {"a file added",
         [&] {
             QFile f(added);
             return f.open(QIODevice::WriteOnly) && f.write(addedBytes) == addedBytes.size();
         },
         "airship", 1},
        {"a file written over in place",
         [&] {
             QFile f(changedFile);
             return f.open(QIODevice::Append) &&
                    f.write("0,\"Quokka sightings\",\"2\",0,0,0,0\r\n") > 0;
         },
         "quokka", 1},
        {"a file removed", [&] { return QFile::remove(added); }, "airship", 0},
    };
    double longestUpdate = 0;
    bool allShown = true;
    for (const Step& step : steps) {
        QElapsedTimer t;
        t.start();
        if (!step.write()) return bench::couldNotRun("bench_search", "cannot change a file");
        const double ms = untilChanged(index, t);
        const int found = int(index.find(QString::fromLatin1(step.query), -1).size());
        allShown = allShown && found == step.expected;
        longestUpdate = std::max(longestUpdate, ms);
        std::printf("  %s: in the results after %.0f ms (%d found)\n", step.what, ms, found);
    }
    const int reread = index.filesUpdated() - updatedBefore;
    std::printf("changes while the index is open: the longest %.0f ms to the results, %d files "
                "read again of %d   goal <= 1000 ms, each shown, no full read  %s\n",
                longestUpdate, reread, sizes[1],
                bench::verdict(allShown && longestUpdate <= 1000 && reread <= 3));
    return bench::finish("bench_search");
}
