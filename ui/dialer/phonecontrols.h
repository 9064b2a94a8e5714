#pragma once
// The controls and menu items of a dialer window, as the window makes them (phoneform.cpp,
// phonestraight.cpp). The window keeps them; tests and tools reach them through
// fmPhone::controls().
#include "ui/desktop/picturestrip.h"

#include <QVector>

class EntryGrid;
class ImageControl;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class SearchPanel;

struct PhoneControls {
    QLabel* Label1 = nullptr;
    QComboBox* cbService = nullptr;
    QVector<QPushButton*> pbKeyPad;
    QLineEdit* txNumber = nullptr;
    ImageControl* picDelete = nullptr;
    ImageControl* picAccept = nullptr;
    PictureStrip clipButtons;
    // The client area: the fixed controls' panel and, to its right, the entry grid's column.
    QWidget* content = nullptr;
    QWidget* fixedControls = nullptr;
    // The column of the entry grid, from the grid's design top down; its first slots are free
    // for controls above the grid.
    QVBoxLayout* entryColumn = nullptr;
    // The entry grid's own scroll area; only the grid scrolls.
    QScrollArea* entryArea = nullptr;
    EntryGrid* grid = nullptr;
    // The search bar above the grid.
    SearchPanel* searchPanel = nullptr;

    QMenu* mnuEdit = nullptr;
    QAction* mnuCurrent = nullptr;
    QMenu* mnuOptions = nullptr;
    QAction* mnuToolbar = nullptr;
    QAction* mnuBackup = nullptr;
    QAction* mnuAlwaysTop = nullptr;
    QAction* mnuStatusBar = nullptr;
    QMenu* mnuModem = nullptr;
    QAction* mnuReceiver = nullptr;
    QAction* mnuReset = nullptr;
    QAction* mnuSetup = nullptr;
    QAction* mnuSpeaker = nullptr;
    // The SIP line's microphone, off until the user turns it on to talk to a person.
    QAction* mnuMicrophone = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuTiming = nullptr;
    QAction* mnuGoStraight = nullptr;
    QAction* mnuRedial = nullptr;
    QAction* mnuCallLog = nullptr;
};
