// Button strips: Windows bitmaps of every depth load, damaged ones fail with a description
// instead of crashing, and the strip is cut into cells numbered row by row.
#include "ui/desktop/picturestrip.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Appends the low 16 bits with the low byte first, as bitmap files store numbers; higher bits of v
// are dropped.
void put16(QByteArray& d, quint32 v) {
    d.append(char(v & 0xff));
    d.append(char((v >> 8) & 0xff));
}

// Low half first, so 0x12345678 is stored as 78 56 34 12. A negative value cast to quint32 comes
// out in two's complement, which the top-down height relies on.
void put32(QByteArray& d, quint32 v) {
    put16(d, v & 0xffff);
    put16(d, v >> 16);
}

// A minimal bitmap writer, so that every depth (1 and 4 bits too, which QImage does not
// write) can be made byte for byte. pixel() gives a palette index up to 8 bits, a 5-5-5
// value for 16 bits and an RGB value above.
struct Bmp {
    int width = 0;
    int height = 0;
    int bitCount = 24;
    QList<QRgb> palette;
    // Must be set before bytes() or expected() is called, since an empty std::function throws. Up
    // to 8 bits the value has to stay below 2 to the power of bitCount, or it would spill into
    // neighbouring pixels.
    std::function<quint32(int, int)> pixel;
    bool topDown = false;

    // Rows are padded to a multiple of four bytes. For 13 pixels of 24 bits that is (312 + 31) /
    // 32 * 4 = 40 bytes, 39 of them pixels.
    int rowBytes() const { return (width * bitCount + 31) / 32 * 4; }

    // The order of these writes fixes the byte offsets that badFilesFail_data patches: pixel
    // offset at 10, header size at 14, width at 18, height at 22, planes at 26, bit count at 28,
    // compression at 30, image size at 34 and colour count at 46. Moving or adding a field shifts
    // those tests to the wrong bytes.
    QByteArray bytes() const {
        const int offset = 14 + 40 + int(palette.size()) * 4;
        QByteArray d("BM");
        put32(d, quint32(offset + rowBytes() * height));
        put32(d, 0);
        put32(d, quint32(offset));
        put32(d, 40);
        put32(d, quint32(width));
        put32(d, quint32(topDown ? -height : height));
        put16(d, 1);
        put16(d, quint32(bitCount));
        put32(d, 0); // uncompressed
        put32(d, quint32(rowBytes() * height));
        put32(d, 2835);
        put32(d, 2835);
        put32(d, quint32(palette.size()));
        put32(d, 0);
        // The low byte of a QRgb is blue, so an entry lands in the file as blue, green, red and a
        // zero byte.
        for (QRgb c : palette)
            put32(d, c & 0xffffff);
        // Bitmaps normally store the bottom row first; a negative height in the header announces
        // the opposite order, so this choice and the sign written above must agree.
        for (int r = 0; r < height; ++r)
            d.append(row(topDown ? r : height - 1 - r));
        return d;
    }

    QByteArray row(int y) const {
        // Starting from zeros gives the padding a fixed value and lets pixels smaller than a byte
        // be merged in with OR.
        QByteArray out(rowBytes(), '\0');
        for (int x = 0; x < width; ++x) {
            const quint32 v = pixel(x, y);
            if (bitCount < 8) {
                // The leftmost pixel takes the highest bits of its byte. At 4 bits, pixel 0 is
                // shifted by 4 and pixel 1 by 0; at 1 bit, pixel 9 goes to byte 1 with a shift of
                // 6.
                const int bit = x * bitCount;
                const int shift = 8 - bitCount - bit % 8;
                out[bit / 8] = char(quint8(out[bit / 8]) | (v << shift));
            } else {
                for (int b = 0; b < bitCount / 8; ++b)
                    out[x * bitCount / 8 + b] = char((v >> (8 * b)) & 0xff);
            }
        }
        return out;
    }

    // The colour a correct reader should show for the pixel, always opaque. For 16 bits each 5-bit
    // channel is scaled so that 31 becomes 255.
    QRgb expected(int x, int y) const {
        const quint32 v = pixel(x, y);
        if (bitCount <= 8) return palette[v] | 0xff000000;
        if (bitCount == 16)
            return qRgb(int((v >> 10) & 31) * 255 / 31, int((v >> 5) & 31) * 255 / 31,
                        int(v & 31) * 255 / 31);
        return v | 0xff000000;
    }
};

// Needs n of at least 2, because it divides by n - 1. Despite the name the entries are coloured:
// red rises, blue falls, and green alone differs for all 256 entries since 37 is odd, so a wrong
// index shows up as a wrong colour.
QList<QRgb> grey(int n) {
    QList<QRgb> p;
    for (int i = 0; i < n; ++i)
        p.append(qRgb(i * 255 / (n - 1), (i * 37) % 256, 255 - i * 255 / (n - 1)));
    return p;
}

