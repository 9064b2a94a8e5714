#pragma once
// The real message boxes and file dialogs, with Qt's own widgets.
#include "ui/desktop/dialogs.h"

class QFileDialog;

class QtDialogs : public Dialogs {
public:
    MsgAnswer messageBox(QWidget* parent, const QString& text, const QString& title,
                         MsgButtons buttons, MsgIcon icon) override;
    // Qt's own file dialog rather than the desktop's, so that it behaves the same everywhere
    // and honours every setting of the request.
    QString fileDialog(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QString> askPassword(QWidget* parent, const QString& text,
                                       const QString& title) override;

    // Sets up a dialog for the request without showing it (fileDialog uses it; tests look at
    // the result).
    static void configure(QFileDialog& dialog, const FileDialogRequest& request);
};
