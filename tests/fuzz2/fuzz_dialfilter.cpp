// The check of the commands, numbers and dial prefixes a phone file sends, on arbitrary
// commands and conversion tables (layout in fuzzchecks.h).
#include "tests/fuzz2/fuzzchecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString failure = fuzzchecks::checkDialFilterInput(input);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