// The strip of the numbering tests: cell n of a 10 x 10 grid of 24 x 24 cells has its own
// colour; the 5 and 3 pixels beyond the grid are black.
QRgb cellColour(int n) {
    // Cell 12, for example, is (24, 243, 188). Red stays within a byte up to n = 127, enough for
    // the 100 cells.
    return qRgb(n * 2, 255 - n, (n * 37) % 256);
}

Bmp numberedStrip() {
    Bmp b;
    b.width = 245;
    b.height = 243;
    b.pixel = [](int x, int y) -> quint32 {
        // The pixels right of and below the grid belong to no cell. Without this test x = 240
        // would give column 10, the number of the next row's first cell.
        if (x >= 240 || y >= 240) return 0;
        return cellColour(x / 24 + 10 * (y / 24)) & 0xffffff;
    };
    return b;
}

// Compares channel by channel and leaves alpha out; a tolerance of 0 asks for the exact colour.
bool colourNear(QRgb a, QRgb b, int tolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class TestPictureStrip : public QObject {
    Q_OBJECT
private slots:
    void init();
    void decodedWithoutImagePlugins(); // first: no other test has loaded an image yet
    void loadsEveryDepth_data();
    void loadsEveryDepth();
    void cellsNumberedRowByRow_data();
    void cellsNumberedRowByRow();
    void oneByOneGridIsTheWholePicture();
    void cellsOutsideTheGrid();
    void badFilesFail_data();
    void badFilesFail();
    void failedLoadKeepsPicture();

private:
    QString save(const QByteArray& bytes, const QString& name = QStringLiteral("strip.bmp"));
    // Lives as long as the test object, so the tests share the folder and a save under the default
    // name replaces the file of an earlier one.
    QTemporaryDir m_dir;
};

void TestPictureStrip::init() {
    QVERIFY(m_dir.isValid());
}

QString TestPictureStrip::save(const QByteArray& bytes, const QString& name) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // QVERIFY cannot be used here, because its plain return does not fit a function that returns a
    // value. The file is closed when the function returns, so the bytes are written out before the
    // caller reads the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test bitmap");
    return path;
}

// Asking the image plugins costs milliseconds at start-up (each is loaded to be asked); the
// program's bitmaps and resource pictures are read by Qt's own readers without them.
void TestPictureStrip::decodedWithoutImagePlugins() {
    // Looks through the memory map of the process for a library from Qt's imageformats folder.
    // Where that map cannot be opened, the answer is false.
    const auto pluginsLoaded = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
    };
    QVERIFY(!pluginsLoaded());
    QPixmap picture;
    // An empty string from LoadBitmapFile means success; otherwise it describes the problem.
    QCOMPARE(LoadBitmapFile(save(numberedStrip().bytes()), picture), QString());
    QCOMPARE(picture.size(), QSize(245, 243));
    QFile icon(QStringLiteral(CALLNEST_SOURCE_DIR "/resources/icons/callnest-48.png"));
    QVERIFY(icon.open(QIODevice::ReadOnly));
    const QByteArray bytes = icon.readAll();
    QCOMPARE(DecodeImageAs(bytes, "png").size(), QSize(48, 48));
    QVERIFY(DecodeImageAs(bytes, "bmp").isNull()); // the named reader only
    QVERIFY(!pluginsLoaded());
}

void TestPictureStrip::loadsEveryDepth_data() {
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<bool>("topDown");
    QTest::newRow("1 bit") << 1 << false;
    QTest::newRow("4 bits") << 4 << false;
    QTest::newRow("8 bits") << 8 << false;
    QTest::newRow("16 bits") << 16 << false;
    QTest::newRow("24 bits") << 24 << false;
    QTest::newRow("24 bits top down") << 24 << true;
    QTest::newRow("32 bits") << 32 << false;
}

