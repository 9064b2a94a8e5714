// The shared Open / Save As dialog. dlgGetFile keeps its settings between calls, above all the
// name chosen last, which the next dialog presets.
#include "ui/app/mainwindow.h"
#include "ui/desktop/dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString PhoneFileFilter = QStringLiteral("Phone Files (*.SVM)|*.svm|All Files (*.*)|*.*|");
} // namespace

QString fmCalNst::AskFileName(int kind) {
    dlgGetFile.DefaultExt = QStringLiteral("SVM");
    dlgGetFile.Filter = PhoneFileFilter;
    if (kind == 1) {
        dlgGetFile.DialogTitle = QStringLiteral("Open");
        dlgGetFile.Flags = FileDialogFlags::ReadOnly | FileDialogFlags::NoValidate;
    } else if (kind == 2) {
        dlgGetFile.DialogTitle = QStringLiteral("Save As");
        dlgGetFile.Flags = FileDialogFlags::OverwritePrompt | FileDialogFlags::HideReadOnly;
    } else {
        return QString();
    }
    dlgGetFile.CancelError = true;
    dlgGetFile.FilterIndex = 1;
    Dialogs* dialogs = platform().dialogs;
    if (!dialogs) return QString();

    FileDialogRequest request;
    request.action = kind;
    request.title = dlgGetFile.DialogTitle;
    request.filter = dlgGetFile.Filter;
    request.filterIndex = dlgGetFile.FilterIndex;
    request.defaultExt = dlgGetFile.DefaultExt;
    request.flags = dlgGetFile.Flags;
    request.fileName = dlgGetFile.FileName;
    const QString chosen = dialogs->fileDialog(this, request);
    // Cancelling leaves the control's name alone, so the next dialog offers it again.
    if (chosen.isEmpty()) return QString();

    dlgGetFile.FileName = chosen;
    // The phone-file procedures open bare names in the current directory.
    QDir::setCurrent(QFileInfo(chosen).absolutePath());
    return chosen;
}

QString fmCalNst::AskFileName(FileDialogKind kind, const QString& preset) {
    if (!preset.isEmpty()) dlgGetFile.FileName = preset;
    return AskFileName(static_cast<int>(kind));
}
