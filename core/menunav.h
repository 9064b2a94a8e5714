#pragma once
// Which entries of a service's outline form the menu reached from an entry, and where the
// dialer puts the buttons of a menu. Widget-free, so the rules can be checked directly.
#include "core/phonefile.h"

#include <QVector>

// Added to an entry's level: the menu holding its parent, the menu holding the entry itself
// (used for the top menu from entry 0), the entry's own sub-menu.
constexpr int PreviousLevel = -1;
constexpr int SameLevel = 0;
constexpr int NextLevel = 1;

struct MenuScan {
    int start = 0; // first entry to look at
    int level = 0; // level of the menu's items
};

// The start and level of the menu reached from entry p in direction d. Going back walks over
// the entry's siblings and the parent's siblings to the entry two levels up; a file whose first
// entry is not at level 0 cannot send that walk past entry 0.
MenuScan FindMenuStart(const QVector<CommandEntry>& entries, int p, int d);

// Calls place(k, i) for the k-th item (entry index i) of the menu reached from p in direction d
// and returns the number of items. The scan runs from the menu's start to the first entry above
// the menu's level in the outline, so its cost is the size of that part, not of the file.
template <typename Place>
int ForEachMenuItem(const QVector<CommandEntry>& entries, int p, int d, Place&& place) {
    if (p < 0 || p >= entries.size()) return 0;
    const MenuScan scan = FindMenuStart(entries, p, d);
    const CommandEntry* data = entries.constData();
    const int count = static_cast<int>(entries.size());
    int k = 0;
    for (int i = scan.start; i < count; ++i) {
        const int level = data[i].Level;
        if (level < scan.level) break;
        if (level == scan.level) place(k++, i);
    }
    return k;
}

// The number of items of the menu reached from entry p in direction d; 0 for an entry index
// outside the outline.
int CountMenuItems(const QVector<CommandEntry>& entries, int p, int d);

// Where pair k of the entry buttons goes, in twips. Columns of rows entries: the first column's
// pictures at 3206 with the descriptions at 3720, the second and third at 6532 and 9738 with the
// descriptions 475 to the right. Further columns go on every 3326 twips (the step from the first
// column to the second), so that no button is ever left without a place.
struct PairPlace {
    int pictureLeft;
    int descriptionLeft;
    int top;
};
PairPlace EntryPairPlace(int k, int rows);

// Entry buttons per column when the screen height is not one the program knows: as many
// 360-twip rows (24 pixels) as fit below the window's caption, menu bar, toolbar and the first
// row's top offset, which together take about 72 pixels. This gives the known 17 rows for 480
// pixels and 22 for 600, and never less than one row.
int RowsForScreenHeight(int screenHeightPixels);
