// Feeds arbitrary bytes to the field reader. The first byte chooses the kinds of field to read
// (string, integer, raw), the rest is the text. Besides crashes it checks that every read moves
// forward, that reading fails only at the end, and that the code page round-trips.
#include "core/fieldreader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t kinds = data[0];
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    if (toWindows1252(fromWindows1252(text)) != text) abort();

    FieldReader reader(text);
    for (unsigned step = 0;; ++step) {
        const qsizetype before = reader.position();
        const bool atEnd = reader.atEnd();
        bool read = false;
        switch ((kinds >> (2 * (step % 4))) & 3) {
        case 0: {
            QString s;
            read = reader.readString(s);
            if (read && s.size() > text.size()) abort();
            break;
        }
        case 1: {
            qint16 n = 0;
            read = reader.readInt(n);
            break;
        }
        default: {
            QByteArrayView raw;
            read = reader.readRaw(raw);
            if (read && (raw.data() < text.constData() ||
                         raw.data() + raw.size() > text.constData() + text.size()))
                abort();
            break;
        }
        }
        if (read == atEnd) abort();
        if (!read) break;
        if (reader.position() <= before || reader.position() > text.size()) abort();
    }
    return 0;
}
