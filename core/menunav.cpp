/*
 * Finds where a menu lies in the flat, level-marked entry list and computes button positions.
 * FindMenuStart gives only a start and a level; ForEachMenuItem in the header does the scan from
 * there, and CountMenuItems is that scan with an empty callback.
 */
#include "core/menunav.h"

#include <algorithm>

MenuScan FindMenuStart(const QVector<CommandEntry>& entries, int p, int d) {
    MenuScan scan;
    if (p < 0 || p >= entries.size()) return scan;
    const int level = entries[p].Level;
    scan.level = level + d;
    if (d == NextLevel) {
        scan.start = p + 1;
    } else if (d == PreviousLevel && level > 1) {
        // With levels 0, 1, 2, 2 and p = 3, the wanted level is 1: s walks from 3 to 1 and stops
        // there, because entry 0 is shallower.
        int s = p;
        while (s > 0 && entries[s - 1].Level >= scan.level)
            --s;
        scan.start = s;
    } else {
        scan.start = 0;
    }
    return scan;
}

int CountMenuItems(const QVector<CommandEntry>& entries, int p, int d) {
    return ForEachMenuItem(entries, p, d, [](int, int) {});
}

namespace {
constexpr int FirstColumnPicture = 3206;
constexpr int FirstColumnDescription = 3720;
constexpr int DescriptionOffset = 475;
constexpr int LaterColumnStep = 3326;
constexpr int FirstTop = 360;
constexpr int RowHeight = 360;

int pictureLeftOfColumn(int column) {
    switch (column) {
    case 0:
        return FirstColumnPicture;
    case 1:
        return 6532;
    case 2:
        return 9738;
    default:
        return 9738 + (column - 2) * LaterColumnStep;
    }
}
} // namespace

PairPlace EntryPairPlace(int k, int rows) {
    // Raised to 1 before it divides. With 17 rows, k = 18 falls in column 1, row 1: picture at
    // 6532, description at 7007, top at 720.
    rows = std::max(rows, 1);
    const int column = std::max(k, 0) / rows;
    const int row = std::max(k, 0) % rows;
    PairPlace place;
    place.pictureLeft = pictureLeftOfColumn(column);
    place.descriptionLeft =
        column == 0 ? FirstColumnDescription : place.pictureLeft + DescriptionOffset;
    place.top = FirstTop + row * RowHeight;
    return place;
}

int RowsForScreenHeight(int screenHeightPixels) {
    constexpr int ReservedPixels = 72;
    constexpr int RowPixels = 24;
    return std::max(1, (screenHeightPixels - ReservedPixels) / RowPixels);
}
