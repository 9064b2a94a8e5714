// The gate every line to the modem passes, on arbitrary origins, hook states, command buffers
// and command bytes (layout in fuzzchecks.h).
#include "tests/fuzz/fuzzchecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString failure = fuzzchecks::checkGateInput(input);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
