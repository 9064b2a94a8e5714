// The SIP line's reading of the account and its building of a URI from a service's number,
// on arbitrary text (layout in sipchecks.h).
#include "tests/fuzz/sipchecks.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString failure = sipchecks::checkSipInput(input);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
