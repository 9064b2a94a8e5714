// The conversion-table reader and the command conversion on arbitrary table files and commands
// (layout in fuzzchecks.h).
#include "tests/fuzz/fuzzchecks.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString failure = fuzzchecks::checkConversionInput(input, dir.path());
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