void TestPictureStrip::loadsEveryDepth() {
    QFETCH(int, bitCount);
    QFETCH(bool, topDown);
    Bmp b;
    b.width = 13; // odd, so that every depth pads its rows
    b.height = 5;
    b.bitCount = bitCount;
    b.topDown = topDown;
    if (bitCount <= 8) {
        b.palette = grey(1 << bitCount);
        const int n = 1 << bitCount;
        // The modulo keeps each index inside the palette of n colours, while the factors 3 and 5
        // make neighbouring pixels differ across and down.
        b.pixel = [n](int x, int y) { return quint32((x * 3 + y * 5) % n); };
    } else if (bitCount == 16) {
        // Odd columns have full red and odd rows full blue, so the channels are tested at 0 and
        // 31, and a swap of the two would be noticed.
        b.pixel = [](int x, int y) { return quint32((x % 2 ? 31 << 10 : 0) | (y % 2 ? 31 : 0)); };
    } else {
        b.pixel = [](int x, int y) {
            return quint32(qRgb(x * 19, y * 50, 255 - x * 7) & 0xffffff);
        };
    }
    QPixmap picture;
    QCOMPARE(LoadBitmapFile(save(b.bytes()), picture), QString());
    QCOMPARE(picture.size(), QSize(13, 5));
    const QImage image = picture.toImage();
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            QVERIFY2(colourNear(image.pixel(x, y), b.expected(x, y), bitCount == 16 ? 8 : 0),
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
}

// The numbers are chosen for a grid of ten columns: 12 is row 1, column 2 counted from zero, so
// its cell starts at pixel (48, 24), and 90 is row 9, column 0.
void TestPictureStrip::cellsNumberedRowByRow_data() {
    QTest::addColumn<int>("n");
    QTest::newRow("first") << 0;
    QTest::newRow("second row, third column") << 12;
    QTest::newRow("first column of the last row") << 90;
    QTest::newRow("last") << 99;
}

void TestPictureStrip::cellsNumberedRowByRow() {
    QFETCH(int, n);
    PictureStrip clip;
    // No rows or columns are set, so this also checks that a new PictureStrip starts with a 10 x
    // 10 grid.
    QCOMPARE(clip.loadPicture(save(numberedStrip().bytes())), QString());
    // 245 x 243 does not divide by 10: the cells are the whole-number part, 24 x 24.
    QCOMPARE(clip.cellWidth(), 24);
    QCOMPARE(clip.cellHeight(), 24);
    const QImage cell = clip.graphicCell(n).toImage();
    QCOMPARE(cell.size(), QSize(24, 24));
    // The corners catch a cut that is off by one pixel, since it would pick up the colour of a
    // neighbouring cell or the black edge.
    for (const QPoint p :
         {QPoint(0, 0), QPoint(23, 0), QPoint(0, 23), QPoint(23, 23), QPoint(12, 12)})
        QCOMPARE(cell.pixel(p), cellColour(n));
}

void TestPictureStrip::oneByOneGridIsTheWholePicture() {
    // What the editor and the dialer fall back to after a failed load.
    PictureStrip clip;
    QCOMPARE(clip.loadPicture(save(numberedStrip().bytes())), QString());
    clip.setRows(1);
    clip.setCols(1);
    // With a single cell nothing is lost to rounding, so the 5 and 3 pixels that the 10 x 10 grid
    // leaves out are part of it.
    QCOMPARE(clip.graphicCell(0).size(), QSize(245, 243));
    QVERIFY(clip.graphicCell(1).isNull());
}

void TestPictureStrip::cellsOutsideTheGrid() {
    PictureStrip clip;
    QVERIFY(clip.graphicCell(0).isNull()); // no picture yet
    QCOMPARE(clip.loadPicture(save(numberedStrip().bytes())), QString());
    QVERIFY(clip.graphicCell(-1).isNull());
    QVERIFY(clip.graphicCell(100).isNull());
    clip.setRows(0); // kept at one row, no division by zero
    clip.setCols(-3);
    QCOMPARE(clip.graphicCell(0).size(), QSize(245, 243));
    // 243 / 300 is 0 in whole numbers, so a cell would have no height; the result is a null
    // pixmap.
    clip.setRows(300); // cells smaller than a pixel
    QVERIFY(clip.graphicCell(0).isNull());
}

void TestPictureStrip::badFilesFail_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // the start of the description
    Bmp small;
    small.width = 13;
    small.height = 5;
    small.pixel = [](int x, int y) { return quint32(x * y); };
    // The intact file that the rows damage: 54 bytes of headers and 5 rows of 40 bytes, 254 in
    // all, with no palette.
    const QByteArray good = small.bytes();
    // Returns a copy of the good file with a little-endian value of size bytes written at an
    // offset. Each row thus differs from a loadable file in the one field it names, plus a cut
    // where the row makes one.
    const auto patched = [&good](int at, quint32 value, int size = 4) {
        QByteArray d = good;
        for (int i = 0; i < size; ++i)
            d[at + i] = char((value >> (8 * i)) & 0xff);
        return d;
    };
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray pngBytes;
    {
        // The buffer has its own block so that it is finished with pngBytes before the array is
        // used below.
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    QTest::newRow("empty file") << QByteArray() << "not a bitmap";
    QTest::newRow("only BM") << QByteArray("BM") << "not a bitmap";
    QTest::newRow("text") << QByteArray("[Modem]\nBaud=2400\n and more text to fill a header")
                          << "not a bitmap";
    QTest::newRow("PNG") << pngBytes << "not a bitmap";
    QTest::newRow("wrong magic") << patched(0, 'M' | 'B' << 8, 2) << "not a bitmap";
    QTest::newRow("unknown header size") << patched(14, 41) << "not a bitmap";
    QTest::newRow("header larger than file") << patched(14, 124).left(60) << "not a bitmap";
    QTest::newRow("zero width") << patched(18, 0) << "not a bitmap";
    QTest::newRow("negative width") << patched(18, quint32(-13)) << "not a bitmap";
    QTest::newRow("zero height") << patched(22, 0) << "not a bitmap";
    QTest::newRow("no planes") << patched(26, 0, 2) << "not a bitmap";
    QTest::newRow("7 bits") << patched(28, 7, 2) << "not a bitmap";
    // Together with the 30000 columns further down this brackets the size limit: 100000 is
    // rejected as a header value, while 30000 passes that check and fails because the file lacks
    // the pixels.
    QTest::newRow("huge") << patched(18, 100000) << "not a bitmap";
    QTest::newRow("JPEG inside") << patched(30, 4) << "unsupported bitmap compression";
    QTest::newRow("run-length on 24 bits") << patched(30, 1) << "not a bitmap";
    QTest::newRow("cut in half") << good.left(good.size() / 2) << "truncated bitmap";
    // The missing byte is only padding, as the last row has 39 pixel bytes and one filler, yet the
    // file still counts as truncated.
    QTest::newRow("last byte missing") << good.chopped(1) << "truncated bitmap";
    // 1000 rows of 40 bytes need 40000 bytes, and the file has 200 after its headers.
    QTest::newRow("claims more rows") << patched(22, 1000) << "truncated bitmap";
    QTest::newRow("claims 30000 columns") << patched(18, 30000) << "truncated bitmap";
    QTest::newRow("pixels beyond the end") << patched(10, 1u << 30) << "truncated bitmap";
    Bmp paletted = small;
    paletted.bitCount = 8;
    paletted.palette = grey(16);
    QByteArray tooManyColours = paletted.bytes();
    tooManyColours[46] = char(0x01);
    tooManyColours[47] = char(0x01); // 257 colours for 8 bits
    QTest::newRow("palette larger than the depth") << tooManyColours << "not a bitmap";
    QByteArray rle = paletted.bytes();
    rle[30] = 1;
    // The writer stored 16 * 5 = 80 here, so the two upper bytes of the field are already zero and
    // patching the lower two gives 65535.
    rle[34] = char(0xff);
    rle[35] = char(0xff); // run-length data said to be 65535 bytes long
    QTest::newRow("run-length data cut") << rle << "truncated bitmap";
}

void TestPictureStrip::badFilesFail() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QPixmap picture(7, 7);
    picture.fill(Qt::green);
    // The cache key changes when a pixmap is replaced or painted on, so an equal key afterwards
    // proves that the failed load left the caller's picture alone.
    const qint64 key = picture.cacheKey();
    const QString problem = LoadBitmapFile(save(bytes), picture);
    QVERIFY2(problem.startsWith(expected), qPrintable(problem));
    QCOMPARE(picture.cacheKey(), key);
}

