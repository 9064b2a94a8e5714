#pragma once
// The dialer window's design: the places and sizes of its controls, in twips, and its keypad.
// Shared by the code that builds the window and the code that runs it; nothing else includes it.
#include <QMenu>
#include <QString>

namespace phonedesign {
// Design sizes and places, in twips.
constexpr int WindowWidth = 6165, WindowHeight = 5820;
constexpr int KeySize = 375;
// The first entry picture's place: the entry grid's origin. Everything left of it is the
// fixed controls' panel.
constexpr int GridLeft = 3206, GridTop = 360;
constexpr int RowHeight = 360;
// The lowest edge of the fixed controls (the number box's pictures).
constexpr int FixedControlsBottom = 3390;
constexpr int ClientMargin = 60;
// A kept size beyond this is no size a screen has; it counts as not kept.
constexpr int LargestKeptSize = 1000000;

inline const char* const KeyProperty = "keyIndex";

struct KeyDesign {
    const char* caption;
    int left;
    int top;
};
// By array index: the digits 0 to 9, then "*" and "#".
constexpr KeyDesign KeyPad[12] = {{"0", 1200, 2160}, {"1", 720, 720},  {"2", 1200, 720},
                                  {"3", 1680, 720},  {"4", 720, 1200}, {"5", 1200, 1200},
                                  {"6", 1680, 1200}, {"7", 720, 1680}, {"8", 1200, 1680},
                                  {"9", 1680, 1680}, {"*", 720, 2160}, {"#", 1680, 2160}};
// The keys in tab order: "1" to "9", "0", "*", "#".
constexpr int KeyTabOrder[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11};

inline QMenu* newMenu(QWidget* owner, const QString& caption, int helpContext) {
    auto* menu = new QMenu(caption, owner);
    if (helpContext) {
        menu->setProperty("helpContext", helpContext);
        menu->menuAction()->setProperty("helpContext", helpContext);
    }
    return menu;
}
} // namespace phonedesign
