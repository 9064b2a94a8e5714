#pragma once
// A picture cut into Rows x Cols equal cells, numbered from 0 row by row; and the loading of
// Windows bitmap files into pictures.
#include <QPixmap>
#include <QString>

// Loads a Windows bitmap file (1, 4, 8, 16, 24 or 32 bits per pixel) of at most 16 MiB.
// Returns an empty string on success, else a description of the failure ("file not found",
// "not a bitmap", ...); a folder, device or FIFO in the file's place, or a file over the
// ceiling, gives a description naming the path ("/x/buttons.bmp is not a regular file").
QString LoadBitmapFile(const QString& path, QPixmap& picture);
// The same in two steps: reading and decoding into an image, which any thread may do, and
// making the image a picture, on the windows' thread. Each returns the failure as above.
QString LoadBitmapImage(const QString& path, QImage& image);
QString BitmapPicture(const QImage& image, QPixmap& picture);

// Decodes data as an image of the given format ("png", "bmp", ...) with Qt's own reader for
// it. Unlike QImage::fromData, it never loads and asks the image plugins (which costs
// milliseconds at start-up); a format only a plugin reads gives a null image.
QImage DecodeImageAs(const QByteArray& data, const char* format);
// The same for a file (a resource path too).
QImage ReadImageFileAs(const QString& path, const char* format);

class PictureStrip {
public:
    void setPicture(const QPixmap& picture) { m_picture = picture; }
    const QPixmap& picture() const { return m_picture; }
    void setRows(int rows) { m_rows = rows < 1 ? 1 : rows; }
    void setCols(int cols) { m_cols = cols < 1 ? 1 : cols; }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // Loads a bitmap file as the picture; a failed load keeps the previous picture and
    // returns the description of the failure, success returns an empty string.
    QString loadPicture(const QString& path);
    // The picture of cell n (column + Cols * row); a null pixmap for a cell outside the grid
    // or when there is no picture.
    QPixmap graphicCell(int n) const;
    int cellWidth() const { return m_picture.width() / m_cols; }
    int cellHeight() const { return m_picture.height() / m_rows; }

private:
    QPixmap m_picture;
    int m_rows = 10;
    int m_cols = 10;
};