void TestPictureStrip::failedLoadKeepsPicture() {
    PictureStrip clip;
    QCOMPARE(clip.loadPicture(save(numberedStrip().bytes(), QStringLiteral("buttons.bmp"))),
             QString());
    const qint64 key = clip.picture().cacheKey();
    QCOMPARE(clip.loadPicture(m_dir.filePath(QStringLiteral("missing.bmp"))),
             QStringLiteral("file not found"));
    QCOMPARE(clip.loadPicture(m_dir.path()),
             m_dir.path() + QStringLiteral(" is not a regular file"));
    // The right two letters at the start are not enough, as the rest is too short for a header.
    // The file gets its own name so that buttons.bmp stays as it was loaded.
    QCOMPARE(clip.loadPicture(save("BM garbage", QStringLiteral("bad.bmp"))),
             QStringLiteral("not a bitmap"));
    QCOMPARE(clip.picture().cacheKey(), key);
    // The key covers the picture; this covers the grid, which must still cut cell 12 from the same
    // place after three failed loads.
    QCOMPARE(clip.graphicCell(12).toImage().pixel(0, 0), cellColour(12));
}

// QPixmap needs a GUI application object, so the guiless main would not do here.
QTEST_MAIN(TestPictureStrip)
#include "test_picturestrip.moc"
