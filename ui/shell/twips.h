#pragma once
// Window and control sizes are given in twips (1/1440 inch). At 96 dpi a pixel is 15 twips;
// Qt scales logical pixels for high-dpi screens, so this one factor serves everywhere.
#include <QPoint>
#include <QRect>
#include <QSize>

constexpr int TwipsPerPixel = 15;

constexpr int twips(int t) { return (t >= 0 ? t + TwipsPerPixel / 2 : t - TwipsPerPixel / 2) / TwipsPerPixel; }
constexpr int toTwips(int pixels) { return pixels * TwipsPerPixel; }
inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}
inline QSize twipsSize(int width, int height) { return QSize(twips(width), twips(height)); }
inline QPoint twipsPoint(int left, int top) { return QPoint(twips(left), twips(top)); }

#include <QWidget>
inline int toTwipsWidth(const QWidget* w) { return toTwips(w->width()); }
inline int toTwipsHeight(const QWidget* w) { return toTwips(w->height()); }
