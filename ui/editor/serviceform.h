/*
 * Gathers plain pointers to the widgets and actions that the window's constructor builds through
 * its creation functions. Qt parents own those objects, so the struct deletes nothing, and its
 * pointers stay null until the matching creation function has run. Layout, edit state and undo
 * captions then work through them.
 */
#pragma once
// The controls and menu items of the service editor's form, as the window makes them
// (serviceform.cpp). The window keeps them; tests and tools reach them through
// fmService::controls().
class ImageControl;
class OutlineList;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

// A new control follows the window's width only if the constructor's m_designPlaces list or
// layoutForm() covers it.
struct ServiceControls {
    QLabel* lbService = nullptr;
    QLineEdit* txService = nullptr;
    QLabel* lbNumber = nullptr;
    QLineEdit* txNumber = nullptr;
    QLabel* lbDescription = nullptr;
    QLineEdit* txDescription = nullptr;
    QLabel* lbCommand = nullptr;
    QLineEdit* txCommand = nullptr;
    QLabel* lbButton = nullptr;
    ImageControl* imgButton = nullptr;
    QCheckBox* ckHangUp = nullptr;
    QCheckBox* ckBackup = nullptr;
    QCheckBox* ckUsePrefix = nullptr;
    QPushButton* btInsert = nullptr;
    QPushButton* btDelete = nullptr;
    OutlineList* lsPrimary = nullptr;
    QWidget* picCmdBar = nullptr;
    // Promote, Demote, Move Up, Move Down, in that order; arrow i starts at 120 + 360 * i twips in
    // picCmdBar, so index 2 sits at 840.
    ImageControl* picOrg[4] = {};
    QPushButton* btCancel = nullptr;
    // Hidden once created, like txButton, txBmpIndex and txFileName, and not moved by
    // layoutForm().
    QLineEdit* txAlphaConv = nullptr;
    QPushButton* btUpdate = nullptr;
    QLineEdit* txButton = nullptr;
    QLineEdit* txBmpIndex = nullptr;
    QLineEdit* txFileName = nullptr;
    // The find bar below the outline, shown by Edit > Find.
    QWidget* findBar = nullptr;
    QLineEdit* txFind = nullptr;
    QPushButton* btFindNext = nullptr;
    QPushButton* btFindPrevious = nullptr;
    QPushButton* btFindClose = nullptr;
    QLabel* lbFindStatus = nullptr;

    QMenu* mnuEdit = nullptr;
    // Not switched by SetEditState(), unlike mnuDelete.
    QAction* mnuInsert = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuMoveUp = nullptr;
    QAction* mnuMoveDown = nullptr;
    QAction* mnuPromote = nullptr;
    QAction* mnuDemote = nullptr;
    QAction* mnuEditButton = nullptr;
    // updateUndoItems() rewrites the caption and enabled state from the undo stack.
    QAction* mnuUndo = nullptr;
    QAction* mnuRedo = nullptr;
    QAction* mnuInsertSub = nullptr;
    QAction* mnuMoveBranchUp = nullptr;
    QAction* mnuMoveBranchDown = nullptr;
    QAction* mnuDuplicate = nullptr;
    QAction* mnuCut = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuPaste = nullptr;
    QAction* mnuFind = nullptr;
    QAction* mnuFindNext = nullptr;
    QAction* mnuFindPrevious = nullptr;
    QAction* mnuCheckOutline = nullptr;
};
