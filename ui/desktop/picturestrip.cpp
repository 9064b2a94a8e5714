/*
 * Checks a bitmap file's headers against its real length before Qt decodes it, then serves the
 * picture cut into numbered cells. LoadBitmapImage reads the bytes and passes them through
 * checkBitmap, whose steps each rely on the one before, and only then to the decoder. Problems
 * travel back as text, an empty string meaning success, and the caller's image or pixmap is
 * written only on success.
 */
#include "ui/desktop/picturestrip.h"

#include "core/regularfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdlib>

namespace {

// A ten by ten strip of large buttons at 32 bits a pixel is a few megabytes; a bigger file is
// no button strip, and refusing it keeps a damaged header from asking for gigabytes.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
constexpr qint64 MaxSide = 32767;

constexpr quint32 BiRgb = 0;
constexpr quint32 BiRle8 = 1;
constexpr quint32 BiRle4 = 2;
constexpr quint32 BiBitfields = 3;

// The quint8 casts stop a byte above 127 from being sign-extended over the higher bits. Bytes 0x80
// 0x02 give 640. The caller makes sure that at + 1 lies inside the data.
quint32 le16(const QByteArray& d, qsizetype at) {
    return quint32(quint8(d[at])) | quint32(quint8(d[at + 1])) << 8;
}

quint32 le32(const QByteArray& d, qsizetype at) {
    return le16(d, at) | le16(d, at + 2) << 16;
}

// What the headers say about the picture, before the decoder sees any of it.
struct BitmapHeader {
    quint32 dataOffset = 0;
    quint32 infoSize = 0;
    qint64 width = 0;
    qint64 height = 0; // negative: rows stored top down
    quint32 planes = 0;
    quint32 bitCount = 0;
    quint32 compression = BiRgb;
    quint32 imageSize = 0;
    quint32 colorsUsed = 0;
};

bool knownInfoSize(quint32 size) {
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
           size == 124;
}

// Reads the file and info headers; false when they cannot belong to a Windows bitmap.
bool readHeader(const QByteArray& data, BitmapHeader* h) {
    // 26 bytes hold the file header and the shortest info header, so the two reads below stay in
    // bounds.
    if (data.size() < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
    h->dataOffset = le32(data, 10);
    h->infoSize = le32(data, 14);
    // Once this passes, a longer header means at least 54 bytes, which covers the last field read
    // below, at 46 to 49.
    if (!knownInfoSize(h->infoSize) || 14 + qint64(h->infoSize) > data.size()) return false;
    // This short form has unsigned 16-bit sides and no compression or colour count, so those keep
    // their defaults.
    if (h->infoSize == 12) {
        h->width = le16(data, 18);
        h->height = le16(data, 20);
        h->planes = le16(data, 22);
        h->bitCount = le16(data, 24);
        return true;
    }
    // Both sides are signed here: a stored height of 0xFFFFFFF0 becomes -16, not some four
    // billion.
    h->width = qint32(le32(data, 18));
    h->height = qint32(le32(data, 22));
    h->planes = le16(data, 26);
    h->bitCount = le16(data, 28);
    h->compression = le32(data, 30);
    h->imageSize = le32(data, 34);
    h->colorsUsed = le32(data, 46);
    return true;
}

bool consistent(const BitmapHeader& h) {
    const bool depthOk = h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 ||
                         h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32;
    if (!depthOk || h.planes != 1 || h.width <= 0 || h.height == 0) return false;
    // A palette can't have more entries than the depth can index: 2 at 1 bit, 256 at 8 bits.
    if (h.bitCount <= 8 && h.colorsUsed > (1u << h.bitCount)) return false;
    return h.width <= MaxSide && std::abs(h.height) <= MaxSide;
}

// Empty when the decoder can handle the compression, else why not.
QString compressionProblem(const BitmapHeader& h) {
    switch (h.compression) {
    case BiRgb:
        return QString();
    case BiRle8:
        return h.bitCount == 8 ? QString() : QStringLiteral("not a bitmap");
    case BiRle4:
        return h.bitCount == 4 ? QString() : QStringLiteral("not a bitmap");
    case BiBitfields:
        return h.bitCount == 16 || h.bitCount == 32 ? QString() : QStringLiteral("not a bitmap");
    default:
        return QStringLiteral("unsupported bitmap compression");
    }
}

// Where the pixels start: the header's offset, but never inside the headers or the palette.
qint64 pixelStart(const BitmapHeader& h) {
    qint64 start = 14 + qint64(h.infoSize);
    // Three 4-byte colour masks follow a 40-byte header, ahead of the pixels.
    if (h.compression == BiBitfields && h.infoSize == 40) start += 12;
    if (h.bitCount <= 8) {
        // A count of zero means a full palette: 8 bits after a 40-byte header gives 256 * 4 = 1024
        // bytes, so pixels start no earlier than 14 + 40 + 1024 = 1078.
        const qint64 colours = h.colorsUsed ? h.colorsUsed : (1 << h.bitCount);
        start += colours * (h.infoSize == 12 ? 3 : 4);
    }
    return qMax(start, qint64(h.dataOffset));
}

// Empty when the file holds as many bytes as its headers promise.
QString sizeProblem(const BitmapHeader& h, qint64 fileSize) {
    const qint64 start = pixelStart(h);
    qint64 needed = 0;
    if (h.compression == BiRgb || h.compression == BiBitfields) {
        // Rows are padded to whole 32-bit units: 10 pixels at 24 bits are 240 bits, giving 271 /
        // 32 * 4 = 32 bytes. The product with the height can pass 32 bits, hence qint64.
        const qint64 rowBytes = (h.width * h.bitCount + 31) / 32 * 4;
        needed = rowBytes * std::abs(h.height);
    } else {
        needed = qMax<qint64>(1, h.imageSize); // run-length data: only its stated size is known
    }
    if (start + needed > fileSize)
        return QStringLiteral("truncated bitmap: %1 bytes of picture data expected, %2 found")
            .arg(needed)
            .arg(qMax<qint64>(0, fileSize - start));
    return QString();
}

// Compression is judged before size, because sizeProblem treats whatever is not plain or bitfields
// as run-length data.
QString checkBitmap(const QByteArray& data) {
    BitmapHeader header;
    if (!readHeader(data, &header) || !consistent(header)) return QStringLiteral("not a bitmap");
    QString problem = compressionProblem(header);
    if (problem.isEmpty()) problem = sizeProblem(header, data.size());
    return problem;
}

} // namespace

QString LoadBitmapImage(const QString& path, QImage& image) {
    const RegularFileRead read = ReadRegularFile(path, MaxFileSize);
    if (read.error == RegularFileError::Missing) return QStringLiteral("file not found");
    if (read.error == RegularFileError::Unreadable)
        return QStringLiteral("cannot read the file: %1").arg(read.reason);
    if (!read.ok()) return RegularFileProblem(QDir::toNativeSeparators(path), read, MaxFileSize);
    const QByteArray& data = read.data;
    QString problem = checkBitmap(data);
    if (!problem.isEmpty()) return problem;
    // Headers can be sound while the pixel data is not, so the decoder can still fail.
    QImage decoded = DecodeImageAs(data, "bmp");
    if (decoded.isNull()) return QStringLiteral("damaged bitmap");
    image = std::move(decoded);
    return QString();
}

// QPixmap belongs to the GUI thread, so this step is kept apart from LoadBitmapImage, which makes
// only a QImage and can run on a helper thread.
QString BitmapPicture(const QImage& image, QPixmap& picture) {
    QPixmap converted = QPixmap::fromImage(image);
    if (converted.isNull()) return QStringLiteral("damaged bitmap");
    picture = std::move(converted);
    return QString();
}

QString LoadBitmapFile(const QString& path, QPixmap& picture) {
    QImage image;
    const QString problem = LoadBitmapImage(path, image);
    return problem.isEmpty() ? BitmapPicture(image, picture) : problem;
}

// With detection off, data in another format gives a null image instead of being decoded as what
// it really is.
static QImage readAs(QIODevice* device, const char* format) {
    QImageReader reader(device, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage DecodeImageAs(const QByteArray& data, const char* format) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return readAs(&buffer, format);
}

QImage ReadImageFileAs(const QString& path, const char* format) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    return readAs(&file, format);
}

// A failed load leaves the previous strip in place.
QString PictureStrip::loadPicture(const QString& path) {
    QPixmap loaded;
    const QString problem = LoadBitmapFile(path, loaded);
    if (problem.isEmpty()) m_picture = loaded;
    return problem;
}

// Cells count from 0, row by row: with 3 columns, cell 7 is row 2, column 1. The range check also
// protects the division, since zero columns make every n out of range.
QPixmap PictureStrip::graphicCell(int n) const {
    const int w = cellWidth();
    const int h = cellHeight();
    if (m_picture.isNull() || w <= 0 || h <= 0 || n < 0 || n >= m_rows * m_cols) return QPixmap();
    const int row = n / m_cols;
    const int col = n % m_cols;
    return m_picture.copy(col * w, row * h, w, h);
}
